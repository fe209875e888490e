// The import conversion and the new TiBitmap entry it makes.
#include <gtest/gtest.h>

#include "core/graphics/BitmapImport.h"
#include "core/project/ScriptedUserInterface.h"

namespace qor::graphics {
namespace {

RgbPicture Plain(int w, int h, uint32_t rgb) {
    RgbPicture p;
    p.width = w;
    p.height = h;
    p.rgb.assign(static_cast<size_t>(w * h), rgb);
    return p;
}

TEST(BitmapImport, BrightnessBands) {
    struct Case {
        uint32_t rgb;
        int darkness, contrast;
        int16_t code;
    };
    const Case cases[] = {
        {0xFFFFFF, 128, 0, ColorWhite},      // L = 442
        {0x000000, 128, 0, ColorBlack},      // L = 0
        {0x808080, 128, 0, ColorDarkGrey},   // L = 222
        {0x000000, 0, 0, ColorWhite},        // darkness 0: nothing is black, every band is empty
        {0x494949, 128, 0, ColorBlack},      // L = 126
        {0x4A4A4A, 128, 0, ColorDarkGrey},   // L = 128
        {0x939393, 128, 0, ColorDarkGrey},   // L = 255
        {0x949494, 128, 0, ColorLightGrey},  // L = 256
        {0xDDDDDD, 128, 0, ColorLightGrey},  // L = 383
        {0xDEDEDE, 128, 0, ColorWhite},      // L = 385
        {0xB9B9B9, 128, 64, ColorWhite},     // L = 320: the light band is empty at C = 64
        {0xB8B8B8, 128, 64, ColorDarkGrey},  // L = 319
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rgb << std::dec << " D=" << c.darkness
                                        << " C=" << c.contrast << " L=" << ImportBrightness(c.rgb));
        EXPECT_EQ(ImportColorCode(ImportBrightness(c.rgb), c.darkness, c.contrast), c.code);
    }
    EXPECT_EQ(ImportBrightness(0x808080), 222);
    EXPECT_EQ(ImportBrightness(0xFFFFFF), 442);
}

// Stretch fits the whole picture to the model's screen, nearest pixel; a picture of the screen's
// own size maps one to one, so nothing is cut off or left white.
TEST(BitmapImport, StretchFitsTheWholePictureToTheScreen) {
    struct Case {
        int model, srcW, srcH;
        int x, y;        // target pixel
        int srcX, srcY;  // the source pixel it must show
    };
    const Case cases[] = {
        {ImportTi89, 160, 100, 0, 0, 0, 0},         {ImportTi89, 160, 100, 159, 99, 159, 99},
        {ImportTi89, 160, 100, 77, 41, 77, 41},     {ImportTi92, 240, 128, 239, 127, 239, 127},
        {ImportTi92, 480, 256, 239, 127, 478, 254}, {ImportTi92, 480, 256, 100, 50, 200, 100},
        {ImportTi89, 480, 256, 159, 99, 477, 253},  {ImportTi89, 80, 50, 159, 99, 79, 49},
        {ImportTi89, 80, 50, 3, 3, 1, 1},           {ImportTi89, 1, 1, 120, 70, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " source " << c.srcW << "x"
                                        << c.srcH << " at " << c.x << "," << c.y);
        // Only the one source pixel that must be sampled is black.
        RgbPicture src = Plain(c.srcW, c.srcH, 0xFFFFFF);
        src.rgb[static_cast<size_t>(c.srcY * c.srcW + c.srcX)] = 0;
        const TiBitmapData b = ConvertPicture(src, ImportSettings{c.model, 128, 0, true});
        EXPECT_EQ(b.width, 240);
        EXPECT_EQ(b.height, 128);
        EXPECT_EQ(b.At(c.x, c.y), ColorBlack);
    }
    // A screen-size picture of vertical stripes keeps every stripe: one to one, no margin.
    RgbPicture stripes = Plain(160, 100, 0xFFFFFF);
    for (int y = 0; y < 100; ++y)
        for (int x = 1; x < 160; x += 2) stripes.rgb[static_cast<size_t>(y * 160 + x)] = 0;
    const TiBitmapData b = ConvertPicture(stripes, ImportSettings{});
    for (int y : {0, 50, 99})
        for (int x = 0; x < 160; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            ASSERT_EQ(b.At(x, y), x % 2 ? ColorBlack : ColorWhite);
        }
    EXPECT_EQ(b.At(160, 0), 0);  // outside the TI-89 area
}

TEST(BitmapImport, WithoutStretchThePictureKeepsItsPixels) {
    // Column c of the source is black when c is odd; row 127 is all black.
    RgbPicture src = Plain(300, 200, 0xFFFFFF);
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 200; ++y)
            if (x % 2 == 1 || y == 127) src.rgb[static_cast<size_t>(y * 300 + x)] = 0;
    ImportSettings s;
    s.stretch = false;
    const TiBitmapData plain = ConvertPicture(src, s);
    EXPECT_EQ(plain.At(0, 0), ColorWhite);
    EXPECT_EQ(plain.At(1, 0), ColorBlack);
    EXPECT_EQ(plain.At(0, 99), ColorWhite);
    s.model = ImportTi92;
    const TiBitmapData big = ConvertPicture(src, s);
    EXPECT_EQ(big.At(0, 127), ColorBlack);
    EXPECT_EQ(big.At(239, 126), ColorBlack);
    EXPECT_EQ(big.At(238, 126), ColorWhite);
}

TEST(BitmapImport, SmallPicturesAreWhiteBeyondTheirEdge) {
    int calls = 0;
    const TiBitmapData b = ConvertPicture(
        Plain(10, 10, 0), ImportSettings{ImportTi92, 128, 0, false}, [&](int done, int total) {
            ++calls;
            EXPECT_LE(done, total);
        });
    EXPECT_EQ(b.At(9, 9), ColorBlack);
    EXPECT_EQ(b.At(10, 9), ColorWhite);
    EXPECT_EQ(calls, 240);
}

TEST(BitmapImport, SaveAddsAnEntryOnceAndRefusesTheSameNameAgain) {
    Project project;
    ScriptedUserInterface ui;
    const TiBitmapData b = ConvertPicture(Plain(240, 128, 0x808080), {});
    const int n = AddImportedBitmap(project, ui, "Title", b, ImportTi89);
    ASSERT_NE(n, 0);
    const ProjectFile& f = project.File(n);
    EXPECT_EQ(f.Kind, FileKind::TiBitmap);
    EXPECT_FALSE(f.Saved);
    EXPECT_FALSE(f.IsOpen);
    const TiBitmapData& slot = project.Bitmap(f.Link);
    EXPECT_EQ(slot.width, 160);
    EXPECT_EQ(slot.height, 100);
    EXPECT_EQ(slot.At(159, 99), ColorDarkGrey);
    EXPECT_EQ(AddImportedBitmap(project, ui, "Title", b, ImportTi89), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(
        ui.messages[0].text,
        "There is another file named Title in the current project. Please change its name to add "
        "it in the project.");
    EXPECT_EQ(ui.messages[0].title, "QOR");
}

TEST(BitmapImport, SaveWithAFullPoolAddsNothing) {
    Project project;
    ScriptedUserInterface ui;
    for (int i = 1; i <= MaxBitmaps; ++i) project.Bitmap(i).width = 240;
    EXPECT_EQ(AddImportedBitmap(project, ui, "Full", TiBitmapData{}, ImportTi92), 0);
    EXPECT_EQ(project.FindByName("Full"), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Can't accept more than 500 TiBitmaps");
}

}  // namespace
}  // namespace qor::graphics
