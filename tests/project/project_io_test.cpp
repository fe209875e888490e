// Opening and saving projects and members through the real files.
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "core/project/References.h"

namespace qor {
namespace {

using namespace qor::testing;

// A project, a scripted user and recording hooks around one temporary folder.
struct Fixture {
    TempDir dir;
    std::unique_ptr<Project> project = std::make_unique<Project>();
    ScriptedUserInterface ui;
    RecordingHooks hooks;
    // The workspace root is a "projects" folder inside the temporary folder; save-as builds
    // project folders under it.
    Workspace ws{ui, hooks, (dir.Path() / "projects").string()};

    // This collects the texts of all shown messages, for comparisons and for printing when an
    // assertion fails.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& m : ui.messages) texts.push_back(m.text);
        return texts;
    }
};

// Fills a project with one member of every kind, none of them saved yet.
void FillProject(Project& p) {
    p.Settings.ProjectName = "Game";
    p.Settings.OnCalcName = "game";
    p.Settings.ProjectComment = "Test comment";
    p.Settings.CompFor92 = 0;

    ProjectFile& module = p.File(1);
    module.Name = "Module1";
    module.Kind = FileKind::Module;
    // There is no final CRLF here; the saved module gains one, as checked below.
    module.Text = "Procedure MAIN:\r\n\tWaitKey";

    ProjectFile& tile = p.File(2);
    tile.Name = "Tile1";
    tile.Kind = FileKind::Tile;
    tile.Tile.name = "Tile1";
    tile.Tile.size = 16;
    // One set pixel makes the tile comparison after reopening depend on stored pixel data, not
    // only on defaults.
    tile.Tile.At(5, 6) = ColorDarkGrey;

    ProjectFile& sprite = p.File(3);
    sprite.Name = "Sprite1";
    sprite.Kind = FileKind::Sprite;
    sprite.Sprite = SpriteData::New("Sprite1");
    // A frame names its tile by name only; the entry number is filled in on open.
    sprite.Sprite.frames[0].tileName.Set("Tile1");

    ProjectFile& map = p.File(4);
    map.Name = "Map1";
    map.Kind = FileKind::Map;
    map.Text = MapText({"Sprite1"});
    map.Link = 1;
    // The map's blocks take pool slots 1 onward, copied from a filled set so that their contents
    // can be compared after reopening.
    const auto blocks = MapBlocksFilled();
    for (int k = 0; k < MapBlocks; ++k) p.Bitmap(1 + k) = blocks[static_cast<std::size_t>(k)];

    ProjectFile& bitmap = p.File(5);
    bitmap.Name = "TiBitmap1";
    bitmap.Kind = FileKind::TiBitmap;
    bitmap.Link = 9;
    p.Bitmap(9).width = 160;
    p.Bitmap(9).height = 100;
    // (159, 99) is the last pixel of a 160 by 100 picture, so a loss at the end of the data would
    // show.
    p.Bitmap(9).At(159, 99) = ColorBlack;

    ProjectFile& automation = p.File(6);
    automation.Name = "Map1Init";
    automation.Kind = FileKind::AutomationInit;
    // Link 4 is the map's entry number; after reopening, it must point at the map's new entry.
    automation.Link = 4;
}

TEST(ProjectIO, SaveAsThenOpenGivesTheSameProjectAndSavesAreByteIdentical) {
    Fixture f;
    FillProject(*f.project);
    const std::string folder = (f.dir.Path() / "projects" / "GameDir").string() + "/";
    // The input answers the folder-name prompt and the save path answers the project save dialog,
    // in that order.
    f.ui.inputs = {std::string("GameDir")};
    f.ui.savePaths = {folder + "Game.qpr"};
    ASSERT_EQ(SaveProjectAs(*f.project, f.ws), SaveOutcome::Saved)
        << ::testing::PrintToString(f.Texts());
    EXPECT_TRUE(f.ui.messages.empty());
    // The new members are written under their own names without a question each.
    EXPECT_EQ(f.ui.saveDialogTitles, std::vector<std::string>{"Save project as..."});
    // status1 carries the project name after a save.
    EXPECT_EQ(f.ui.status1, "Project saved:Game");

    const std::string qpr = ReadBytes(folder + "Game.qpr");
    EXPECT_EQ(
        qpr,
        "QOR project file\r\nProject name:Game\r\nQOR version: 1.0\r\nOnCalcName:game\r\n"
        "ProjectComment:Test comment\r\nCompFor89:1\r\nCompFor92:0\r\n"
        // Members are listed in the order an open loads them: sprites after the tiles they show,
        // automation files after their maps.
        "\r\nModule1\r\nModule1.qor\r\n\r\nTile1\r\nTile1.til\r\n\r\nMap1\r\nMap1.map\r\n"
        "\r\nTiBitmap1\r\nTiBitmap1.tbp\r\n\r\nSprite1\r\nSprite1.spr\r\n\r\nMap1Init\r\nMap1Init."
        "aut\r\n");
    // Each member file has a fixed size, except the module and the map.
    EXPECT_EQ(fs::file_size(folder + "Tile1.til"), TileFileSize);
    EXPECT_EQ(fs::file_size(folder + "Sprite1.spr"), SpriteFileSize);
    EXPECT_EQ(fs::file_size(folder + "TiBitmap1.tbp"), TiBitmapFileSize);
    EXPECT_EQ(fs::file_size(folder + "Map1Init.aut"), AutomationFileSize);
    // A map file is its text followed by eight TI bitmap records.
    EXPECT_EQ(fs::file_size(folder + "Map1.map"),
              MapText({"Sprite1"}).size() + 8 * TiBitmapFileSize);
    EXPECT_EQ(ReadBytes(folder + "Module1.qor"), "Procedure MAIN:\r\n\tWaitKey\r\n");

    // Opened again into a fresh model, every member is back with its data.
    Fixture g;
    ASSERT_TRUE(OpenProject(*g.project, g.ws, folder + "Game.qpr", "Game.qpr").Ok());
    EXPECT_TRUE(g.ui.messages.empty()) << ::testing::PrintToString(g.Texts());
    const Project& p = *g.project;
    EXPECT_EQ(p.Settings.ProjectComment, "Test comment");
    EXPECT_EQ(p.Settings.CompFor92, 0);
    EXPECT_EQ(p.UsedCount(), 6);
    const int tile = p.FindByName("Tile1"), sprite = p.FindByName("Sprite1"),
              map = p.FindByName("Map1");
    const int bitmap = p.FindByName("TiBitmap1"), module = p.FindByName("Module1");
    const int automation = p.FindByName("Map1Init");
    ASSERT_TRUE(tile && sprite && map && bitmap && module && automation);
    // After the open, the members take entries in listing order, so here Tile1 is entry 2 as in
    // the original.
    EXPECT_EQ(p.File(tile).Tile, f.project->File(2).Tile);
    // A frame finds its tile by name; the number it keeps is the tile's entry here.
    EXPECT_EQ(p.File(sprite).Sprite.frames[0].tileNumber, tile);
    // Resolving the original's frames gives them the number 2 too, so the two sprites can be
    // compared whole.
    ResolveSpriteFrames(*f.project, f.project->File(3).Sprite);
    EXPECT_EQ(p.File(sprite).Sprite, f.project->File(3).Sprite);
    EXPECT_EQ(p.File(module).Text, "Procedure MAIN:\r\n\tWaitKey\r\n");
    EXPECT_TRUE(p.File(module).IsOpen);
    EXPECT_EQ(p.File(map).Text, MapText({"Sprite1"}));
    // The map's blocks may sit in other slots now, so they are compared through each map's own
    // Link.
    for (int k = 0; k < MapBlocks; ++k)
        EXPECT_EQ(p.Bitmap(p.File(map).Link + k), f.project->Bitmap(1 + k));
    EXPECT_EQ(p.Bitmap(p.File(bitmap).Link), f.project->Bitmap(9));
    EXPECT_EQ(p.File(automation).Kind, FileKind::AutomationInit);
    // The automation's link is set to wherever the map landed in the reopened table.
    EXPECT_EQ(p.File(automation).Link, map);
    EXPECT_EQ(g.ui.status1, "Project open: Game.qpr");
    EXPECT_EQ(g.ui.status2, "Game");
    // A freshly opened member counts as saved and unmodified, so the save below asks nothing.
    for (int n = 1; n <= 6; ++n) {
        EXPECT_TRUE(p.File(n).Saved);
        EXPECT_FALSE(p.File(n).Modified);
    }

    // Saving the reopened project rewrites every file byte for byte.
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(folder))
            files[e.path().filename().string()] = ReadBytes(e.path().string());
        return files;
    };
    auto first = snapshot();
    ASSERT_EQ(SaveProject(*g.project, g.ws), SaveOutcome::Saved)
        << ::testing::PrintToString(g.Texts());
    auto second = snapshot();
    // An equal file count shows that the save left no extra file, such as a temporary, behind.
    ASSERT_EQ(second.size(), first.size());  // no temporary file left behind
    for (const auto& [name, bytes] : first) EXPECT_TRUE(second[name] == bytes) << name;
    // Two saves in a row of an unchanged project give byte-identical files.
    ASSERT_EQ(SaveProject(*g.project, g.ws), SaveOutcome::Saved);
    EXPECT_TRUE(snapshot() == second);
    // Every member already has a path, so neither save opens a dialog.
    EXPECT_TRUE(g.ui.saveDialogTitles.empty());
}

