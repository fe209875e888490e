// The member formats and the project file text, byte for byte: layout, round trips, damage.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace qor {
namespace {

using namespace qor::testing;

TEST(TileFormat, LayoutAndRoundTrip) {
    TileData tile;
    tile.name = "Grass";
    tile.size = 16;
    tile.At(3, 2) = ColorBlack;
    tile.At(31, 31) = ColorDarkGrey;  // outside the 16 x 16 square, still stored
    const std::string bytes = WriteTile(tile);
    ASSERT_EQ(bytes.size(), TileFileSize);
    EXPECT_EQ(I16At(bytes, 0), 0);  // the name is not stored
    EXPECT_EQ(I16At(bytes, 2), 16);
    EXPECT_EQ(I16At(bytes, 4 + 2 * (2 * 32 + 3)), ColorBlack);
    EXPECT_EQ(I16At(bytes, 4 + 2 * 1023), ColorDarkGrey);
    EXPECT_EQ(I16At(bytes, 2052), 0);
    auto back = ReadTile(bytes);
    ASSERT_TRUE(back.Ok()) << back.Message();
    EXPECT_EQ(back->name, "");
    tile.name.clear();
    EXPECT_EQ(*back, tile);
}

TEST(TileFormat, ReaderEdgeCases) {
    TileData tile;
    tile.size = 32;
    tile.At(0, 0) = ColorWhite;
    const std::string good = WriteTile(tile);
    const std::string pixels = good.substr(4, 2048);
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        const char* message;
    } cases[] = {
        {"a stored name is skipped", I16(5) + "Hello" + I16(32) + pixels + I16(0), true, ""},
        {"a file ending after its pixels", good.substr(0, 2052), true, ""},
        {"one byte short of the pixels", good.substr(0, 2051), false, "too short"},
        {"empty file", "", false, "too short"},
        {"name longer than the file", I16(3000) + good.substr(2), false, "too short"},
        {"negative name length", I16(-2) + good.substr(2), false, "damaged"},
        {"size 12", I16(0) + I16(12) + pixels + I16(0), false, "size 12"},
        {"colour code 9", I16(0) + I16(32) + I16(9) + pixels.substr(2) + I16(0), false,
         "colour code 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = ReadTile(c.bytes);
        EXPECT_EQ(r.Ok(), c.ok) << r.Message();
        if (c.ok)
            EXPECT_EQ(r->pixels, tile.pixels);
        else
            EXPECT_NE(r.Message().find(c.message), std::string::npos) << r.Message();
    }
}

TEST(SpriteFormat, LayoutAndRoundTrip) {
    SpriteData sprite = SpriteData::New("Hero");
    sprite.actionNames[1].Set("Walk");
    sprite.actionCount = 2;
    sprite.frames[1] = SpriteFrame{2, FixedText<20>("Brick"), 5, 7};
    const std::string bytes = WriteSprite(sprite);
    ASSERT_EQ(bytes.size(), SpriteFileSize);
    EXPECT_EQ(bytes.substr(0, 30), std::string(30, ' '));
    EXPECT_EQ(bytes.substr(30, 20), FixedText<20>("Action_1").Str());
    EXPECT_EQ(bytes.substr(50, 20), FixedText<20>("Walk").Str());
    EXPECT_EQ(I16At(bytes, 2030), 2);
    EXPECT_EQ(I16At(bytes, 2032), 1);
    EXPECT_EQ(bytes.substr(2034, 20), FixedText<20>("???").Str());
    EXPECT_EQ(I16At(bytes, 2054), 1);
    EXPECT_EQ(I16At(bytes, 2032 + 26), 2);
    EXPECT_EQ(I16At(bytes, 2032 + 26 + 22), 5);
    EXPECT_EQ(I16At(bytes, 2032 + 26 + 24), 7);
    auto back = ReadSprite(bytes);
    ASSERT_TRUE(back.Ok()) << back.Message();
    EXPECT_EQ(back->name.Str(), std::string(30, ' '));
    sprite.name.Set("");
    EXPECT_EQ(*back, sprite);
}

TEST(SpriteFormat, DamagedFilesAreRefused) {
    const std::string good = WriteSprite(SpriteData::New("x"));
    std::string tooManyActions = good;
    tooManyActions.replace(2030, 2, I16(101));
    std::string badFrame = good;
    badFrame.replace(2032 + 26 * 3, 2, I16(-1));
    std::string badTileNumber = good;
    badTileNumber.replace(2032 + 24, 2, I16(1501));
    for (const auto& [what, bytes] : std::vector<std::pair<const char*, std::string>>{
             {"short", good.substr(0, SpriteFileSize - 1)},
             {"101 actions", tooManyActions},
             {"frame of action -1", badFrame},
             {"tile number past the table", badTileNumber}}) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(ReadSprite(bytes).Ok());
    }
}

