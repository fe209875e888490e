// The loop wizard's module text, its name checks and the entries it adds to the project.
#include "core/wizards/LoopWizard.h"

#include <algorithm>
#include <cctype>

#include "core/library/MapDescription.h"
#include "core/wizards/WizardNames.h"

namespace qor::wizards {

namespace {

constexpr const char* kEol = "\r\n";

// Counts the ticked key boxes; LoopModuleText and LoopCaretRow both use it to size the keyboard
// block.
int TickedKeys(const LoopWizardSettings& s) {
    return static_cast<int>(std::count(s.keys.begin(), s.keys.end(), true));
}

// Scans every entry 1..MaxFiles and returns the first Map entry whose name equals name exactly, or
// 0 when none does.
int FindMap(const Project& project, std::string_view name) {
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& e = project.File(n);
        if (e.Kind == FileKind::Map && e.Name == name) return n;
    }
    return 0;
}

}  // namespace

// Every line written before the "TO DO" gameplay comment is counted by LoopCaretRow, so adding or
// removing one here must be matched there.
std::string LoopModuleText(const LoopWizardSettings& s) {
    std::string t;
    auto line = [&t](const std::string& text) { t += text + kEol; };
    line("");
    line("");
    line("Procedure " + s.moduleName);
    line("");
    line("\t" + s.initMacro + "\t'This internal macro initializes the display");
    line("");
    line("\tDo");
    line("\t\t" + s.displayMacro + "\t'This internal macro displays sprites");
    line("");
    // The keyboard block is one comment line, three lines per ticked key and two blanks, so it
    // adds 3k+3 lines for k ticked keys; with no key ticked it is left out entirely.
    if (TickedKeys(s) > 0) {
        line("\t\t'Keyboard reading...");
        for (size_t k = 0; k < LoopKeyNames.size(); ++k) {
            if (!s.keys[k]) continue;
            line("\t\tIf " + std::string(LoopKeyNames[k]) + " Then");
            line("\t\t\t");
            line("\t\tEndIf");
        }
        line("");
        line("");
    }
    line("\t\t'TO DO: Place your gameplay code here");
    line("\t\t");
    line("");
    line("");
    line("");
    switch (s.until) {
        case LoopUntil::Esc89:
            line("\tLoop While Not(KEY89_ESC)");
            break;
        case LoopUntil::Esc92:
            line("\tLoop While Not(KEY92_ESC)");
            break;
        case LoopUntil::Always:
            line(
                "\t'TO DO: Change the following condition to allow the user to quit your program!");
            line("\tLoop While 1=1");
            break;
        case LoopUntil::None:
            break;
    }
    return t;
}

// Ten fixed rows plus the keyboard block: two ticked keys give 3*2+3+10 = 19, none gives 10.
int LoopCaretRow(const LoopWizardSettings& s) {
    const int ticked = TickedKeys(s);
    return (ticked > 0 ? 3 * ticked + 3 : 0) + 10;
}

// Indices 0..3 are the KEY89 arrows and 7..10 the KEY92 arrows in LoopKeyNames; boxes are only
// ticked here, never cleared.
void SelectArrows(LoopWizardSettings& s, bool ti89) {
    const size_t first = ti89 ? 0 : 7;
    for (size_t k = first; k < first + 4; ++k) s.keys[k] = true;
}

// Free entries are skipped, so the list holds only Map entries in use.
std::vector<std::string> MapNames(const Project& project) {
    std::vector<std::string> names;
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& e = project.File(n);
        if (e.Kind == FileKind::Map && !e.IsFree()) names.push_back(e.Name);
    }
    return names;
}

// An unknown map gives an empty result; names gathered before a placement with no sprite entry are
// kept.
MapPlacements ReadPlacements(const Project& project, std::string_view mapName) {
    MapPlacements out;
    const int map = FindMap(project, mapName);
    if (map == 0) return out;
    const library::MapDescription d = library::ReadMapDescription(project, project.File(map).Text);
    for (const library::SpritePlacement& p : d.placements) {
        if (p.spriteEntry == 0) {
            out.missingSprite = MissingSpriteMessage + p.spriteName;
            break;
        }
        out.names.push_back(p.name);
    }
    return out;
}

// Each name is first checked against the project in the order module, initialisation macro,
// display macro, then the pairs are compared; the first refusal found is returned.
std::string CheckLoopNames(const Project& project, const LoopWizardSettings& s) {
    const std::pair<const char*, const std::string*> names[] = {
        {"module", &s.moduleName},
        {"initialisation macro", &s.initMacro},
        {"display macro", &s.displayMacro}};
    for (const auto& [what, name] : names) {
        if (std::string m = CheckNewName(project, *name, what); !m.empty()) return m;
    }
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = i + 1; j < 3; ++j)
            if (SameName(*names[i].second, *names[j].second))
                return std::string("The ") + names[i].first + " and the " + names[j].first +
                       " can't have the same name";
    return {};
}

// When the map can't be found nothing is created and no message is shown.
LoopWizardOutcome GenerateLoopModule(Project& project, UserInterface& ui,
                                     const LoopWizardSettings& s) {
    LoopWizardOutcome out;
    const int map = FindMap(project, s.mapName);
    if (map == 0) return out;
    if (const std::string refused = CheckLoopNames(project, s); !refused.empty()) {
        ui.MsgBox(refused, MessageIcon::Error, "Loop Wizard");
        return out;
    }
    // A failed AddEntry shows its message and yields 0, which stops the sequence; the automation
    // entries are linked to the map's entry number, the module is not.
    auto take = [&](const std::string& name, FileKind kind) {
        const Result<int> n = project.AddEntry(kind, name);
        if (!n) {
            ui.MsgBox(n.Message(), MessageIcon::Error, "QOR");
            return 0;
        }
        if (kind != FileKind::Module) project.File(*n).Link = static_cast<int16_t>(map);
        return *n;
    };
    if ((out.initEntry = take(s.initMacro, FileKind::AutomationInit)) == 0) return out;
    if ((out.renderEntry = take(s.displayMacro, FileKind::AutomationRender)) == 0) return out;
    // From here the dialog closes even if the module entry then fails, since both automation
    // entries already exist.
    out.closeWindow = true;
    if ((out.moduleEntry = take(s.moduleName, FileKind::Module)) == 0) return out;
    project.File(out.moduleEntry).Text = LoopModuleText(s);
    out.caretRow = LoopCaretRow(s);
    out.done = true;
    return out;
}

}  // namespace qor::wizards