TEST(ProjectIO, TilesLoadBeforeSpritesAndMapsBeforeAutomation) {
    Fixture f;
    const std::string d = f.dir.Path().string() + "/";
    TileData tile;
    // The member files are written directly with the writers, so the test depends only on the open
    // and not on a save.
    WriteBytes(d + "Tile1.til", WriteTile(tile));
    WriteBytes(d + "Sprite1.spr", WriteSprite(SpriteData::New("")));
    const auto blocks = MapBlocksFilled();
    WriteBytes(d + "Map1.map", WriteMap(MapText(), blocks.data()));
    AutomationRecord r;
    r.name.Set("Map1Init");
    r.kind.Set("AutomationInit");
    r.mapName.Set("Map1");
    WriteBytes(d + "Map1Init.aut", WriteAutomation(r));
    // The listing puts the automation first and the sprite before its tile; the open must reorder
    // them.
    WriteBytes(d + "p.qpr",
               "QOR project file\r\n\r\nMap1Init\r\nMap1Init.aut\r\n\r\nSprite1\r\nSprite1.spr\r\n"
               "\r\nTile1\r\nTile1.til\r\n\r\nMap1\r\nMap1.map\r\n");
    ASSERT_TRUE(OpenProject(*f.project, f.ws, d + "p.qpr", "p.qpr").Ok());
    EXPECT_TRUE(f.ui.messages.empty()) << ::testing::PrintToString(f.Texts());
    // The load order is tiles, then maps, then sprites, then automation files, whatever the
    // listing says.
    EXPECT_EQ(f.project->File(1).Name, "Tile1");
    EXPECT_EQ(f.project->File(2).Name, "Map1");
    EXPECT_EQ(f.project->File(3).Name, "Sprite1");
    EXPECT_EQ(f.project->File(4).Name, "Map1Init");
    // Entry 2 is Map1, so the automation linked to its map even though it was listed first.
    EXPECT_EQ(f.project->File(4).Link, 2);
    // Windows are closed first; tile lists are refreshed before the sprites come in.
    EXPECT_EQ(f.hooks.calls, (std::vector<std::string>{"close", "explorer", "tiles", "explorer"}));
    // The project path becomes the path the file was opened from.
    EXPECT_EQ(f.project->Settings.ProjectPath, d + "p.qpr");
}

