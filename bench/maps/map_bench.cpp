// Times the map editor's heavy operations and prints milliseconds per call (median of runs):
// a fill of the whole 960 x 256 map, a full repaint of the map control at 2x with 300 animated
// placements, and one store of the map into its entry (picture blocks and description).
// Usage: map_bench [runs]   (runs without a display: QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "core/project/Project.h"
#include "core/sprites/MapSprites.h"
#include "studio/editors/MapControl.h"

namespace {

using Clock = std::chrono::steady_clock;

double MedianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// A project with a 32 x 32 tile, a two-frame sprite and a map entry.
int MakeProject(qor::Project& p) {
    using namespace qor;
    const int tile = p.FreeEntry();
    p.File(tile).Name = "Big";
    p.File(tile).Kind = FileKind::Tile;
    p.File(tile).Tile.size = 32;
    for (int i = 0; i < 32 * 32; ++i)
        p.File(tile).Tile.pixels[static_cast<std::size_t>(i)] = static_cast<int16_t>(1 + i % 4);
    const int sprite = p.FreeEntry();
    p.File(sprite).Name = "Hero";
    p.File(sprite).Kind = FileKind::Sprite;
    p.File(sprite).Sprite = SpriteData::New("Hero");
    for (int f = 0; f < 2; ++f) {
        SpriteFrame& fr = p.File(sprite).Sprite.frames[static_cast<std::size_t>(f)];
        fr = SpriteFrame{1, FixedText<20>("Big"), 1, static_cast<int16_t>(tile)};
    }
    const int map = p.FreeEntry();
    p.File(map).Name = "World";
    p.File(map).Kind = FileKind::Map;
    p.File(map).Link = static_cast<int16_t>(p.FreeMapRun());
    for (int k = 0; k < MapBlocks; ++k) {
        p.Bitmap(p.File(map).Link + k).width = ScreenWidth;
        p.Bitmap(p.File(map).Link + k).height = ScreenHeight;
    }
    return map;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    qor::Project project;
    const int map = MakeProject(project);
    qor::sprites::MapDocument document(project, map);
    qor::studio::MapControl control(project, document);
    control.setViewSize(1);
    for (int i = 0; i < qor::sprites::MaxMapPlacements; ++i)
        document.Placements().AddSprite("Hero" + std::to_string(i + 1), 2, 1, 1, 1, (i * 37) % 930,
                                        (i * 53) % 226, true);
    control.SetSprCizdiriciTimer(true);

    qor::graphics::ScreenPicture& picture = control.picture();
    const double fill = MedianMs(
        runs,
        [&] {
            std::fill(picture.MutablePixels().begin(), picture.MutablePixels().end(), int16_t{0});
        },
        [&] { picture.Fill(500, 100, qor::ColorBlack); });

    QImage target(control.size(), QImage::Format_ARGB32_Premultiplied);
    const double repaint = MedianMs(
        runs, [&] { control.spriteTick(); },
        [&] {
            QPainter p(&target);
            control.render(&p);
        });

    const qor::sprites::MapInfo info;
    const double store = MedianMs(
        runs, [] {},
        [&] { qor::sprites::StoreMap(project, map, control.grid(), info, control.placements()); });

    std::printf("whole-map fill (960 x 256):                 %.3f ms\n", fill);
    std::printf("map repaint at 2x, 300 animated placements: %.3f ms\n", repaint);
    std::printf("map store (blocks and description):         %.3f ms\n", store);
    return 0;
}
