// The loop wizard: a module with a map display loop and the two automation entries it calls.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/project/Project.h"
#include "core/project/UserInterface.h"

namespace qor::wizards {

// Captions of the key boxes, in index order; the generated If blocks follow this order.
inline constexpr std::array<std::string_view, 14> LoopKeyNames = {
    "KEY89_LEFT",    "KEY89_RIGHT", "KEY89_UP",      "KEY89_DOWN",  "KEY89_2ND",
    "KEY89_DIAMOND", "KEY89_SHIFT", "KEY92_LEFT",    "KEY92_RIGHT", "KEY92_UP",
    "KEY92_DOWN",    "KEY92_2ND",   "KEY92_DIAMOND", "KEY92_SHIFT"};

// Items of the loop condition list, in order.
enum class LoopUntil { Esc89 = 0, Esc92 = 1, Always = 2, None = -1 };
inline constexpr std::array<std::string_view, 3> LoopUntilItems = {
    "Until user press ESC key (89)", "Until user press ESC key (92+)", "Always"};

inline constexpr const char* NoMapQuestion =
    "There is not any map in your project. Do you want to add now?";
inline constexpr const char* AlwaysWarning =
    "Always looping will make the user unable to quit your program. You have to change the loop "
    "condition manually";
inline constexpr const char* AlwaysWarningTitle = "Warning!";
inline constexpr const char* MissingSpriteMessage = "No such as sprite in project:";
inline constexpr const char* TooManyFilesMessage = "There are too many files in project";

struct LoopWizardSettings {
    std::string mapName;
    std::string moduleName = "MapDisplay";
    std::string initMacro = "ScreenInit";
    std::string displayMacro = "ScreenRender";
    LoopUntil until = LoopUntil::Esc89;
    std::array<bool, LoopKeyNames.size()> keys{};
};

// The module text, every line ended by CR LF.
std::string LoopModuleText(const LoopWizardSettings& settings);
// The row the caret goes to in the new module's editor: the "TO DO" gameplay comment.
int LoopCaretRow(const LoopWizardSettings& settings);

// Ticks the four arrow boxes of one model (KEY89_* when ti89, else KEY92_*).
void SelectArrows(LoopWizardSettings& settings, bool ti89);

// Names of the Map entries in file-table order.
std::vector<std::string> MapNames(const Project& project);

// The placements of a map, for the "Main Sprite" lists. A placement naming a sprite that is not in
// the project ends the list there; missingSprite then holds the message to show.
struct MapPlacements {
    std::vector<std::string> names;
    std::string missingSprite;
};
MapPlacements ReadPlacements(const Project& project, std::string_view mapName);

// Empty when the three names can be used, else the message that refuses them. Names must be
// QOR-Basic names (no blanks), distinct, and not taken by an entry of the project.
std::string CheckLoopNames(const Project& project, const LoopWizardSettings& settings);

struct LoopWizardOutcome {
    bool done = false;         // false: nothing was created, or only what the message says
    bool closeWindow = false;  // the dialog closes (Generate went past its checks)
    int initEntry = 0;
    int renderEntry = 0;
    int moduleEntry = 0;
    int caretRow = 0;
};

// Generate: checks the names (messages through ui), then adds the two automation entries and the
// module entry (Name, Kind, Text) to the project.
LoopWizardOutcome GenerateLoopModule(Project& project, UserInterface& ui,
                                     const LoopWizardSettings& settings);

}  // namespace qor::wizards