TEST(ProjectIO, FailingMembersAreReportedAndTheLoadGoesOn) {
    Fixture f;
    fs::create_directories(f.dir.Path() / "proj");
    const std::string d = f.dir.Path().string() + "/proj/";
    for (const char* name : {"short.til", "nobitmaps.map", "badsize.tbp", "members.qpr"})
        fs::copy_file(DataFile(name), d + name);
    WriteBytes(d + "Good.til", WriteTile(TileData{}));
    WriteBytes(d + "Sp.spr", WriteSprite(SpriteData::New("")));
    WriteBytes(d + "../evil.til",
               WriteTile(TileData{}));  // would load if the name were let through
    AutomationRecord r;
    r.name.Set("Auto");
    r.kind.Set("AutomationRender");
    r.mapName.Set("Level9");
    WriteBytes(d + "Auto.aut", WriteAutomation(r));

    ASSERT_TRUE(OpenProject(*f.project, f.ws, d + "members.qpr", "members.qpr").Ok());
    const Project& p = *f.project;
    // Only the two sound members load, and they take entries 1 and 2; no failure keeps an entry.
    EXPECT_EQ(p.UsedCount(), 2);
    EXPECT_EQ(p.File(1).Name, "Good");
    EXPECT_EQ(p.File(2).Name, "Sp");
    for (int n = 3; n <= 10; ++n)
        EXPECT_EQ(p.File(n).Kind, FileKind::None) << n;  // nothing half-filled
    // The failed map and TI bitmap hold no pool slots either, so both searches start at 1 again.
    EXPECT_EQ(p.FreeMapRun(), 1);
    EXPECT_EQ(p.FreeBitmapSlot(), 1);
    const auto texts = f.Texts();
    // Messages come in listing order. Those ending in "from " go on with the member's path, and
    // the failures found before reading end in ": ".
    const char* expected[] = {
        "Can't load Missing from ",   "Can't load Short from ", "Can't load NoBitmaps from ",
        "Can't load BadSize from ",   "Can't load Evil: ",      "Can't load Lonely: ",
        "Level9 map file is missing",
    };
    ASSERT_EQ(texts.size(), std::size(expected)) << ::testing::PrintToString(texts);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i].rfind(expected[i], 0), 0u) << texts[i];
    EXPECT_NE(texts[1].find("too short"), std::string::npos);
    EXPECT_NE(texts[2].find("\"Bitmaps\""), std::string::npos);
    EXPECT_NE(texts[4].find("outside the project folder"), std::string::npos);
    // An automation whose map is not in the project is reported as an error, with no path.
    EXPECT_EQ(f.ui.messages[6].text, "Level9 map file is missing in the project");
    EXPECT_EQ(f.ui.messages[6].icon, MessageIcon::Error);
}