TEST(TiBitmapFormat, LayoutAndRoundTrip) {
    TiBitmapData b;
    b.width = 160;
    b.height = 100;
    b.At(159, 99) = ColorDarkGrey;
    b.At(0, 1) = ColorLightGrey;
    const std::string bytes = WriteTiBitmap(b);
    ASSERT_EQ(bytes.size(), TiBitmapFileSize);
    EXPECT_EQ(I16At(bytes, 0), 160);
    EXPECT_EQ(I16At(bytes, 2), 100);
    EXPECT_EQ(I16At(bytes, 4 + 2 * (159 * 128 + 99)), ColorDarkGrey);  // column after column
    EXPECT_EQ(I16At(bytes, 4 + 2 * 1), ColorLightGrey);
    auto back = ReadTiBitmap(bytes);
    ASSERT_TRUE(back.Ok()) << back.Message();
    EXPECT_EQ(*back, b);
    EXPECT_EQ(back->At(200, 120), 0);  // outside 160 x 100 stays blank
}

TEST(TiBitmapFormat, DamagedFilesAreRefused) {
    TiBitmapData b;
    b.width = 240;
    b.height = 128;
    const std::string good = WriteTiBitmap(b);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"short", good.substr(0, TiBitmapFileSize - 1)},
        {"0 x 0 would look like a free pool slot", I16(0) + I16(0) + good.substr(4)},
        {"wider than a screen", I16(241) + good.substr(2)},
        {"negative height", good.substr(0, 2) + I16(-1) + good.substr(4)},
        {"colour code 5", good.substr(0, 4) + I16(5) + good.substr(6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ReadTiBitmap(c.bytes).Ok());
    }
}

TEST(AutomationFormat, LayoutShortAndLongFiles) {
    AutomationRecord r;
    r.name.Set("Level1Init");
    r.kind.Set("AutomationInit");
    r.mapName.Set("Level1");
    const std::string bytes = WriteAutomation(r);
    ASSERT_EQ(bytes.size(), AutomationFileSize);
    EXPECT_EQ(bytes, FixedText<30>("Level1Init").Str() + FixedText<20>("AutomationInit").Str() +
                         FixedText<30>("Level1").Str());
    auto back = ReadAutomation(bytes + "more records");
    ASSERT_TRUE(back.Ok());
    EXPECT_EQ(*back, r);
    EXPECT_FALSE(ReadAutomation(bytes.substr(0, 79)).Ok());
}

TEST(ModuleFormat, EveryLoadedLineEndsWithCrLfAndSavesAreStable) {
    struct Case {
        std::string file;
        std::string text;
    } cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\r\n\r\n", "a\r\n\r\n"},
        {"x\ry", "x\r\ny\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ReadModule(c.file), c.text);
        EXPECT_EQ(ReadModule(WriteModule(c.text)), c.text);
    }
    // Text from the editor (no final line end) gets one CR LF; three lines end with CR LF.
    EXPECT_EQ(WriteModule("one\r\ntwo\r\nthree"), "one\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(WriteModule(""), "");
}

TEST(MapFormat, LayoutAndRoundTrip) {
    const std::string text = MapText({"Hero"});
    const auto blocks = MapBlocksFilled();
    const std::string bytes = WriteMap(text, blocks.data());
    EXPECT_EQ(bytes.rfind("MapInfo\r\n", 0), 0u);
    ASSERT_EQ(bytes.size(), text.size() + 8 * TiBitmapFileSize);
    EXPECT_EQ(bytes.substr(0, text.size()), text);
    EXPECT_EQ(I16At(bytes, text.size()), 240);
    auto back = ReadMap(bytes);
    ASSERT_TRUE(back.Ok()) << back.Message();
    EXPECT_EQ(back->text, text);
    EXPECT_EQ(back->blocks, blocks);
}

TEST(MapFormat, DescriptionEdgeCases) {
    const auto blocks = MapBlocksFilled();
    // A description without its last line gets it, so the pictures can be read back.
    for (const std::string& text :
         {std::string(), std::string("MapInfo\r\nMapWidth\r\n 1"), std::string("MapInfo\r\n")}) {
        SCOPED_TRACE(text);
        auto back = ReadMap(WriteMap(text, blocks.data()));
        ASSERT_TRUE(back.Ok()) << back.Message();
        EXPECT_GE(back->text.size(), 9u);
        EXPECT_EQ(back->text.substr(back->text.size() - 9), "Bitmaps\r\n");
        EXPECT_EQ(back->blocks, blocks);
    }
    // A sprite file named Bitmaps does not end the description early.
    const std::string tricky = MapText({"Bitmaps", "Hero"});
    auto back = ReadMap(WriteMap(tricky, blocks.data()));
    ASSERT_TRUE(back.Ok()) << back.Message();
    EXPECT_EQ(back->text, tricky);
    EXPECT_EQ(back->blocks, blocks);
    // LF-only line ends are read and kept as CR LF.
    auto lf = ReadMap("MapInfo\nBitmaps\n" + WriteMap("", blocks.data()).substr(9));
    ASSERT_TRUE(lf.Ok()) << lf.Message();
    EXPECT_EQ(lf->text, "MapInfo\r\nBitmaps\r\n");
}

TEST(MapFormat, DamagedFilesAreRefused) {
    const auto blocks = MapBlocksFilled();
    const std::string good = WriteMap(MapText(), blocks.data());
    std::string freeBlock = good;
    freeBlock.replace(MapText().size() + 3 * TiBitmapFileSize, 4, I16(0) + I16(0));
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"no Bitmaps line", "MapInfo\r\nMapWidth\r\n 1\r\n", "\"Bitmaps\""},
        {"Bitmaps without line end", "MapInfo\r\nBitmaps", "\"Bitmaps\""},
        {"last block cut short", good.substr(0, good.size() - 1), "too short"},
        {"a block of 0 x 0", freeBlock, "block 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = ReadMap(c.bytes);
        ASSERT_FALSE(r.Ok());
        EXPECT_NE(r.Message().find(c.message), std::string::npos) << r.Message();
    }
}

