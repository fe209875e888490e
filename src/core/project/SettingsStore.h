// The per-user settings store (section, key, text value) and the typed values kept in it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace qor {

// The studio backs this with QSettings("QOR", "QOR Studio"); tests use MemorySettingsStore.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> Get(const std::string& section,
                                           const std::string& key) const = 0;
    virtual void Set(const std::string& section, const std::string& key,
                     const std::string& value) = 0;
};

class MemorySettingsStore : public SettingsStore {
public:
    std::optional<std::string> Get(const std::string& section,
                                   const std::string& key) const override;
    void Set(const std::string& section, const std::string& key, const std::string& value) override;
    const std::map<std::pair<std::string, std::string>, std::string>& Values() const {
        return values_;
    }

private:
    std::map<std::pair<std::string, std::string>, std::string> values_;
};

// Section "Options".
struct StoredOptions {
    int DefaultTileSize = 0;  // 0, 8, 16 or 32
    bool ShowSplashWindow = false;
    bool ShowTipOfDay = false;
    bool AskRemovingFiles = true;
    std::string ProjectsFolder;  // empty = DefaultProjectsFolder()
};
StoredOptions LoadOptions(const SettingsStore& store);
void StoreOptions(SettingsStore& store, const StoredOptions& options);

// Section "Settings": the main window's placement in twips.
struct MainPlacement {
    double Left = 1000;
    double Top = 1000;
    double Width = 6500;
    double Height = 6500;
};
MainPlacement LoadMainPlacement(const SettingsStore& store);
void StoreMainPlacement(SettingsStore& store, const MainPlacement& placement);
// "ModuleEditorW" / "ModuleEditorH": size of the last closed module window, written only.
void StoreModuleEditorSize(SettingsStore& store, int width, int height);

// "<home>/QOR Projects", from $HOME (or the current folder when it is not set).
std::string DefaultProjectsFolder();
// The projects folder of the options, or the default.
std::string ProjectsFolder(const StoredOptions& options);

}  // namespace qor