TEST(ProjectIO, NotAProjectChangesNothing) {
    // The three files are a header in the wrong case, binary bytes and a path that does not exist.
    for (const char* name : {"wrongcase.qpr", "binary.qpr", "missing.qpr"}) {
        SCOPED_TRACE(name);
        Fixture f;
        f.project->File(7).Name = "Keep";
        f.project->Settings.ProjectName = "Before";
        const Status s = OpenProject(*f.project, f.ws, DataFile(name), name);
        EXPECT_FALSE(s.Ok());
        EXPECT_EQ(f.project->File(7).Name, "Keep");
        EXPECT_EQ(f.project->Settings.ProjectName, "Before");
        // A refused open calls no hook, so no window was closed.
        EXPECT_TRUE(f.hooks.calls.empty());
        ASSERT_EQ(f.ui.messages.size(), 1u);
        EXPECT_EQ(f.ui.messages[0].title, "QOR");
        EXPECT_EQ(f.ui.messages[0].icon, MessageIcon::Error);
        // The missing file's message comes from the file error, so only the other two have fixed
        // text.
        if (std::string(name) != "missing.qpr") {
            EXPECT_EQ(f.ui.messages[0].text, "This is not a Qor project file");
        }
    }
}

TEST(ProjectIO, HigherVersionWarnsAndStillLoads) {
    Fixture f;
    const std::string d = f.dir.Path().string() + "/";
    WriteBytes(d + "Tile1.til", WriteTile(TileData{}));
    WriteBytes(
        d + "v2.qpr",
        "QOR project file\r\nProject name:New\r\nQOR version: 2\r\n\r\nTile1\r\nTile1.til\r\n");
    ASSERT_TRUE(OpenProject(*f.project, f.ws, d + "v2.qpr", "v2.qpr").Ok());
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(
        f.ui.messages[0].text.rfind("This project was made with a higher version of QOR. It may be "
                                    "not completely compatible.",
                                    0),
        0u);
    EXPECT_EQ(f.ui.messages[0].title, "Warning");
    // The warning does not stop the load: the tile is in entry 1.
    EXPECT_EQ(f.project->FindByName("Tile1"), 1);
    // A setting the file leaves out starts afresh instead of keeping the last project's value.
    EXPECT_EQ(f.project->Settings.OnCalcName, "myprojct");
}

