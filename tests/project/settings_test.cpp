// The per-user settings store: keys, defaults when missing, values written back.
#include <gtest/gtest.h>

#include "core/project/SettingsStore.h"

namespace qor {
namespace {

// An empty store yields the placement defaults 1000, 1000, 6500 and 6500, a tile size of 0, and a
// projects folder taken from DefaultProjectsFolder because none is stored.
TEST(Settings, MissingStoreGivesTheDefaults) {
    MemorySettingsStore store;
    const MainPlacement p = LoadMainPlacement(store);
    EXPECT_EQ(p.Left, 1000);
    EXPECT_EQ(p.Top, 1000);
    EXPECT_EQ(p.Width, 6500);
    EXPECT_EQ(p.Height, 6500);
    const StoredOptions o = LoadOptions(store);
    EXPECT_EQ(o.DefaultTileSize, 0);
    EXPECT_FALSE(o.ShowSplashWindow);
    EXPECT_FALSE(o.ShowTipOfDay);
    EXPECT_TRUE(o.AskRemovingFiles);
    EXPECT_EQ(ProjectsFolder(o), DefaultProjectsFolder());
    EXPECT_NE(DefaultProjectsFolder().find("QOR Projects"), std::string::npos);
}

// Values() is compared as a whole map, so storing writes exactly these eleven keys in two
// sections: ShowTipOfDay, never set, is still written as False, booleans are spelled True and
// False, and numbers keep only the digits they need (120.5, 300).
TEST(Settings, StoredValuesUseTheKeysAndReadBack) {
    MemorySettingsStore store;
    StoredOptions o;
    o.DefaultTileSize = 16;
    o.ShowSplashWindow = true;
    o.AskRemovingFiles = false;
    o.ProjectsFolder = "/data/qor";
    StoreOptions(store, o);
    // Aggregate order is Left, Top, Width, Height; the fractional height must survive the round
    // trip read back at the end.
    StoreMainPlacement(store, MainPlacement{120.5, 300, 9000, 7000.25});
    StoreModuleEditorSize(store, 5000, 4000);

    const std::map<std::pair<std::string, std::string>, std::string> expected = {
        {{"Options", "DefaultTileSize"}, "16"},
        {{"Options", "ShowSplashWindow"}, "True"},
        {{"Options", "ShowTipOfDay"}, "False"},
        {{"Options", "AskRemovingFiles"}, "False"},
        {{"Options", "ProjectsFolder"}, "/data/qor"},
        {{"Settings", "MainLeft"}, "120.5"},
        {{"Settings", "MainTop"}, "300"},
        {{"Settings", "MainWidth"}, "9000"},
        {{"Settings", "MainHeight"}, "7000.25"},
        {{"Settings", "ModuleEditorW"}, "5000"},
        {{"Settings", "ModuleEditorH"}, "4000"},
    };
    EXPECT_EQ(store.Values(), expected);

    const StoredOptions back = LoadOptions(store);
    EXPECT_EQ(back.DefaultTileSize, 16);
    EXPECT_TRUE(back.ShowSplashWindow);
    EXPECT_FALSE(back.ShowTipOfDay);
    EXPECT_FALSE(back.AskRemovingFiles);
    EXPECT_EQ(ProjectsFolder(back), "/data/qor");
    EXPECT_EQ(LoadMainPlacement(store).Height, 7000.25);
}

// Each case stores one Options key: a tile size is kept only when the loader accepts it (32),
// otherwise it becomes 0; AskRemovingFiles turns false for false or 0, while -1 and unreadable
// text both leave it true.
TEST(Settings, OddStoredValues) {
    struct Case {
        const char* key;
        const char* value;
        int tileSize;
        bool askRemoving;
    } cases[] = {
        {"DefaultTileSize", "12", 0, true},  // not a tile size: automatic
        {"DefaultTileSize", "32", 32, true},
        {"DefaultTileSize", "abc", 0, true},
        {"AskRemovingFiles", "false", 0, false},
        {"AskRemovingFiles", "0", 0, false},
        {"AskRemovingFiles", "-1", 0, true},
        {"AskRemovingFiles", "maybe", 0, true},  // unreadable: the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // A fresh store per case keeps the other key at its default, so each row's untouched
        // column checks that default.
        MemorySettingsStore store;
        store.Set("Options", c.key, c.value);
        const StoredOptions o = LoadOptions(store);
        EXPECT_EQ(o.DefaultTileSize, c.tileSize);
        EXPECT_EQ(o.AskRemovingFiles, c.askRemoving);
    }
    MemorySettingsStore store;
    // An unreadable number in the placement falls back to that field's default too.
    store.Set("Settings", "MainWidth", "wide");
    EXPECT_EQ(LoadMainPlacement(store).Width, 6500);
}

}  // namespace
}  // namespace qor
