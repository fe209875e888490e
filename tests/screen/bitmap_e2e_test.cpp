// End to end: a picture imported with `qor asset import`, shown by a program's DrawBitmap, built
// and run with `qor run`; the simulator's screenshot must show the imported pixels in their greys.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>

#include "EndToEnd.h"
#include "TestSupport.h"
#include "core/graphics/TileImage.h"
#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"

namespace qor {
namespace {

using testing::TempDir;

using testing::Qor;

// A project with one module that shows the TiBitmap Pic in grey and waits for a key.
void WriteProject(const TempDir& dir) {
    testing::WriteOneModuleProject(dir, "show", "showpic",
                                   "Procedure MAIN\r\n\tGrayOn\r\n\tClearAll\r\n\tDrawBitmap "
                                   "Pic\r\n\tWaitKey\r\n\tGrayOff\r\n");
}

// The TiBitmap Pic imported from picture for the model, as the project saved it.
TiBitmapData Imported(const TempDir& dir, const QImage& picture, const char* model) {
    WriteProject(dir);
    const std::string file = dir / "picture.png";
    EXPECT_TRUE(picture.save(QString::fromStdString(file)));
    EXPECT_EQ(Qor("asset import '" + (dir / "show.qpr") + "' '" + file + "' --bitmap Pic --model " +
                      model,
                  dir),
              0)
        << testing::ReadBytes(dir / "err.txt");
    Project project;
    ScriptedUserInterface ui;
    Workspace ws{ui};
    EXPECT_TRUE(OpenProject(project, ws, dir / "show.qpr", "show.qpr").Ok());
    const int pic = project.FindByName("Pic");
    return pic ? project.Bitmap(project.File(pic).Link) : TiBitmapData{};
}

// Diagonal stripes of black, dark, light and white, 7 pixels wide, so that any shift, mirror or
// swapped plane shows.
QImage Stripes() {
    const QRgb greys[4] = {qRgb(0, 0, 0), qRgb(100, 100, 100), qRgb(180, 180, 180),
                           qRgb(255, 255, 255)};
    QImage image(240, 128, QImage::Format_RGB32);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 240; ++x) image.setPixel(x, y, greys[((x + 2 * y) / 7) % 4]);
    return image;
}

TEST(BitmapEndToEnd, TheImportedPictureShowsOnTheSimulatedScreen) {
    struct Case {
        const char* model;
        int width, height;
    };
    for (const Case& c : {Case{"89", 160, 100}, Case{"92p", 240, 128}}) {
        SCOPED_TRACE(c.model);
        TempDir dir;
        const TiBitmapData bitmap = Imported(dir, Stripes(), c.model);
        ASSERT_EQ(bitmap.width, c.width);
        int greys = 0;
        for (int x = 0; x < c.width; ++x)
            greys += bitmap.At(x, 10) == ColorLightGrey || bitmap.At(x, 10) == ColorDarkGrey;
        EXPECT_GT(greys, c.width / 3) << "the stripes convert to all four codes";

        const int status = Qor("run '" + (dir / "show.qpr") + "' --model " + c.model +
                                   " --timeout 5 --screenshot '" + (dir / "shot.png") + "'",
                               dir);
        EXPECT_EQ(status, 5) << "waits for a key: " << testing::ReadBytes(dir / "err.txt");
        const QImage shot(QString::fromStdString(dir / "shot.png"));
        ASSERT_FALSE(shot.isNull());
        ASSERT_GE(shot.width(), c.width);
        ASSERT_GE(shot.height(), c.height);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int expected = graphics::ScreenGrey(bitmap.At(x, y));
                const int seen = qGray(shot.pixel(x, y));
                if (seen != expected && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << seen << " not "
                                  << expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A picture of the screen's own size, framed by a one-pixel black border, fills the screen with
// the frame on its outermost pixels: nothing is cut off and no white margin is added.
TEST(BitmapEndToEnd, AScreenSizePictureCoversTheWholeScreen) {
    struct Case {
        const char* model;
        int width, height;
    };
    for (const Case& c : {Case{"89", 160, 100}, Case{"92p", 240, 128}}) {
        SCOPED_TRACE(c.model);
        QImage framed(c.width, c.height, QImage::Format_RGB32);
        framed.fill(qRgb(255, 255, 255));
        for (int x = 0; x < c.width; ++x)
            for (int y : {0, c.height - 1}) framed.setPixel(x, y, qRgb(0, 0, 0));
        for (int y = 0; y < c.height; ++y)
            for (int x : {0, c.width - 1}) framed.setPixel(x, y, qRgb(0, 0, 0));
        TempDir dir;
        const TiBitmapData bitmap = Imported(dir, framed, c.model);
        ASSERT_EQ(bitmap.width, c.width);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool edge = x == 0 || y == 0 || x == c.width - 1 || y == c.height - 1;
                if (bitmap.At(x, y) != (edge ? ColorBlack : ColorWhite) && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << bitmap.At(x, y);
            }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace qor