TEST(AddOneFile, RefusalsLeaveTheTableAsItWas) {
    Fixture f;
    const std::string d = f.dir.Path().string() + "/";
    WriteBytes(d + "Hero.spr", WriteSprite(SpriteData::New("")));
    WriteBytes(d + "Pic.tbp", WriteTiBitmap([] {
                   TiBitmapData b;
                   b.width = 160;
                   b.height = 100;
                   return b;
               }()));
    const auto blocks = MapBlocksFilled();
    WriteBytes(d + "Level.map", WriteMap(MapText(), blocks.data()));
    WriteBytes(d + "Demo.QPR", "QOR project file\r\n");
    AutomationRecord r;
    r.name.Set("Init");
    r.kind.Set("AutomationInit");
    r.mapName.Set("Level9");
    WriteBytes(d + "Init.aut", WriteAutomation(r));
    // Hero is already taken by a tile, and all 500 pool slots are filled.
    f.project->File(1).Name = "Hero";
    f.project->File(1).Kind = FileKind::Tile;
    for (int i = 1; i <= 500; ++i) f.project->Bitmap(i).width = 240;

    struct Case {
        std::string path, display, message;
    } cases[] = {
        {d + "Hero.spr", "Hero.spr", "There is another file named Hero in the current project"},
        {d + "Pic.tbp", "Pic.tbp", "Can't accept more than 500 TiBitmaps"},
        {d + "Level.map", "Level", "Can't accept more than 500 TiBitmaps"},
        {d + "Init.aut", "Init.aut", "Level9 map file is missing in the project"},
        {d + "Demo.QPR", "Demo.QPR", d + "Demo.QPR is not a QOR member file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        f.ui.messages.clear();
        // AddOneFile gives 0 on a refusal and otherwise the entry it filled.
        EXPECT_EQ(AddOneFile(*f.project, f.ws, c.path, c.display), 0);
        ASSERT_EQ(f.ui.messages.size(), 1u);
        EXPECT_EQ(f.ui.messages[0].text, c.message);
        EXPECT_EQ(f.project->UsedCount(), 1);
        // Entry 2 stays free, so no refused file left a partial entry.
        EXPECT_EQ(f.project->File(2).Kind, FileKind::None);
    }
    // With slots 493 to 500 free a map is still refused; a TiBitmap gets slot 493.
    for (int i = 493; i <= 500; ++i) f.project->Bitmap(i).width = 0;
    f.ui.messages.clear();
    EXPECT_EQ(AddOneFile(*f.project, f.ws, d + "Level.map", "Level"), 0);
    EXPECT_EQ(f.Texts(), std::vector<std::string>{"Can't accept more than 500 TiBitmaps"});
    // The TI bitmap takes the first free entry, 2, and the first free slot, 493.
    const int n = AddOneFile(*f.project, f.ws, d + "Pic.tbp", "Pic.tbp");
    ASSERT_EQ(n, 2);
    EXPECT_EQ(f.project->File(n).Link, 493);
    EXPECT_EQ(f.project->File(n).Name, "Pic");
    EXPECT_EQ(f.project->File(n).FileName, "Pic.tbp");
    // Only the successful add called hooks, so none of the refusals touched the windows.
    EXPECT_EQ(f.hooks.calls, (std::vector<std::string>{"screen 2", "tiles"}));
}

// A tile or TI bitmap whose name cannot be a label is refused where it is loaded, saved under a
// new name or opened with its project; the message names the member and the character.
TEST(ProjectIO, NamesThatCannotBeLabelsAreRefusedOnLoadAndSave) {
    Fixture f;
    const std::string d = f.dir.Path().string() + "/";
    TiBitmapData picture;
    picture.width = 8;
    picture.height = 8;
    WriteBytes(d + "Good.til", WriteTile(TileData{}));
    WriteBytes(d + "My Tile.til", WriteTile(TileData{}));
    WriteBytes(d + "Pic\t1.tbp", WriteTiBitmap(picture));
    WriteBytes(d + "My Module.qor", WriteModule("Procedure MAIN:"));
    // In this listing the member pairs follow each other without blank lines, and all four are
    // still read.
    WriteBytes(d + "p.qpr",
               "QOR project file\r\nProject name:P\r\nQOR version: 1\r\n\r\n"
               "Good\r\nGood.til\r\nMy Tile\r\nMy Tile.til\r\nPic\t1\r\nPic\t1.tbp\r\n"
               "My Module\r\nMy Module.qor\r\n");
    std::vector<std::string> refused;
    // The fifth argument collects the names refused by the label rule, in listing order.
    ASSERT_TRUE(OpenProject(*f.project, f.ws, d + "p.qpr", "p.qpr", &refused).Ok());
    EXPECT_EQ(refused, (std::vector<std::string>{"My Tile", "Pic\t1"}));
    EXPECT_NE(f.project->FindByName("Good"), 0);
    EXPECT_NE(f.project->FindByName("My Module"), 0) << "a module's name is no label";
    // Good and My Module load; the two refused names take no entry.
    EXPECT_EQ(f.project->UsedCount(), 2);
    const auto texts = f.Texts();
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "Can't load My Tile from " + d +
                            "My Tile.til: The name \"My Tile\" can't be used for a tile: a blank "
                            "can't be part of a label in the program; use letters, digits and _ "
                            "only, not starting with a digit");
    // The TI bitmap's message names its kind and the TAB.
    EXPECT_NE(texts[1].find("for a TI bitmap: a TAB can't"), std::string::npos) << texts[1];
    EXPECT_EQ(f.ui.messages[0].icon, MessageIcon::Error);

    // Save File As names the member after the chosen file: the same rule holds there.
    f.project->Settings.ProjectPath = d + "p.qpr";
    const int good = f.project->FindByName("Good");
    f.project->File(good).Saved = false;
    f.project->File(good).FullPath.clear();
    f.ui.messages.clear();
    f.ui.savePaths = {d + "2nd.til"};
    // "2nd" starts with a digit, so the chosen name is refused before anything is written, and the
    // entry keeps its old name.
    EXPECT_EQ(SaveOneFile(*f.project, f.ws, good), SaveOutcome::Failed);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_NE(f.ui.messages[0].text.find("\"2nd\""), std::string::npos);
    EXPECT_FALSE(fs::exists(d + "2nd.til"));
    EXPECT_EQ(f.project->File(good).Name, "Good");
}

