// qor wizard: the loop and high-score wizards for scripts and terminals; they add their entries
// and module to a project and save it.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/ProjectLoad.h"
#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"
#include "core/wizards/HiScoreWizard.h"
#include "core/wizards/LoopWizard.h"

namespace qor::cli {
namespace {

// Runs the two project wizards from the command line. Wizard checks which wizard is named,
// ReadArgs splits the words after it into bare flags and option pairs, and the project named by
// the first of those words is loaded. Loop and HiScore fill their settings from the pairs and let
// the wizard work through a ScriptedUserInterface whose messages are printed to stderr. Save runs
// only for the outcomes each wizard checks. Exit status 0 means saved, 1 a refusal or a failed
// save, and 2 bad usage or a project that did not load.
constexpr const char* kUsage =
    "wizard loop PROJECT.qpr [--map NAME] [--module NAME] [--init NAME] [--render NAME] "
    "[--keys KEY89_LEFT,...] [--until esc89|esc92|always]\n"
    "  qor wizard hiscore PROJECT.qpr [--items N] [--no-gray] [--type Integer|Long] [--names NAME] "
    "[--scores NAME] [--title TEXT] [--congrats TEXT] [--not-entered TEXT] [--ask TEXT]";

// kRefused covers both a wizard that declined and a save that failed; kBadUsage also covers a
// project that could not be loaded.
enum Exit { kDone = 0, kRefused = 1, kBadUsage = 2 };

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "qor wizard: %s\n", message.c_str());
    return status;
}

int BadUsage(const std::string& message) {
    // The first line of kUsage lacks the "qor " prefix that its second line carries, so it is
    // added here and both lines read as commands.
    return Fail(message + "\nusage: qor " + kUsage, kBadUsage);
}

void PrintMessages(const ScriptedUserInterface& ui) {
    for (const auto& m : ui.messages) std::fprintf(stderr, "%s\n", m.text.c_str());
}

// Saves the project in its folder; a new module is written as its Name + ".qor".
int Save(Project& project, int newModule) {
    ScriptedUserInterface ui;
    Workspace ws{ui};
    // A newModule of 0 means no new module and no path. Otherwise the path is the project folder
    // with the module's Name and ".qor" appended, joined with no separator added.
    if (newModule != 0)
        ui.savePaths.push_back(project.Settings.ProjectFolder() + project.File(newModule).Name +
                               ".qor");
    // The scripted messages are printed whether or not the save succeeded.
    const SaveOutcome saved = SaveProject(project, ws);
    PrintMessages(ui);
    return saved == SaveOutcome::Saved ? kDone : Fail("the project was not saved", kRefused);
}

// Reads "--name value" pairs and bare flags into a lookup; false on a missing value.
struct Args {
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> flags;
};
bool ReadArgs(const std::vector<std::string>& args, const std::vector<std::string>& flagNames,
              Args& out, std::string& error) {
    // Starts at 1 because args[0] is the project path, which Wizard reads on its own.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Flag names are matched first, so a listed flag never takes the following word:
        // "--no-gray --items 5" gives one flag and the pair (--items, 5).
        if (std::find(flagNames.begin(), flagNames.end(), a) != flagNames.end()) {
            out.flags.push_back(a);
        } else if (a.rfind("--", 0) == 0 && i + 1 < args.size()) {
            out.values.emplace_back(a, args[++i]);
        } else {
            // A "--" word at the very end lacks its value; a word without "--" is a stray
            // argument.
            error = a.rfind("--", 0) == 0 ? a + " needs a value" : "unexpected argument " + a;
            return false;
        }
    }
    return true;
}

bool ParseKeys(const std::string& list, wizards::LoopWizardSettings& s, std::string& error) {
    std::stringstream in(list);
    // Splits on commas; empty items, as in "A,,B" or a trailing comma, are skipped.
    for (std::string name; std::getline(in, name, ',');) {
        if (name.empty()) continue;
        const auto& keys = wizards::LoopKeyNames;
        const auto it = std::find(keys.begin(), keys.end(), name);
        if (it == keys.end()) return error = "unknown key " + name + " in --keys", false;
        // A key's position in LoopKeyNames is its index into s.keys. Naming a key twice sets the
        // same entry again.
        s.keys[static_cast<size_t>(it - keys.begin())] = true;
    }
    return true;
}

