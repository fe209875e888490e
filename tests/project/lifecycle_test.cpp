// Members come and go through the project's lifecycle: whole records, pool slots, the name check
// and the change events every view follows.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/project/Names.h"
#include "core/project/ProjectEdits.h"
#include "core/project/References.h"

namespace qor {
namespace {

using namespace qor::testing;

// Records each change as one line: "Added 3 Tile Grass", "Renamed 3 Grass>Lawn", ...
class Recorder : public ProjectObserver {
public:
    std::vector<std::string> lines;
    void ProjectChanged(const ProjectChange& c) override {
        static const char* const whats[] = {"Added", "Removed", "Renamed", "Changed", "Reset"};
        std::string line = whats[static_cast<int>(c.what)];
        if (c.what != ProjectChange::What::Reset)
            line += " " + std::to_string(c.fileNumber) + " " + std::string(KindName(c.kind)) + " " +
                    (c.oldName.empty() ? c.name : c.oldName + ">" + c.name);
        lines.push_back(line);
    }
};

int Add(Project& p, FileKind kind, const std::string& name) {
    const Result<int> n = p.AddEntry(kind, name);
    EXPECT_TRUE(n.Ok()) << name << ": " << n.Message();
    return n.Ok() ? *n : 0;
}

TEST(EntryLifecycle, AnEntryTakenAgainKeepsNothingOfItsLastOccupant) {
    Project p;
    const int map = Add(p, FileKind::Map, "Level");
    ProjectFile& old = p.File(map);
    old.FullPath = "/somewhere/Level.map";
    old.FileName = "Level.map";
    old.Text += "Sprite\r\n";
    old.Sprite = SpriteData::New("Stale");
    old.Tile.name = "Stale";
    old.Saved = old.Modified = old.IsOpen = true;
    const int link = old.Link;
    ASSERT_GE(link, 1);
    for (int k = 0; k < MapBlocks; ++k) EXPECT_FALSE(p.Bitmap(link + k).IsFree());
    p.Bitmap(link).At(3, 3) = ColorBlack;

    p.RemoveEntry(map);
    for (int k = 0; k < MapBlocks; ++k) EXPECT_TRUE(p.Bitmap(link + k).IsFree()) << k;

    // Every kind takes the same entry afresh.
    for (FileKind kind : {FileKind::Tile, FileKind::Module, FileKind::Sprite, FileKind::TiBitmap,
                          FileKind::AutomationInit}) {
        SCOPED_TRACE(std::string(KindName(kind)));
        const int n = Add(p, kind, "Fresh");
        ASSERT_EQ(n, map);
        const ProjectFile& e = p.File(n);
        EXPECT_EQ(e.Name, "Fresh");
        EXPECT_EQ(e.Kind, kind);
        EXPECT_EQ(e.FullPath, "");
        EXPECT_EQ(e.FileName, "");  // a new member has no file until its first save
        EXPECT_FALSE(e.Saved || e.Modified || e.IsOpen);
        EXPECT_EQ(e.Text, "");
        EXPECT_EQ(e.Tile.name, kind == FileKind::Tile ? "Fresh" : "");
        EXPECT_EQ(e.Sprite, kind == FileKind::Sprite ? SpriteData::New("Fresh") : SpriteData{});
        if (kind == FileKind::TiBitmap) {
            ASSERT_EQ(e.Link, link);  // the first free slot again, cleared
            EXPECT_EQ(p.Bitmap(link).At(3, 3), ColorEmpty);
            EXPECT_FALSE(p.Bitmap(link).IsFree());
        } else {
            EXPECT_EQ(e.Link, 0);
        }
        p.RemoveEntry(n);
        EXPECT_TRUE(p.File(n).IsFree());
        EXPECT_EQ(p.File(n).Kind, FileKind::None);
    }
}

TEST(EntryLifecycle, ANewMapCarriesItsSizeFromTheStart) {
    Project p;
    const int map = Add(p, FileKind::Map, "Level");
    EXPECT_EQ(p.File(map).Text.rfind("MapInfo\r\nMapWidth\r\n 4\r\nMapHeight\r\n 2\r\n", 0), 0u);
}

TEST(EntryLifecycle, RefusalsChangeNothing) {
    Project p;
    Add(p, FileKind::Tile, "Grass");
    const int used = p.UsedCount();
    struct Case {
        FileKind kind;
        std::string name;
        std::string message;
    } cases[] = {
        {FileKind::Tile, "grass", "There is another file named Grass in the current project"},
        {FileKind::Module, "GRASS", "There is another file named Grass in the current project"},
        {FileKind::Module, "", "A file name can't be empty"},
        {FileKind::Module, "   ", "A file name can't be empty"},
        {FileKind::Module, "X\r\nMain.qor\r\nY",
         "The name \"X??Main.qor??Y\" can't be used for a module: it holds a line break"},
        {FileKind::Sprite, " Hero",
         "The name \" Hero\" can't be used for a sprite: it starts or ends with a blank"},
        {FileKind::Module, "../Evil",
         "The name \"../Evil\" can't be used: it would place a file outside the project folder"},
        {FileKind::Tile, "ABCDEFGHIJKLMNOPQRSTU",
         "The name \"ABCDEFGHIJKLMNOPQRSTU\" can't be used for a tile: it is longer than 20 "
         "characters"},
        {FileKind::TiBitmap, std::string(241, 'B'),
         "The name \"" + std::string(241, 'B') +
             "\" can't be used for a TI bitmap: it is longer than 240 characters"},
        {FileKind::Tile, "9Lives",
         "The name \"9Lives\" can't be used for a tile: a label in the program can't start with a "
         "digit; use letters, digits and _ only, not starting with a digit"},
        {FileKind::None, "Nothing", "A member needs a kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<int> n = p.AddEntry(c.kind, c.name);
        ASSERT_FALSE(n.Ok());
        EXPECT_EQ(n.Message(), c.message);
        EXPECT_EQ(p.UsedCount(), used);
    }
    // A full table and a full pool say so.
    Project full;
    for (int k = 1; k <= MaxBitmaps; ++k) full.Bitmap(k).width = 1;
    EXPECT_EQ(full.AddEntry(FileKind::TiBitmap, "Pic").Message(), Project::PoolFullMessage);
    EXPECT_EQ(full.AddEntry(FileKind::Map, "Level").Message(), Project::PoolFullMessage);
    EXPECT_EQ(full.UsedCount(), 0);
    for (int k = 1; k <= MaxFiles; ++k) full.File(k).Name = "m" + std::to_string(k);
    EXPECT_EQ(full.AddEntry(FileKind::Module, "One").Message(), Project::TooManyFilesMessage);
}

TEST(EntryLifecycle, EveryChangeIsToldOnceInOrder) {
    Project p;
    Recorder r;
    p.Subscribe(r);
    p.Subscribe(r);  // a second subscription is the same one
    const int grass = Add(p, FileKind::Tile, "Grass");
    const int hero = Add(p, FileKind::Sprite, "Hero");
    RenameMember(p, "Grass", "Lawn");
    RemoveMember(p, hero);
    p.Notify({ProjectChange::What::Changed, grass, FileKind::Tile, "Lawn", {}});
    p.ClearMembers();
    EXPECT_FALSE(p.AddEntry(FileKind::Tile, "").Ok());  // a refusal tells nothing
    p.Unsubscribe(r);
    Add(p, FileKind::Tile, "Unheard");
    EXPECT_EQ(r.lines, (std::vector<std::string>{
                           "Added 1 Tile Grass", "Added 2 Sprite Hero", "Renamed 1 Tile Grass>Lawn",
                           "Removed 2 Sprite Hero", "Changed 1 Tile Lawn", "Reset"}));
}

TEST(EntryLifecycle, AnObserverMayLeaveWhileItIsTold) {
    Project p;
    struct Leaver : ProjectObserver {
        Project* project = nullptr;
        int told = 0;
        void ProjectChanged(const ProjectChange&) override {
            ++told;
            project->Unsubscribe(*this);
        }
    } a, b;
    a.project = b.project = &p;
    p.Subscribe(a);
    p.Subscribe(b);
    Add(p, FileKind::Module, "Main");
    Add(p, FileKind::Module, "Other");
    EXPECT_EQ(a.told, 1);
    EXPECT_EQ(b.told, 1);
}

// Removing a member updates or reports everything that named it.
TEST(EntryLifecycle, RemovalUpdatesOrReportsItsReferences) {
    Project p;
    const int grass = Add(p, FileKind::Tile, "Grass");
    const int rock = Add(p, FileKind::Tile, "Rock");
    const int hero = Add(p, FileKind::Sprite, "Hero");
    SpriteData& s = p.File(hero).Sprite;
    s.frames[0].tileName.Set("Grass");
    s.frames[1] = s.frames[0];
    s.frames[1].tileName.Set("Rock");
    ResolveSpriteFrames(p, s);
    EXPECT_EQ(s.frames[1].tileNumber, rock);
    const int level = Add(p, FileKind::Map, "Level");
    p.File(level).Text = MapText({"Hero"});
    const int init = Add(p, FileKind::AutomationInit, "ScreenInit");
    p.File(init).Link = static_cast<int16_t>(level);
    EXPECT_TRUE(CheckReferences(p).empty());
    EXPECT_EQ(ReferencesTo(p, grass), std::vector<std::string>{"Hero"});
    EXPECT_EQ(ReferencesTo(p, hero), std::vector<std::string>{"Level"});
    EXPECT_EQ(ReferencesTo(p, level), std::vector<std::string>{"ScreenInit"});

    // A tile's frames go and the rest follow the new numbering.
    EXPECT_EQ(RemoveMember(p, grass).framesRemoved, 1);
    EXPECT_EQ(s.frames[0].tileName.Trimmed(), "Rock");
    EXPECT_EQ(s.frames[0].tileNumber, rock);
    EXPECT_EQ(s.frames[1].action, 0);
    // A sprite placed on a map is reported, by the removal and by the check after it.
    EXPECT_EQ(RemoveMember(p, hero).stillReferring, std::vector<std::string>{"Level"});
    const auto broken = CheckReferences(p);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].fileNumber, level);
    EXPECT_EQ(broken[0].message,
              "The map Level places pHero as the sprite Hero, which is not in the project");
    // A map's automation entries go with it: no project opens them without their map.
    const RemoveEffects map = RemoveMember(p, level);
    EXPECT_TRUE(map.stillReferring.empty());
    EXPECT_EQ(map.removedWith, std::vector<std::string>{"ScreenInit"});
    EXPECT_TRUE(p.File(init).IsFree());
    EXPECT_TRUE(CheckReferences(p).empty());
    // An automation entry whose map went another way is reported.
    const int other = Add(p, FileKind::Map, "Other");
    const int render = Add(p, FileKind::AutomationRender, "ScreenRender");
    p.File(render).Link = static_cast<int16_t>(other);
    p.RemoveEntry(other);
    ASSERT_EQ(CheckReferences(p).size(), 1u);
    EXPECT_EQ(CheckReferences(p)[0].message, "The automation file ScreenRender has lost its map");
}

TEST(References, FramesNamingAMissingTileOrActionAreReported) {
    Project p;
    Add(p, FileKind::Tile, "Grass");
    const int hero = Add(p, FileKind::Sprite, "Hero");
    SpriteData& s = p.File(hero).Sprite;
    // "???" is a frame without a tile yet, no reference.
    s.frames[1] = s.frames[0];
    s.frames[1].tileName.Set("Gone");
    s.frames[2] = s.frames[1];  // the same missing tile is told once
    const int level = Add(p, FileKind::Map, "Level");
    p.File(level).Text = MapText({"Hero"});
    // The placement's action, renamed away in the sprite.
    s.actionNames[0].Set("Walk");
    const auto broken = CheckReferences(p);
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[0].message,
              "The sprite Hero shows the tile Gone, which is not in the project");
    EXPECT_EQ(broken[1].message,
              "The map Level places pHero with the action Action_1, which the sprite Hero lacks");
}

}  // namespace
}  // namespace qor