TEST(AddOneFile, BareTileFileNameAddsATileNamedAfterIt) {
    Fixture f;
    const fs::path old = fs::current_path();
    // A bare name is looked up in the current folder. It is restored before the first ASSERT so
    // that a failure cannot leave it changed for later tests.
    fs::current_path(f.dir.Path());
    TileData tile;
    tile.size = 32;
    WriteBytes("Tile1.til", WriteTile(tile));
    const int n = AddOneFile(*f.project, f.ws, "Tile1.til", "Tile1.til");
    fs::current_path(old);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(f.project->File(1).Name, "Tile1");
    EXPECT_EQ(f.project->File(1).Kind, FileKind::Tile);
    EXPECT_EQ(f.project->File(1).Tile.name, "Tile1");
    EXPECT_EQ(f.project->File(1).Tile.size, 32);
    EXPECT_EQ(f.hooks.calls, std::vector<std::string>{"tiles"});
    // status2 shows the name the user gave, not a full path.
    EXPECT_EQ(f.ui.status2, "Opening file: Tile1.til");
}

TEST(SaveOneFile, FirstSaveTakesTheChosenNameLaterSavesKeepIt) {
    struct Case {
        std::string chosen, name, fileName;
    } cases[] = {{"Main.qor", "Main", "Main.qor"}, {"Main.txt", "Main.txt", "Main.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        Fixture f;
        f.project->Settings.ProjectPath = f.dir / "p.qpr";
        ProjectFile& e = f.project->File(1);
        e.Name = "Module1";
        e.Kind = FileKind::Module;
        e.Text = "a\r\nb\r\nc";
        e.Modified = true;
        f.ui.savePaths = {f.dir / c.chosen};
        ASSERT_EQ(SaveOneFile(*f.project, f.ws, 1), SaveOutcome::Saved);
        EXPECT_EQ(e.Name, c.name);
        EXPECT_EQ(e.FileName, c.fileName);
        EXPECT_EQ(e.FullPath, f.dir / c.chosen);
        EXPECT_TRUE(e.Saved);
        EXPECT_FALSE(e.Modified);
        // A final CRLF is added to text that lacks one.
        EXPECT_EQ(ReadBytes(f.dir / c.chosen), "a\r\nb\r\nc\r\n");
        // The hooks record that window 1 stored its contents first and that the member was then
        // renamed from its old name to its new one.
        EXPECT_EQ(f.hooks.calls, (std::vector<std::string>{"store 1", "rename Module1 " + c.name}));
        EXPECT_EQ(f.ui.status2, "File saved: " + c.name);
        EXPECT_EQ(f.ui.saveDialogTitles, std::vector<std::string>{"Save"});
        // The next save writes there again without asking.
        e.Text = "changed";
        ASSERT_EQ(SaveOneFile(*f.project, f.ws, 1), SaveOutcome::Saved);
        EXPECT_EQ(f.ui.saveDialogTitles.size(), 1u);
        EXPECT_EQ(ReadBytes(f.dir / c.chosen), "changed\r\n");
    }
}

TEST(SaveOneFile, CancelAndFailureChangeNothing) {
    Fixture f;
    f.project->Settings.ProjectPath = f.dir / "p.qpr";
    ProjectFile& e = f.project->File(1);
    e.Name = "Tile1";
    e.Kind = FileKind::Tile;
    e.Modified = true;

    // No save path is queued, so the dialog gives nothing and the save is cancelled without a
    // message.
    EXPECT_EQ(SaveOneFile(*f.project, f.ws, 1), SaveOutcome::Cancelled);  // dialog cancelled
    EXPECT_TRUE(f.ui.messages.empty());

    // A target that cannot be written is reported; the entry stays unsaved.
    fs::create_directories(f.dir.Path() / "Busy.til");
    f.ui.savePaths = {f.dir / "Busy.til"};
    EXPECT_EQ(SaveOneFile(*f.project, f.ws, 1), SaveOutcome::Failed);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].title.rfind("HATA!!", 0), 0u);
    EXPECT_GT(f.ui.messages[0].title.size(), 6u);  // the error number follows
    EXPECT_EQ(e.Name, "Tile1");
    EXPECT_FALSE(e.Saved);
    EXPECT_TRUE(e.Modified);
    EXPECT_TRUE(fs::is_directory(f.dir.Path() / "Busy.til"));
    // Busy.til is the only entry in the temporary folder, so the failed write left no other file.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.dir.Path()), fs::directory_iterator()), 1);

    // A name taken by another entry is refused before anything is written.
    f.project->File(2).Name = "Taken";
    f.ui.messages.clear();
    f.ui.savePaths = {f.dir / "Taken.til"};
    EXPECT_EQ(SaveOneFile(*f.project, f.ws, 1), SaveOutcome::Failed);
    EXPECT_EQ(f.Texts(),
              std::vector<std::string>{"There is another file named Taken in the current project"});
    EXPECT_FALSE(fs::exists(f.dir.Path() / "Taken.til"));

    // A saved file that cannot be rewritten keeps its last good copy.
    f.ui.savePaths = {f.dir / "Good.til"};
    ASSERT_EQ(SaveOneFile(*f.project, f.ws, 1), SaveOutcome::Saved);
    const std::string good = ReadBytes(f.dir / "Good.til");
    e.Tile.At(1, 1) = ColorBlack;
    e.Link = 0;
    e.Kind = FileKind::TiBitmap;  // now without a pool slot: cannot be written
    f.ui.messages.clear();
    EXPECT_EQ(SaveOneFile(*f.project, f.ws, 1), SaveOutcome::Failed);
    EXPECT_EQ(f.ui.messages.size(), 1u);
    // The bytes match the last good save, so the failed write did not cut the old file short.
    EXPECT_EQ(ReadBytes(f.dir / "Good.til"), good);

    // Entry 0 stands for no entry and is refused.
    EXPECT_EQ(SaveOneFile(*f.project, f.ws, 0), SaveOutcome::Failed);  // a window without entry
}