TEST(ProjectFileText, WriterLayout) {
    ProjectSettings s;
    s.ProjectName = "Demo";
    s.OnCalcName = "demo";
    s.CompFor92 = 0;
    EXPECT_EQ(WriteProjectFile(s, {}),
              "QOR project file\r\nProject name:Demo\r\nQOR version: 1.0\r\nOnCalcName:demo\r\n"
              "ProjectComment:Made with QOR\r\nCompFor89:1\r\nCompFor92:0\r\n");
    const std::string withMembers =
        WriteProjectFile(s, {{"Main", "Main.qor"}, {"Hero", "Hero.spr"}});
    EXPECT_EQ(withMembers.substr(withMembers.find("CompFor92:0\r\n") + 13),
              "\r\nMain\r\nMain.qor\r\n\r\nHero\r\nHero.spr\r\n");
    auto parsed = ParseProjectFile(withMembers);
    ASSERT_TRUE(parsed.Ok());
    EXPECT_EQ(*parsed->projectName, "Demo");
    EXPECT_EQ(*parsed->compFor92, 0);
    ASSERT_EQ(parsed->members.size(), 2u);
    EXPECT_EQ(parsed->members[1].name, "Hero");
    EXPECT_EQ(parsed->members[1].fileName, "Hero.spr");
}

TEST(ProjectFileText, ReaderCases) {
    const std::string head = "QOR project file\r\n";
    auto parse = [&](const std::string& rest) { return ParseProjectFile(head + rest); };

    EXPECT_EQ(ParseProjectFile("QOR Project File\r\n").Message(), NotAProjectMessage);
    EXPECT_EQ(ParseProjectFile("").Message(), NotAProjectMessage);
    EXPECT_TRUE(ParseProjectFile("QOR project file").Ok());  // no line end at all

    struct NumberCase {
        const char* line;
        int16_t value;
    } numbers[] = {{"CompFor89:0", 0},   {"CompFor89:", 0},    {"CompFor89:  1 yes", 1},
                   {"CompFor89:-3", -3}, {"CompFor89:2.5", 2}, {"CompFor89:70000", 32767},
                   {"CompFor89:abc", 0}};
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.line);
        auto r = parse(std::string(c.line) + "\r\n");
        ASSERT_TRUE(r.Ok());
        EXPECT_EQ(*r->compFor89, c.value);
    }

    auto r = parse("OnCalcName:abcdefghij\r\nQOR version: 2\r\nProject name:\r\n\r\n\r\nLonely");
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(*r->onCalcName, "abcdefgh");
    EXPECT_EQ(*r->version, 2.0);
    EXPECT_EQ(*r->projectName, "");
    EXPECT_FALSE(r->projectComment.has_value());
    ASSERT_EQ(r->members.size(), 1u);
    EXPECT_FALSE(r->members[0].hasFileName);

    // The line after a name is its file name even when it looks like a key or is empty.
    r = parse("A\r\nCompFor89:0\r\nB\r\n\r\n");
    ASSERT_TRUE(r.Ok());
    ASSERT_EQ(r->members.size(), 2u);
    EXPECT_EQ(r->members[0].fileName, "CompFor89:0");
    EXPECT_FALSE(r->compFor89.has_value());
    EXPECT_EQ(r->members[1].fileName, "");
}

TEST(MemberNames, NamesThatLeaveTheFolderAreRefused) {
    struct Case {
        std::string name;
        bool ok;
    } cases[] = {{"Tile1.til", true},
                 {"a..b.til", true},
                 {"Mon niveau.map", true},
                 {"", false},
                 {".", false},
                 {"..", false},
                 {"../x.til", false},
                 {"sub/x.til", false},
                 {"sub\\x.til", false},
                 {"C:x.til", false},
                 {std::string("a\0b", 3), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckMemberFileName(c.name).Ok(), c.ok);
    }
    EXPECT_EQ(FileNamePart("C:\\games\\demo.qpr"), "demo.qpr");
    EXPECT_EQ(FileNamePart("/home/x/demo.qpr"), "demo.qpr");
    EXPECT_EQ(FileNamePart("Tile1.til"), "Tile1.til");
    EXPECT_EQ(FolderPart("/home/x/demo.qpr"), "/home/x/");
    EXPECT_EQ(FolderPart("demo.qpr"), "");
}

}  // namespace
}  // namespace qor
