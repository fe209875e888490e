// Screen editing speed: a full-screen fill, a full repaint of the control at 2x, and one import
// conversion of a 240 x 128 picture. Each should stay well under a frame (aim: under 5 ms).
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "core/graphics/BitmapImport.h"
#include "core/graphics/ScreenPicture.h"
#include "studio/preview/Screen.h"

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Timing {
    double wall = 0;  // ms per call
    double cpu = 0;   // ms of this thread's CPU per call: what the work costs on a busy machine
};

// The mean of `runs` calls after one warm-up.
Timing Mean(int runs, const std::function<void()>& work) {
    work();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuMs();
    for (int i = 0; i < runs; ++i) work();
    Timing t;
    t.cpu = (ThreadCpuMs() - cpuStart) / runs;
    t.wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count() /
             runs;
    return t;
}

void Print(const char* what, Timing t) {
    std::printf("%-38s %7.3f ms CPU  (%7.3f ms wall)\n", what, t.cpu, t.wall);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace qor;

    graphics::ScreenPicture picture;
    int16_t color = ColorBlack;
    const Timing fill = Mean(200, [&] {
        color = color == ColorBlack ? ColorLightGrey : ColorBlack;
        picture.Fill(120, 64, color);
    });

    studio::Screen screen;
    screen.setCalcSize(1);
    screen.setViewSize(1);
    for (int x = 1; x <= 240; ++x)
        for (int y = 1; y <= 128; ++y)
            screen.picture().Set(x, y, static_cast<int16_t>((x + y) % 5));
    QImage target(screen.size(), QImage::Format_RGB32);
    const Timing repaint = Mean(200, [&] {
        screen.ReDraw();
        QPainter p(&target);
        screen.render(&p);
    });

    graphics::RgbPicture photo;
    photo.width = 240;
    photo.height = 128;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 240; ++x)
            photo.rgb.push_back(static_cast<uint32_t>((x * 0x010101 + y * 0x000203) & 0xFFFFFF));
    graphics::ImportSettings settings;
    settings.model = graphics::ImportTi92;
    const Timing import = Mean(200, [&] { (void)graphics::ConvertPicture(photo, settings); });

    Print("full-screen fill (240 x 128):", fill);
    Print("full repaint at 2x (480 x 256):", repaint);
    Print("import conversion (240 x 128 photo):", import);
    return 0;
}