TEST(SaveOneFile, MemberFromElsewhereMovesIntoTheProjectFolder) {
    Fixture f;
    fs::create_directories(f.dir.Path() / "elsewhere");
    fs::create_directories(f.dir.Path() / "proj");
    const std::string outside = (f.dir.Path() / "elsewhere" / "Rock.til").string();
    TileData rock;
    rock.size = 8;
    rock.At(7, 7) = ColorWhite;
    WriteBytes(outside, WriteTile(rock));
    // The tile is added from outside the project folder it will be saved in.
    ASSERT_EQ(AddOneFile(*f.project, f.ws, outside, "Rock.til"), 1);
    f.project->Settings.ProjectPath = (f.dir.Path() / "proj" / "p.qpr").string();
    // Saving copies the member into the project folder and points its path there; the outside file
    // is left where it was.
    ASSERT_EQ(SaveProject(*f.project, f.ws), SaveOutcome::Saved);
    const std::string moved = (f.dir.Path() / "proj" / "Rock.til").string();
    EXPECT_EQ(f.project->File(1).FullPath, moved);
    EXPECT_EQ(ReadBytes(moved), ReadBytes(outside));
    // "CompFor92:1\r\n" is 13 characters long, so the substring that follows it is the member
    // listing alone.
    EXPECT_EQ(
        ReadBytes((f.dir.Path() / "proj" / "p.qpr").string())
            .substr(ReadBytes((f.dir.Path() / "proj" / "p.qpr").string()).find("CompFor92:1\r\n") +
                    13),
        "\r\nRock\r\nRock.til\r\n");
}

