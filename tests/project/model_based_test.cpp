// Random sequences of project operations over fixed seeds. After every step every reference
// resolves or is reported; at every save, saving what was reopened changes no byte and the build
// of the live project equals the build of the reopened copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "TestSupport.h"
#include "core/build/BuildProject.h"
#include "core/library/MapDescription.h"
#include "core/project/ProjectEdits.h"
#include "core/project/References.h"
#include "core/sprites/MapSprites.h"
#include "core/wizards/LoopWizard.h"
#include "support/Output.h"
#include "support/RandomTile.h"

namespace qor {
namespace {

using namespace qor::testing;

// Names are drawn from small pools so that clashes, case variants and reused names happen.
const std::vector<std::string> kTileNames = {"Grass", "Rock", "Sky", "grass", "Lava", "Tree"};
const std::vector<std::string> kSpriteNames = {"Hero", "Coin", "Bat", "hero"};
const std::vector<std::string> kMapNames = {"Level", "Cave", "level"};
const std::vector<std::string> kModuleNames = {"Util", "Extra", "util"};
const std::vector<std::string> kBitmapNames = {"Title", "Pic"};
const std::vector<std::string> kLoopNames = {"Walk", "Run", "Fly"};

std::string Ext(FileKind kind) { return std::string(KindExtension(kind)); }

class Model {
public:
    explicit Model(unsigned seed) : rng_(seed) {
        live_.Settings.ProjectName = "model";
        live_.Settings.ProjectPath = (dir_.Path() / "model.qpr").string();
        const int main = Add(FileKind::Module, "Main");
        live_.File(main).Text = "Procedure MAIN:\r\n\tClearAll\r\n\tWaitKey\r\n";
    }

    void Step() {
        switch (Pick(10)) {
            case 0:
                AddTile();
                break;
            case 1:
                AddSprite();
                break;
            case 2:
                AddMap();
                break;
            case 3:
                Add(FileKind::Module, Any(kModuleNames));
                break;
            case 4:
                AddBitmap();
                break;
            case 5:
                AddLoop();
                break;
            case 6:
            case 7:
                Rename();
                break;
            case 8:
                Remove();
                break;
            default:
                SaveReopenBuild();
                break;
        }
        CheckReferencesAgree();
    }

    void SaveReopenBuild() {
        ScriptedUserInterface ui;
        Workspace ws{ui};
        ASSERT_EQ(SaveProject(live_, ws), SaveOutcome::Saved) << Messages(ui);
        const auto saved = Files();

        Project copy;
        ScriptedUserInterface ui2;
        Workspace ws2{ui2};
        std::vector<std::string> refused;
        ASSERT_TRUE(OpenProject(copy, ws2, live_.Settings.ProjectPath, "model.qpr", &refused));
        EXPECT_TRUE(refused.empty()) << Messages(ui2);
        EXPECT_EQ(copy.UsedCount(), live_.UsedCount());
        ASSERT_EQ(SaveProject(copy, ws2), SaveOutcome::Saved) << Messages(ui2);
        const auto again = Files();
        std::string names;
        for (const auto& [name, bytes] : again)
            names += name + (saved.count(name) ? " " : "(new) ");
        EXPECT_EQ(again.size(), saved.size()) << names;
        for (const auto& [name, bytes] : saved) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(again.count(name) && again.at(name) == bytes)
                << "changed by reopening"
                << (name == "model.qpr" ? bytes + "\n----\n" + again.at(name) : "");
        }

        RecordingOutput liveLog, copyLog;
        const BuildArtefacts a = BuildProject(live_, liveLog);
        const BuildArtefacts b = BuildProject(copy, copyLog);
        EXPECT_EQ(a.Compiled, b.Compiled);
        EXPECT_EQ(a.ErrorCount, b.ErrorCount);
        EXPECT_EQ(test::Texts(liveLog), test::Texts(copyLog));
        EXPECT_TRUE(a.Assembly == b.Assembly) << "the assemblies differ";
        ASSERT_EQ(a.Files.size(), b.Files.size());
        for (std::size_t i = 0; i < a.Files.size(); ++i) {
            EXPECT_EQ(a.Files[i].name, b.Files[i].name);
            EXPECT_TRUE(a.Files[i].bytes == b.Files[i].bytes) << a.Files[i].name;
        }
        ++checks_;
        if (a.Ok()) ++builtOk_;
    }

    int checks() const { return checks_; }
    int builtOk() const { return builtOk_; }
    int placed() const { return placed_; }

private:
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    const std::string& Any(const std::vector<std::string>& names) {
        return names[static_cast<std::size_t>(Pick(static_cast<int>(names.size())))];
    }

