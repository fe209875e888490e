// The high-score wizard: the HIScore module with its score table, name entry and table display.
#pragma once

#include <string>

#include "core/project/Project.h"
#include "core/project/UserInterface.h"

namespace qor::wizards {

inline constexpr const char* HiScoreModuleName = "HIScore";
inline constexpr const char* SameArrayNamesMessage = "Variable names are the same!!";
inline constexpr const char* HiScoreExistsMessage = "There is already a module named HIScore";
inline constexpr const char* BadItemCountMessage =
    "The number of high-score items must be a whole number from 1 to 32767";
inline constexpr const char* HiScoreCreatedMessage =
    "A new HIScore module was successfull created and added to your project.\r\n\r\n"
    "AddNewScore(Score) procedure will be called to insert a new score in the high-score table.\r\n"
    "DisplayHIScores procedure will be called to display high-score table";

enum class ScoreType { Integer, Long };

struct HiScoreSettings {
    std::string items = "5";
    bool gray = true;
    std::string notEntered = "You didn't entered in the high-score table";
    std::string congrats = "Congratulations!!";
    std::string ask = "Please enter your name";
    std::string title = "HI-SCORE TABLE";
    ScoreType type = ScoreType::Long;
    std::string names = "HIScoreName";
    std::string scores = "HIScoreVal";
};

// The number of entries the items text gives, or 0 when it is not a whole number from 1 to 32767.
int HiScoreItemCount(const std::string& items);

// The module text for n entries, every line ended by CR LF.
std::string HiScoreModuleText(const HiScoreSettings& settings, int n);

enum class HiScoreOutcome {
    Refused,  // a message was shown; the dialog stays open
    Stopped,  // a message was shown; the dialog closes, nothing was added
    Created,
};

struct HiScoreResult {
    HiScoreOutcome outcome = HiScoreOutcome::Refused;
    int moduleEntry = 0;
};

// Create: checks the settings (messages through ui) and adds the HIScore module entry (Name, Kind,
// Text). The success message is left to the caller, which shows it after its own refresh.
HiScoreResult CreateHiScoreModule(Project& project, UserInterface& ui,
                                  const HiScoreSettings& settings);

}  // namespace qor::wizards