TEST(SaveProject, NewMembersTakeTheirOwnNamesUnlessTheFileIsThere) {
    Fixture f;
    f.project->File(1).Name = "Module1";
    f.project->File(1).Kind = FileKind::Module;
    f.project->File(1).Text = "x";
    const std::string folder = (f.dir.Path() / "projects" / "MyProject").string() + "/";
    f.ui.inputs = {std::string("MyProject")};
    f.ui.savePaths = {folder + "Quest.qpr"};
    // With no project path, SaveProject acts as Save As: it asks for the folder and the file, and
    // the project takes its name from the chosen file, here Quest.
    ASSERT_EQ(SaveProject(*f.project, f.ws), SaveOutcome::Saved);
    EXPECT_EQ(f.ui.saveDialogTitles, std::vector<std::string>{"Save project as..."});
    EXPECT_EQ(f.project->Settings.ProjectName, "Quest");
    const std::string qpr = ReadBytes(folder + "Quest.qpr");
    EXPECT_NE(qpr.find("Project name:Quest\r\n"), std::string::npos);
    // The last 24 bytes are the module's three listing lines with their CRLFs: 2 + 7 + 2 + 11 + 2.
    EXPECT_EQ(qpr.substr(qpr.size() - 24), "\r\nModule1\r\nModule1.qor\r\n");
    EXPECT_EQ(ReadBytes(folder + "Module1.qor"), "x\r\n");

    // A second member whose file name is taken by a file that is not the project's: the save
    // asks rather than overwrite it.
    WriteBytes(folder + "Tile1.til", "someone else's");
    f.project->File(2).Name = "Tile1";
    f.project->File(2).Kind = FileKind::Tile;
    f.project->File(2).Tile.name = "Tile1";
    f.ui.savePaths = {folder + "Rock.til"};
    ASSERT_EQ(SaveProject(*f.project, f.ws), SaveOutcome::Saved);
    EXPECT_EQ(f.ui.saveDialogTitles, (std::vector<std::string>{"Save project as...", "Save"}));
    EXPECT_EQ(ReadBytes(folder + "Tile1.til"), "someone else's");
    EXPECT_EQ(f.project->File(2).FileName, "Rock.til");

    // Save File on one new member still asks, as Save File As does.
    f.project->File(3).Name = "Module2";
    f.project->File(3).Kind = FileKind::Module;
    f.ui.savePaths = {folder + "Other.qor"};
    // A member without a path always goes through the dialog, even on a plain Save File.
    ASSERT_EQ(SaveOneFile(*f.project, f.ws, 3), SaveOutcome::Saved);
    EXPECT_EQ(f.project->File(3).FileName, "Other.qor");
}

TEST(SaveProjectAs, EmptyProjectCancelAndBadFolderName) {
    Fixture f;
    f.ui.inputs = {std::string("X")};
    // A project without members is cancelled before any prompt, so the queued input stays unread.
    EXPECT_EQ(SaveProjectAs(*f.project, f.ws), SaveOutcome::Cancelled);  // nothing to save
    EXPECT_EQ(f.ui.inputs.size(), 1u);                                   // nothing asked
    EXPECT_TRUE(f.ui.status1.empty());

    f.project->File(1).Name = "M";
    f.project->File(1).Kind = FileKind::Module;
    // An empty optional answers the folder-name prompt with a cancel.
    f.ui.inputs = {std::nullopt};
    EXPECT_EQ(SaveProjectAs(*f.project, f.ws), SaveOutcome::Cancelled);
    // The folder is given, but no save path is queued, so the file dialog cancels.
    f.ui.inputs = {std::string("X")};  // file dialog cancelled
    EXPECT_EQ(SaveProjectAs(*f.project, f.ws), SaveOutcome::Cancelled);
    EXPECT_TRUE(f.ui.messages.empty());
    EXPECT_TRUE(f.project->Settings.ProjectPath.empty());

    // A folder name reaching above the workspace root is refused, and no folder is made.
    f.ui.inputs = {std::string("../up")};
    EXPECT_EQ(SaveProjectAs(*f.project, f.ws), SaveOutcome::Failed);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_NE(f.ui.messages[0].text.find("outside the project folder"), std::string::npos);
    EXPECT_FALSE(fs::exists(f.dir.Path() / "up"));
}

TEST(SaveProjectAs, UnwritableProjectFileShowsTheSystemError) {
    Fixture f;
    f.project->File(1).Name = "M";
    f.project->File(1).Kind = FileKind::Module;
    const std::string folder = (f.dir.Path() / "projects" / "P").string() + "/";
    // A folder at the project file's path makes the write fail. The title starts with "HATA!!" and
    // the text carries the system's error.
    fs::create_directories(folder + "P.qpr");  // a folder where the project file should go
    f.ui.inputs = {std::string("P")};
    f.ui.savePaths = {folder + "P.qpr"};
    EXPECT_EQ(SaveProjectAs(*f.project, f.ws), SaveOutcome::Failed);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].title.rfind("HATA!!", 0), 0u);
    EXPECT_FALSE(f.ui.messages[0].text.empty());
}

}  // namespace
}  // namespace qor
