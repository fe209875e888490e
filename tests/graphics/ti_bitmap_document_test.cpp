// The TI-bitmap document: its ten-picture history, the model size and Discard.
#include <gtest/gtest.h>

#include "core/graphics/TiBitmapDocument.h"

namespace qor::graphics {
namespace {

class TiBitmapDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        n = p.FreeEntry();
        ProjectFile& f = p.File(n);
        f.Name = "Back";
        f.Kind = FileKind::TiBitmap;
        f.Link = static_cast<int16_t>(p.FreeBitmapSlot());
        p.Bitmap(f.Link).width = 160;
        p.Bitmap(f.Link).height = 100;
    }
    TiBitmapData& slot() { return p.Bitmap(p.File(n).Link); }
    // The picture after the user drew pixel k black.
    TiBitmapData Drawn(int k) {
        TiBitmapData b = slot();
        b.pixels[static_cast<std::size_t>(k)] = ColorBlack;
        return b;
    }
    Project p;
    int n = 0;
};

TEST_F(TiBitmapDocumentTest, ElevenChangesKeepTheLastTenAndUndoKeepsTheSize) {
    TiBitmapDocument doc(p, n);
    doc.Load();
    EXPECT_FALSE(p.File(n).Modified);
    for (int k = 0; k < 11; ++k) doc.PictureChanged(Drawn(k));
    EXPECT_TRUE(p.File(n).Modified);
    int undone = 0;
    while (doc.Undo()) ++undone;
    EXPECT_EQ(undone, 9);
    // The oldest picture kept is the one after the second change.
    EXPECT_EQ(slot().pixels[1], ColorBlack);
    EXPECT_EQ(slot().pixels[2], 0);
    EXPECT_TRUE(doc.ChooseModel(false));
    EXPECT_FALSE(doc.ChooseModel(false));
    ASSERT_NE(doc.Redo(), nullptr);
    EXPECT_EQ(slot().width, ScreenWidth);  // the bitmap keeps its own size
    EXPECT_EQ(slot().pixels[2], ColorBlack);
}

TEST_F(TiBitmapDocumentTest, DiscardOfANeverSavedBitmapBringsBackTheOpenedOne) {
    p.File(n).Modified = false;
    TiBitmapDocument doc(p, n);
    doc.Load();
    doc.PictureChanged(Drawn(7));
    doc.ChooseModel(false);
    ASSERT_TRUE(doc.Discard());
    EXPECT_EQ(slot().pixels[7], 0);
    EXPECT_EQ(slot().width, 160);
    EXPECT_FALSE(p.File(n).Modified);
    EXPECT_FALSE(doc.history().CanUndo());

    TiBitmapDocument preview(p, 0);  // the screen design window's: holds nothing
    preview.Load();
    preview.PictureChanged(Drawn(3));
    EXPECT_EQ(preview.Bitmap(), nullptr);
    EXPECT_EQ(slot().pixels[3], 0);
}

}  // namespace
}  // namespace qor::graphics