int Loop(Project& project, const Args& a) {
    wizards::LoopWizardSettings s;
    const std::vector<std::string> maps = wizards::MapNames(project);
    // The first map is the default, so --map may be left out. A project without maps is refused
    // before any option is checked.
    if (maps.empty()) return Fail("There is not any map in your project.", kRefused);
    s.mapName = maps.front();
    std::string error;
    // Options apply in order, so a repeated option keeps its last value. An --until value other
    // than the three names falls through to the unknown-option error.
    for (const auto& [name, value] : a.values) {
        if (name == "--map")
            s.mapName = value;
        else if (name == "--module")
            s.moduleName = value;
        else if (name == "--init")
            s.initMacro = value;
        else if (name == "--render")
            s.displayMacro = value;
        else if (name == "--keys") {
            if (!ParseKeys(value, s, error)) return BadUsage(error);
        } else if (name == "--until" && value == "esc89")
            s.until = wizards::LoopUntil::Esc89;
        else if (name == "--until" && value == "esc92")
            s.until = wizards::LoopUntil::Esc92;
        else if (name == "--until" && value == "always")
            s.until = wizards::LoopUntil::Always;
        else
            return BadUsage("unknown option " + name + " " + value);
    }
    // The map name is checked after all options, so an unknown --map exits with 1 rather than 2.
    if (std::find(maps.begin(), maps.end(), s.mapName) == maps.end())
        return Fail("there is no map named " + s.mapName + " in the project", kRefused);
    ScriptedUserInterface ui;
    // A missing sprite is only reported through the scripted message box, and generation still
    // goes ahead.
    if (const auto placements = wizards::ReadPlacements(project, s.mapName);
        !placements.missingSprite.empty())
        ui.MsgBox(placements.missingSprite, MessageIcon::Error, "QOR");
    if (s.until == wizards::LoopUntil::Always)
        ui.MsgBox(wizards::AlwaysWarning, MessageIcon::Warning, "Warning!");
    const wizards::LoopWizardOutcome out = wizards::GenerateLoopModule(project, ui, s);
    PrintMessages(ui);
    if (!out.closeWindow) return kRefused;  // refused before anything was added
    // With closeWindow set, the project is saved even when the wizard did not finish; in that case
    // the status is 1 whatever the save returns.
    const int saved = Save(project, out.moduleEntry);
    if (!out.done) return kRefused;
    if (saved == kDone)
        std::printf("%s: module %s, macros %s and %s\n", s.mapName.c_str(), s.moduleName.c_str(),
                    s.initMacro.c_str(), s.displayMacro.c_str());
    return saved;
}

int HiScore(Project& project, const Args& a) {
    wizards::HiScoreSettings s;
    // --no-gray is the only flag; its presence turns gray off, and repeating it changes nothing.
    for (const std::string& flag : a.flags)
        if (flag == "--no-gray") s.gray = false;
    for (const auto& [name, value] : a.values) {
        // The --items value is passed on as text and is not checked here.
        if (name == "--items")
            s.items = value;
        else if (name == "--type" && value == "Integer")
            s.type = wizards::ScoreType::Integer;
        else if (name == "--type" && value == "Long")
            s.type = wizards::ScoreType::Long;
        else if (name == "--names")
            s.names = value;
        else if (name == "--scores")
            s.scores = value;
        else if (name == "--title")
            s.title = value;
        else if (name == "--congrats")
            s.congrats = value;
        else if (name == "--not-entered")
            s.notEntered = value;
        else if (name == "--ask")
            s.ask = value;
        else
            return BadUsage("unknown option " + name + " " + value);
    }
    ScriptedUserInterface ui;
    const wizards::HiScoreResult r = wizards::CreateHiScoreModule(project, ui, s);
    PrintMessages(ui);
    // Any outcome other than Created returns 1 without saving.
    if (r.outcome != wizards::HiScoreOutcome::Created) return kRefused;
    const int saved = Save(project, r.moduleEntry);
    if (saved == kDone) std::printf("%s\n", wizards::HiScoreCreatedMessage);
    return saved;
}

int Wizard(const std::vector<std::string>& args) {
    // Needs the wizard's name and at least a project path, so "qor wizard loop" alone is a usage
    // error.
    if (args.size() < 2 || (args[0] != "loop" && args[0] != "hiscore"))
        return BadUsage("which wizard?");
    Args a;
    std::string error;
    // Dropping the wizard's name leaves the project path at rest[0], which ReadArgs skips.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (!ReadArgs(rest, {"--no-gray"}, a, error)) return BadUsage(error);
    const auto project = LoadProject(rest[0], error);
    if (!project) return Fail(error, kBadUsage);
    return args[0] == "loop" ? Loop(*project, a) : HiScore(*project, a);
}

// The registrar runs during static initialisation, before main, so the wizard command is in the
// registry when main looks it up.
const CommandRegistrar kRegister("wizard", kUsage, Wizard);

}  // namespace
}  // namespace qor::cli
