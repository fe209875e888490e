// The animated GIF writer, read back by Qt's own GIF decoder: every frame's pixels and delay, the
// table reset of a busy picture, merged repeats, scaling; and `qor run --record` end to end.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <random>

#include "EndToEnd.h"
#include "sim/Gif.h"

namespace qor {
namespace {

using testing::TempDir;

// Qt finds its GIF decoder among its plugins, which needs an application object.
void NeedApplication() {
    static int argc = 1;
    static char name[] = "gif_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

struct Frame {
    QImage image;
    int delayMs;
};

std::vector<Frame> Decode(const std::string& bytes) {
    NeedApplication();
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "gif");
    std::vector<Frame> frames;
    for (QImage image; reader.read(&image);) frames.push_back({image, reader.nextImageDelay()});
    return frames;
}

std::vector<uint8_t> Noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> p(static_cast<size_t>(w * h));
    for (auto& v : p) v = static_cast<uint8_t>(rng() & 0xFF);
    return p;
}

// Pixel (x, y) of a w x h grey picture drawn scale times bigger.
int Grey(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); }

TEST(Gif, FramesComeBackWithTheirPixelsAndDelays) {
    const int w = 160, h = 100;
    std::vector<uint8_t> four(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            four[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(255 - 85 * ((x / 10) % 4));
    const std::vector<uint8_t> busy = Noise(w, h, 7);  // fills the code table several times
    std::vector<uint8_t> white(static_cast<size_t>(w * h), 255);
    sim::GifWriter gif(w, h);
    gif.AddFrame(four, 100);
    gif.AddFrame(busy, 30);
    gif.AddFrame(busy, 40);  // the same picture: one frame of 70 ms
    gif.AddFrame(white, 2000);
    EXPECT_EQ(gif.FrameCount(), 3);
    const std::string bytes = gif.Finish();
    ASSERT_EQ(bytes.substr(0, 6), "GIF89a");
    ASSERT_EQ(bytes.back(), '\x3B');

    const std::vector<Frame> frames = Decode(bytes);
    ASSERT_EQ(frames.size(), 3u);
    const std::vector<uint8_t>* expected[] = {&four, &busy, &white};
    const int delays[] = {100, 70, 2000};
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(frames[f].image.size(), QSize(w, h));
        EXPECT_EQ(frames[f].delayMs, delays[f]);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong +=
                    Grey(frames[f].image, x, y) != (*expected[f])[static_cast<size_t>(y * w + x)];
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Gif, ShortFramesKeepTheirTotalTimeAndScaleMakesBigPixels) {
    struct Case {
        int scale;
        int width, height;
    };
    for (const Case& c : {Case{1, 240, 128}, Case{2, 240, 128}, Case{4, 3, 2}}) {
        SCOPED_TRACE(c.scale);
        sim::GifWriter gif(c.width, c.height, c.scale);
        // Thirty pictures of 33 or 34 ms: one second, whatever the rounding of each.
        for (int i = 0; i < 30; ++i)
            gif.AddFrame(Noise(c.width, c.height, static_cast<unsigned>(i)), i % 3 == 0 ? 34 : 33);
        const std::vector<Frame> frames = Decode(gif.Finish());
        ASSERT_EQ(frames.size(), 30u);
        int total = 0;
        for (const Frame& f : frames) total += f.delayMs;
        EXPECT_EQ(total, 1000);
        const std::vector<uint8_t> last = Noise(c.width, c.height, 29);
        const QImage& image = frames.back().image;
        ASSERT_EQ(image.size(), QSize(c.width * c.scale, c.height * c.scale));
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                wrong += Grey(image, x, y) !=
                         last[static_cast<size_t>((y / c.scale) * c.width + x / c.scale)];
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Gif, APictureOfTheWrongSizeIsNotAFrame) {
    sim::GifWriter gif(4, 4);
    gif.AddFrame(std::vector<uint8_t>(15, 0), 100);
    EXPECT_EQ(gif.FrameCount(), 0);
    gif.AddFrame(std::vector<uint8_t>(16, 0), 100);
    EXPECT_EQ(gif.FrameCount(), 1);
    EXPECT_EQ(Decode(gif.Finish()).size(), 1u);
}

// A bar that grows across the screen for about a second, then a grey square and a key wait.
TEST(Gif, RunRecordWritesTheRunAsAnAnimation) {
    TempDir dir;
    testing::WriteOneModuleProject(
        dir, "rec", "rec",
        "Procedure MAIN:\r\n\tLocal i as Integer\r\n\tClear\r\n\tFor i = 0 To 96 Step 4\r\n"
        "\t\tLine i, 0, i + 3, 20, 1\r\n\t\tWait 1\r\n\tNext\r\n\tGrayOn\r\n\tClearAll\r\n"
        "\tDarkPlane\r\n\tFor i = 40 To 60\r\n\t\tLine 40, i, 60, i, 1\r\n\tNext\r\n"
        "\tWaitKey\r\n\tGrayOff\r\n");
    const int status =
        testing::Qor("run '" + (dir / "rec.qpr") + "' --timeout 3 --record '" + (dir / "run.gif") +
                         "' --screenshot '" + (dir / "end.png") + "'",
                     dir);
    EXPECT_EQ(status, 5) << testing::ReadBytes(dir / "err.txt");
    const std::vector<Frame> frames = Decode(testing::ReadBytes(dir / "run.gif"));
    ASSERT_GT(frames.size(), 3u) << "the growing bar gives several pictures";
    int total = 0;
    for (const Frame& f : frames) total += f.delayMs;
    EXPECT_NEAR(total, 3000, 100) << "the pictures last as long as the run";
    // The bar grows: the first picture has less of it than a later one.
    auto bar = [](const QImage& image) {
        int ink = 0;
        for (int x = 0; x < 160; ++x) ink += Grey(image, x, 10) < 128;
        return ink;
    };
    EXPECT_LT(bar(frames.front().image), bar(frames[frames.size() / 2].image));
    // The last picture is the screen at the end, its dark grey as the screenshot shows it.
    const QImage end(QString::fromStdString(dir / "end.png"));
    ASSERT_FALSE(end.isNull());
    const QImage& last = frames.back().image;
    ASSERT_EQ(last.size(), end.size());
    EXPECT_EQ(Grey(last, 50, 50), Grey(end, 50, 50));
    EXPECT_GT(Grey(last, 50, 50), 0);
    EXPECT_LT(Grey(last, 50, 50), 255);
    EXPECT_EQ(Grey(last, 10, 90), 255);
}

}  // namespace
}  // namespace qor
