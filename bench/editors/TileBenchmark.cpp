// Tile editor speed: a full 32 x 32 fill, a pencil stroke across the tile, and a repaint of the
// Tile control at 32 x 32 cells (the widget painting itself, as on every mouse move). Each must
// stay far below a frame (16 ms); the aim is under 1 ms. Prints the median of many runs.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/graphics/TileEditModel.h"
#include "core/graphics/TilePixels.h"
#include "studio/editors/TileControl.h"

namespace {

template <typename Fn>
double MedianMicroseconds(int runs, Fn fn) {
    std::vector<double> times;
    times.reserve(static_cast<size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        fn(i);
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[static_cast<size_t>(runs / 2)];
}

void Report(const char* what, double us) {
    std::printf("%-46s %9.1f us  (%s 1 ms)\n", what, us, us < 1000 ? "under" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace qor;

    TileData tile;
    tile.size = 32;
    Report("fill of an empty 32 x 32 tile (1024 pixels)", MedianMicroseconds(2000, [&](int i) {
               tile.pixels.fill(0);
               graphics::FillTile(tile, 1 + i % 32, 1 + (i / 32) % 32, ColorBlack);
           }));

    Project project;
    const int n = project.FreeEntry();
    project.File(n).Name = "Bench";
    project.File(n).Kind = FileKind::Tile;
    graphics::TileEditModel model(project, n);
    model.Load(tile);
    graphics::ToolState tools;
    tools.Open();
    Report("pencil stroke corner to corner, with undo step", MedianMicroseconds(2000, [&](int i) {
               tools.CurrentColor = static_cast<int16_t>(1 + i % 4);
               model.MouseDown(1, 1, graphics::MouseButton::Left, tools);
               for (int k = 2; k <= 32; ++k)
                   model.MouseMove(k, k, graphics::MouseButton::Left, tools);
               model.MouseUp();
           }));

    // A checkered tile: every cell painted, half of them transparent quarters.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) tile.At(x, y) = static_cast<int16_t>((x + y) % 5);
    studio::TileControl control;
    control.resize(512, 512);
    control.showTile(tile);
    QImage target(512, 512, QImage::Format_ARGB32_Premultiplied);
    Report("Tile control repaint, 32 x 32 cells at 512 px",
           MedianMicroseconds(500, [&](int) { control.render(&target); }));
    Report("cells only (paintTile), 32 x 32 at 512 px", MedianMicroseconds(500, [&](int) {
               QPainter p(&target);
               studio::TileControl::paintTile(p, tile, 32, 512, true, QColor(0xE0, 0xE0, 0xE0),
                                              QColor(0x80, 0x80, 0x80));
           }));
    return 0;
}
