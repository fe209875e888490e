// The per-user settings store on QSettings, and the studio's own options beside the shared ones.
#pragma once

#include <string>

#include "core/project/SettingsStore.h"

namespace qor::studio {

constexpr int TwipsPerPixel = 15;

// QSettings("QOR", "QOR Studio"); a section is a group, every value is text.
class QtSettingsStore : public SettingsStore {
public:
    std::optional<std::string> Get(const std::string& section,
                                   const std::string& key) const override;
    void Set(const std::string& section, const std::string& key, const std::string& value) override;
};

struct StudioOptions : StoredOptions {
    // Program run instead of the built-in simulator, with the program file as its last argument.
    std::string EmulatorCommand;
    // The module editor indents a new line as the line before it.
    bool AutoIndent = true;
    // At start, with no file named on the command line: reopen LastProject instead of an empty one.
    bool OpenLastProject = false;
    std::string LastProject;  // the project file open when the studio last closed
};

StudioOptions LoadStudioOptions(const SettingsStore& store);
void StoreStudioOptions(SettingsStore& store, const StudioOptions& options);

}  // namespace qor::studio