    std::vector<int> Entries(FileKind kind) const {
        std::vector<int> out;
        for (int n = 1; n <= MaxFiles; ++n)
            if (!live_.File(n).IsFree() && (kind == FileKind::None || live_.File(n).Kind == kind))
                out.push_back(n);
        return out;
    }

    // A member through the lifecycle, given a file of its own as a first save would.
    int Add(FileKind kind, const std::string& name) {
        const Result<int> n = live_.AddEntry(kind, name);
        if (!n) return 0;
        GiveFile(*n);
        return *n;
    }

    void GiveFile(int n) {
        ProjectFile& e = live_.File(n);
        // Two members never share a file, whatever renames did to their names.
        const std::vector<int> others = Entries(FileKind::None);
        auto taken = [&](const std::string& file) {
            return std::any_of(others.begin(), others.end(),
                               [&](int m) { return m != n && live_.File(m).FileName == file; });
        };
        std::string file = e.Name + Ext(e.Kind);
        for (int k = 2; taken(file); ++k) file = e.Name + "_" + std::to_string(k) + Ext(e.Kind);
        e.FileName = file;
        e.FullPath = (dir_.Path() / file).string();
        e.Saved = true;
    }

    void AddTile() {
        const int n = Add(FileKind::Tile, Any(kTileNames));
        if (n == 0) return;
        const std::string name = live_.File(n).Name;
        live_.File(n).Tile = test::RandomTile(rng_, Pick(2) == 0 ? 8 : 16);
        live_.File(n).Tile.name = name;
    }

    void AddSprite() {
        const int n = Add(FileKind::Sprite, Any(kSpriteNames));
        if (n == 0) return;
        SpriteData& s = live_.File(n).Sprite;
        const std::vector<int> tiles = Entries(FileKind::Tile);
        s.actionCount = static_cast<int16_t>(1 + Pick(3));
        std::size_t f = 0;
        for (int a = 1; a <= s.actionCount; ++a) {
            s.actionNames[static_cast<std::size_t>(a - 1)].Set("Act" + std::to_string(a));
            for (int k = 0, frames = 1 + Pick(3); k < frames; ++k, ++f) {
                SpriteFrame& fr = s.frames[f];
                fr.action = static_cast<int16_t>(a);
                fr.duration = static_cast<int16_t>(1 + Pick(3));
                fr.tileName.Set(tiles.empty() || Pick(5) == 0
                                    ? "???"
                                    : live_
                                          .File(tiles[static_cast<std::size_t>(
                                              Pick(static_cast<int>(tiles.size())))])
                                          .Name);
            }
        }
        ResolveSpriteFrames(live_, s);
    }

    void AddMap() {
        const int n = Add(FileKind::Map, Any(kMapNames));
        if (n == 0) return;
        sprites::MapInfo info;
        info.width = 1 + Pick(4);
        info.height = 1 + Pick(2);
        std::string text = sprites::MapInfoText(info);
        const std::vector<int> spriteEntries = Entries(FileKind::Sprite);
        for (int k = 0, count = spriteEntries.empty() ? 0 : Pick(4); k < count; ++k) {
            const ProjectFile& s = live_.File(spriteEntries[static_cast<std::size_t>(
                Pick(static_cast<int>(spriteEntries.size())))]);
            const int action = 1 + Pick(s.Sprite.actionCount);
            text += "Sprite\r\n" + FixedText<20>("P" + std::to_string(k)).Str() + "\r\n" + s.Name +
                    "\r\n " + std::to_string(8 * Pick(20)) + "\r\n " +
                    std::to_string(8 * Pick(10)) + "\r\n" +
                    s.Sprite.actionNames[static_cast<std::size_t>(action - 1)].Str() +
                    "\r\nTrue\r\n\r\n";
            ++placed_;
        }
        live_.File(n).Text = text + "Bitmaps\r\n";
        for (int b = 0; b < MapBlocks; ++b)
            for (int k = 0; k < 20; ++k)
                live_.Bitmap(live_.File(n).Link + b).At(Pick(ScreenWidth), Pick(ScreenHeight)) =
                    static_cast<int16_t>(1 + Pick(4));
    }

    void AddBitmap() {
        const int n = Add(FileKind::TiBitmap, Any(kBitmapNames));
        if (n == 0) return;
        TiBitmapData& b = live_.Bitmap(live_.File(n).Link);
        b.width = 160;
        b.height = 100;
        for (int k = 0; k < 50; ++k) b.At(Pick(160), Pick(100)) = static_cast<int16_t>(1 + Pick(4));
    }

