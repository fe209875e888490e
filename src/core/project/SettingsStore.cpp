// Keys and defaults of the per-user settings store.
#include "core/project/SettingsStore.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "core/Text.h"

namespace qor {

namespace {

// Section names: the main window's placement keys go under kSettings, the option keys under
// kOptions.
constexpr const char* kSettings = "Settings";
constexpr const char* kOptions = "Options";

// A stored number, or fallback when the key is missing or holds no number.
double Number(const SettingsStore& store, const char* section, const char* key, double fallback) {
    const auto text = store.Get(section, key);
    if (!text) return fallback;
    const char* begin = text->c_str();
    char* end = nullptr;
    // strtod reads the longest leading number, so "12px" gives 12, while "" or "abc" leave end at
    // begin and give the fallback.
    const double value = std::strtod(begin, &end);
    return end == begin ? fallback : value;
}

// An options flag is "True" or "False" in any letter case, or else a number where any nonzero
// value is true: "-1" gives true and "0" false; a missing key or text with no leading number gives
// fallback.
bool Flag(const SettingsStore& store, const char* key, bool fallback) {
    const auto text = store.Get(kOptions, key);
    if (!text) return fallback;
    if (EqualsIgnoreCase(*text, "True")) return true;
    if (EqualsIgnoreCase(*text, "False")) return false;
    const char* begin = text->c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    return end == begin ? fallback : value != 0;
}

std::string NumberText(double value) {
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back as the same double, so
    // 1000 becomes "1000".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::optional<std::string> MemorySettingsStore::Get(const std::string& section,
                                                    const std::string& key) const {
    // Keys are exact (section, key) pairs, so names that differ only in letter case are separate
    // entries.
    const auto it = values_.find({section, key});
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemorySettingsStore::Set(const std::string& section, const std::string& key,
                              const std::string& value) {
    values_[{section, key}] = value;
}

StoredOptions LoadOptions(const SettingsStore& store) {
    StoredOptions o;
    const double size = Number(store, kOptions, "DefaultTileSize", 0);
    // The size is kept only when it is exactly 8, 16 or 32: "16" gives 16, while "12", "16.5" or a
    // missing key give 0.
    o.DefaultTileSize = (size == 8 || size == 16 || size == 32) ? static_cast<int>(size) : 0;
    o.ShowSplashWindow = Flag(store, "ShowSplashWindow", false);
    o.ShowTipOfDay = Flag(store, "ShowTipOfDay", false);
    o.AskRemovingFiles = Flag(store, "AskRemovingFiles", true);
    // A missing folder stays empty, and ProjectsFolder turns that into DefaultProjectsFolder().
    o.ProjectsFolder = store.Get(kOptions, "ProjectsFolder").value_or("");
    return o;
}

void StoreOptions(SettingsStore& store, const StoredOptions& o) {
    store.Set(kOptions, "DefaultTileSize", std::to_string(o.DefaultTileSize));
    store.Set(kOptions, "ShowSplashWindow", o.ShowSplashWindow ? "True" : "False");
    store.Set(kOptions, "ShowTipOfDay", o.ShowTipOfDay ? "True" : "False");
    store.Set(kOptions, "AskRemovingFiles", o.AskRemovingFiles ? "True" : "False");
    // An empty folder writes nothing, so whatever the key held before stays in the store.
    if (!o.ProjectsFolder.empty()) store.Set(kOptions, "ProjectsFolder", o.ProjectsFolder);
}

MainPlacement LoadMainPlacement(const SettingsStore& store) {
    MainPlacement p;
    // Each value falls back to its struct default on its own, so one unreadable key does not reset
    // the others.
    p.Left = Number(store, kSettings, "MainLeft", p.Left);
    p.Top = Number(store, kSettings, "MainTop", p.Top);
    p.Width = Number(store, kSettings, "MainWidth", p.Width);
    p.Height = Number(store, kSettings, "MainHeight", p.Height);
    return p;
}

void StoreMainPlacement(SettingsStore& store, const MainPlacement& p) {
    store.Set(kSettings, "MainLeft", NumberText(p.Left));
    store.Set(kSettings, "MainTop", NumberText(p.Top));
    store.Set(kSettings, "MainWidth", NumberText(p.Width));
    store.Set(kSettings, "MainHeight", NumberText(p.Height));
}

void StoreModuleEditorSize(SettingsStore& store, int width, int height) {
    store.Set(kSettings, "ModuleEditorW", std::to_string(width));
    store.Set(kSettings, "ModuleEditorH", std::to_string(height));
}

std::string DefaultProjectsFolder() {
    const char* home = std::getenv("HOME");
#ifdef _WIN32
    // USERPROFILE is tried only when HOME is not set at all; an empty HOME is not replaced.
    if (!home) home = std::getenv("USERPROFILE");
#endif
    // An unset or empty home leaves a path relative to the current folder.
    const std::string base = (home && *home) ? home : ".";
    return base + "/QOR Projects";
}

std::string ProjectsFolder(const StoredOptions& options) {
    return options.ProjectsFolder.empty() ? DefaultProjectsFolder() : options.ProjectsFolder;
}

}  // namespace qor
