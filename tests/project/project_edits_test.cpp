// The explorer's model rules without windows: rename checks, renames carried into sprites and
// maps, removal, and the snapshot a background build reads.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/project/ProjectEdits.h"
#include "core/project/Snapshot.h"

namespace qor {
namespace {

// Tiles Grass and Rock; sprite Hero shows Grass, Rock, Grass; map Level names Hero twice.
struct Fixture {
    Project p;
    // Entries 1 to 4 are filled by hand, so each entry number used below is known: 1 Grass, 2
    // Rock, 3 Hero, 4 Level.
    Fixture() {
        add(1, "Grass", FileKind::Tile);
        add(2, "Rock", FileKind::Tile);
        add(3, "Hero", FileKind::Sprite);
        p.File(3).Sprite = SpriteData::New("Hero");
        for (int k : {0, 1, 2}) {
            // A nonzero action marks a frame as used; after Grass is removed below, the freed tail
            // shows action 0.
            p.File(3).Sprite.frames[static_cast<size_t>(k)].action = 1;
            p.File(3).Sprite.frames[static_cast<size_t>(k)].tileName.Set(k == 1 ? "Rock" : "Grass");
        }
        add(4, "Level", FileKind::Map);
        // A placement is three CRLF lines: "Sprite", the instance name and the sprite's name. The
        // second "Hero " carries a trailing blank, and the rename test relies on it.
        p.File(4).Text = "Sprite\r\nplayer\r\nHero\r\nSprite\r\nenemy\r\nHero \r\nBitmaps\r\n";
        // The map's blocks start at pool slot 1 and the loop fills MapBlocks slots from there, so
        // removing the map must free exactly these.
        p.File(4).Link = 1;
        for (int k = 1; k <= MapBlocks; ++k) p.Bitmap(k).width = 240;
    }
    void add(int n, const char* name, FileKind kind) {
        p.File(n).Name = name;
        p.File(n).Kind = kind;
        // A tile also keeps its name inside its data, and renames and frame lookups go by that
        // name.
        if (kind == FileKind::Tile) p.File(n).Tile.name = name;
    }
};

TEST(ProjectEdits, RenameChecks) {
    Fixture f;
    struct Case {
        const char* newName;
        const char* message;
        bool ok;
    } cases[] = {
        {"Lawn", "", true},
        {"MyProject", "You can't assign the same name of the project", false},
        {"Rock", "There is another file named Rock", false},
        {"Grass", "", false},  // unchanged
        {"  ", "", false},     // blank would free the entry
        // A tile's name becomes a label of the program's data.
        {"Lawn 2",
         "The name \"Lawn 2\" can't be used for a tile: a blank can't be part of a label in the "
         "program; use letters, digits and _ only, not starting with a digit",
         false},
        {"Lawn\t", "", false},  // only the first refusal shows; its text is checked below
        {"Lawn_2", "", true},
    };
    for (const Case& c : cases) {
        const RenameCheck check = CheckRename(f.p, "Grass", c.newName);
        // A message is compared only when one is expected or when the rename succeeds, where it
        // must be empty. Refusals listed with an empty message are checked for Ok alone.
        if (*c.message || c.ok) {
            EXPECT_EQ(check.message, c.message) << c.newName;
        }
        EXPECT_EQ(check.Ok(), c.ok) << c.newName;
    }
    // The TAB case is refused by the label rule; here only its wording is looked for.
    EXPECT_NE(CheckRename(f.p, "Grass", "Lawn\t").message.find("a TAB"), std::string::npos);
    // A sprite's or map's name is no label: blanks stay allowed there.
    EXPECT_TRUE(CheckRename(f.p, "Hero", "Our Hero").Ok());
}

TEST(ProjectEdits, NamesThatCannotBeLabelsAreRefusedForTilesAndTiBitmapsOnly) {
    struct Case {
        const char* name;
        FileKind kind;
        const char* says;  // empty: accepted
    } cases[] = {
        {"Brick_2", FileKind::Tile, ""},
        {"_x", FileKind::TiBitmap, ""},
        {"my tile", FileKind::Tile, "a blank can't be part of a label"},
        {"a\tb", FileKind::TiBitmap, "a TAB can't be part of a label"},
        {"x.y", FileKind::Tile, "the character \".\" can't be part of a label"},
        {"caf\xe9", FileKind::Tile, "the character \"\xe9\""},
        {"bell\x07", FileKind::Tile, "the control character 7"},
        {"2up", FileKind::Tile, "can't start with a digit"},
        {"", FileKind::Tile, "it is empty"},
        {"My Module", FileKind::Module, ""},
        {"Big Map", FileKind::Map, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only tiles and TI bitmaps are held to the label rule, while modules and maps accept
        // blanks.
        const Status s = CheckLabelName(c.name, c.kind);
        // The name is accepted exactly when the case expects no text.
        EXPECT_EQ(s.Ok(), *c.says == 0) << s.Message();
        if (*c.says) {
            EXPECT_NE(s.Message().find(c.says), std::string::npos) << s.Message();
            // Each refusal quotes the offending name in double quotes, so the user sees which
            // member is meant.
            EXPECT_NE(s.Message().find("\"" + std::string(c.name) + "\""), std::string::npos)
                << "the message names the member";
        }
    }
    // The program's name on the calculator starts with a letter.
    EXPECT_TRUE(CheckProgramName("game_2").Ok());
    // Program names are stricter than labels: they must start with a letter, not merely a
    // non-digit.
    EXPECT_NE(CheckProgramName("my game").Message().find("a blank"), std::string::npos);
    EXPECT_NE(CheckProgramName("2game").Message().find("start with a letter"), std::string::npos);
}

TEST(ProjectEdits, RenamesAreCarriedIntoSpriteFramesAndMapPlacements) {
    Fixture f;
    // Renaming Grass changes frames 0 and 2 and leaves the Rock frame in between alone, so
    // framesChanged is 2.
    const RenameEffects tile = RenameMember(f.p, "Grass", "Lawn");
    EXPECT_TRUE(tile.tileRenamed);
    EXPECT_EQ(tile.framesChanged, 2);
    EXPECT_EQ(f.p.File(1).Tile.name, "Lawn");
    EXPECT_EQ(f.p.File(3).Sprite.frames[2].tileName.Trimmed(), "Lawn");
    EXPECT_EQ(f.p.File(3).Sprite.frames[1].tileName.Trimmed(), "Rock");

    // Both placements of Hero in the map text are rewritten, and the trailing blank is dropped
    // with the old name.
    const RenameEffects sprite = RenameMember(f.p, "Hero", "Knight");
    EXPECT_EQ(sprite.placementsChanged, 2);  // a trailing blank in the file still names it
    EXPECT_EQ(f.p.File(4).Text,
              "Sprite\r\nplayer\r\nKnight\r\nSprite\r\nenemy\r\nKnight\r\nBitmaps\r\n");
    // An unknown old name changes nothing and reports zero.
    EXPECT_EQ(RenameMember(f.p, "Nobody", "X").framesChanged, 0);
}

TEST(ProjectEdits, RemovingATileTakesItsFramesOutAndAMapFreesItsBlocks) {
    Fixture f;
    // The lookup gives the name of the first sprite showing the tile, or "" when no sprite shows
    // it.
    EXPECT_EQ(FirstSpriteUsingTile(f.p, "Rock"), "Hero");
    // Removing Grass drops frames 0 and 2. Rock moves to the front and the slot after it is
    // cleared to action 0.
    RemoveMember(f.p, 1);  // Grass
    EXPECT_TRUE(f.p.File(1).IsFree());
    const auto& frames = f.p.File(3).Sprite.frames;
    EXPECT_EQ(frames[0].tileName.Trimmed(), "Rock");  // the list stays packed
    EXPECT_EQ(frames[1].action, 0);
    EXPECT_EQ(FirstSpriteUsingTile(f.p, "Grass"), "");

    // Removing a map frees its MapBlocks pool slots as well as its entry.
    RemoveMember(f.p, 4);
    for (int k = 1; k <= MapBlocks; ++k) EXPECT_TRUE(f.p.Bitmap(k).IsFree()) << k;
}

TEST(ProjectSnapshot, IsACopyTheOriginalCanChangeUnder) {
    Fixture f;
    // The snapshot is a deep copy behind a pointer: the entry text, settings, removal and pool
    // slots changed afterwards are not seen through it. "myprojct" is the untouched default.
    auto copy = SnapshotProject(f.p);
    f.p.File(4).Text = "changed";
    f.p.Settings.OnCalcName = "other";
    RemoveMember(f.p, 1);
    EXPECT_EQ(copy->File(1).Name, "Grass");
    EXPECT_EQ(copy->File(4).Text.substr(0, 6), "Sprite");
    EXPECT_EQ(copy->Settings.OnCalcName, "myprojct");
    EXPECT_EQ(copy->Bitmap(1).width, 240);
}

// The request holds a display name, a folder under the workspace root and two calculator flags.
// The second flag set false gives CompFor92 0, and both false is refused.
TEST(NewProject, MakesItsFolderAndSavesAtOnce) {
    testing::TempDir dir;
    ScriptedUserInterface ui;
    Workspace ws{ui, WorkspaceHooks::None(), dir.Path().string()};
    Project p;
    p.File(7).Name = "Old";
    p.File(7).Kind = FileKind::Module;
    // The last argument becomes the text of Main.qor. No save dialog opens because the folder and
    // file names follow from the request.
    ASSERT_TRUE(CreateProject(p, ws, {"Space Race", "Race", true, false}, "Procedure MAIN:\r\n"));
    EXPECT_TRUE(ui.saveDialogTitles.empty());  // nothing asked
    // A new project starts from an empty table, so the old entry 7 is gone.
    EXPECT_EQ(p.FindByName("Old"), 0);
    EXPECT_EQ(p.Settings.ProjectName, "Space Race");
    // The on-calc name comes from the display name lowered and stripped of blanks, then cut to
    // eight characters: "Space Race" gives "spacerace", and cutting it to eight gives "spacerac".
    EXPECT_EQ(p.Settings.OnCalcName, "spacerac");
    EXPECT_EQ(p.Settings.CompFor92, 0);
    const std::string folder = (dir.Path() / "Race").string();
    EXPECT_EQ(p.Settings.ProjectPath, folder + "/Space Race.qpr");
    EXPECT_EQ(testing::ReadBytes(folder + "/Main.qor"), "Procedure MAIN:\r\n");
    EXPECT_NE(testing::ReadBytes(folder + "/Space Race.qpr").find("\r\nMain\r\nMain.qor\r\n"),
              std::string::npos);
    // The module was written at once, so it is not marked modified.
    EXPECT_FALSE(p.File(p.FindByName("Main")).Modified);

    struct Refusal {
        NewProjectRequest request;
        const char* message;
    };
    // The refusals are, in order: a folder that already holds a project, an empty name, a name
    // with a slash, a ".." folder, and no calculator chosen.
    const Refusal refusals[] = {
        {{"Space Race", "Race", true, true}, "There is a project"},
        {{"", "Other", true, true}, "Enter a name"},
        {{"a/b", "Other", true, true}, "outside the project folder"},
        {{"Fine", "..", true, true}, "outside the project folder"},
        {{"Fine", "Other", false, false}, "at least one calculator"},
    };
    for (const Refusal& r : refusals) {
        const Status s = CreateProject(p, ws, r.request, "");
        EXPECT_FALSE(s.Ok()) << r.request.name;
        EXPECT_NE(s.Message().find(r.message), std::string::npos) << s.Message();
        // Every refusal leaves the model just as the first creation left it.
        EXPECT_EQ(p.Settings.ProjectName, "Space Race");  // unchanged
    }
}

}  // namespace
}  // namespace qor