    void AddLoop() {
        const std::vector<int> maps = Entries(FileKind::Map);
        if (maps.empty()) return;
        wizards::LoopWizardSettings s;
        s.mapName =
            live_.File(maps[static_cast<std::size_t>(Pick(static_cast<int>(maps.size())))]).Name;
        s.moduleName = Any(kLoopNames);
        s.initMacro = s.moduleName + "Init";
        s.displayMacro = s.moduleName + "Draw";
        ScriptedUserInterface ui;
        const wizards::LoopWizardOutcome out = wizards::GenerateLoopModule(live_, ui, s);
        for (const int n : {out.initEntry, out.renderEntry, out.moduleEntry})
            if (n != 0) GiveFile(n);
    }

    void Rename() {
        std::vector<int> entries = Entries(FileKind::None);
        entries.erase(entries.begin());  // Main stays
        if (entries.empty()) return;
        const ProjectFile& e =
            live_.File(entries[static_cast<std::size_t>(Pick(static_cast<int>(entries.size())))]);
        const auto& pool = e.Kind == FileKind::Tile       ? kTileNames
                           : e.Kind == FileKind::Sprite   ? kSpriteNames
                           : e.Kind == FileKind::Map      ? kMapNames
                           : e.Kind == FileKind::TiBitmap ? kBitmapNames
                                                          : kModuleNames;
        const std::string oldName = e.Name;
        const std::string newName = Any(pool) + (Pick(2) == 0 ? "" : "X");
        if (CheckRename(live_, oldName, newName).Ok()) RenameMember(live_, oldName, newName);
    }

    void Remove() {
        std::vector<int> entries = Entries(FileKind::None);
        entries.erase(entries.begin());
        if (entries.empty()) return;
        RemoveMember(live_,
                     entries[static_cast<std::size_t>(Pick(static_cast<int>(entries.size())))]);
    }

    // The references as this test sees them, against what the project reports.
    void CheckReferencesAgree() {
        std::size_t expected = 0;
        for (const int n : Entries(FileKind::Sprite)) {
            for (const SpriteFrame& f : live_.File(n).Sprite.frames) {
                if (f.action == 0) break;
                if (f.tileName.Trimmed() == "???") continue;
                // Frames only ever name tiles that exist: removals take them out, renames follow.
                const int tile = live_.FindByName(f.tileName.Trimmed());
                ASSERT_NE(tile, 0) << live_.File(n).Name << " shows " << f.tileName.Trimmed();
                EXPECT_EQ(live_.File(tile).Kind, FileKind::Tile);
                EXPECT_EQ(f.tileNumber, tile) << "the cached number is stale";
            }
        }
        for (const int n : Entries(FileKind::Map)) {
            const auto d = library::ReadMapDescription(live_, live_.File(n).Text);
            for (const auto& p : d.placements) {
                const int s = live_.FindByName(p.spriteName);
                bool resolves = s != 0 && live_.File(s).Kind == FileKind::Sprite;
                if (resolves) {
                    const SpriteData& sprite = live_.File(s).Sprite;
                    resolves = false;
                    for (int a = 0; a < sprite.actionCount; ++a)
                        resolves |= sprite.actionNames[static_cast<std::size_t>(a)].Trimmed() ==
                                    p.actionName;
                }
                expected += resolves ? 0 : 1;
            }
        }
        for (int n = 1; n <= MaxFiles; ++n) {
            const ProjectFile& e = live_.File(n);
            if (e.IsFree() ||
                (e.Kind != FileKind::AutomationInit && e.Kind != FileKind::AutomationRender))
                continue;
            ASSERT_GE(e.Link, 1);
            EXPECT_EQ(live_.File(e.Link).Kind, FileKind::Map) << e.Name << " lost its map";
        }
        EXPECT_EQ(CheckReferences(live_).size(), expected);
    }

    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir_.Path()))
            files[e.path().filename().string()] = ReadBytes(e.path().string());
        return files;
    }

    static std::string Messages(const ScriptedUserInterface& ui) {
        std::string text;
        for (const auto& m : ui.messages) text += m.text + "\n";
        return text;
    }

    std::mt19937 rng_;
    TempDir dir_{"qor-model"};
    Project live_;
    int checks_ = 0;
    int builtOk_ = 0;
    int placed_ = 0;
};

TEST(ProjectModel, RandomOperationsKeepReferencesFilesAndBuildsInStep) {
    int checks = 0, builtOk = 0, placed = 0;
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Model model(seed);
        for (int step = 0; step < 60 && !HasFatalFailure(); ++step) model.Step();
        model.SaveReopenBuild();
        checks += model.checks();
        builtOk += model.builtOk();
        placed += model.placed();
    }
    // The sequences did reach the states they are meant to check.
    EXPECT_GT(checks, 40);
    EXPECT_GT(builtOk, 10);
    EXPECT_GT(placed, 10);
}

}  // namespace
}  // namespace qor
