// The high-score wizard's module text and its checks.
#include "core/wizards/HiScoreWizard.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/wizards/WizardNames.h"

namespace qor::wizards {

namespace {

// Builds the text line by line; G lines are written only with the grey display.
class Lines {
public:
    explicit Lines(bool gray) : gray_(gray) {}
    void operator()(const std::string& line) { text_ += line + "\r\n"; }
    void G(const std::string& line) {
        if (gray_) (*this)(line);
    }
    bool gray() const { return gray_; }
    std::string text_;

private:
    bool gray_;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A message that stays until ENTER: keys pressed or held during the game may still wait in the
// calculator's key buffer, and any key would skip the message at once.
void EndScreenText(Lines& l, const std::string& message) {
    const std::string text = "\t\tLocate 1, 1, " + Quoted(message) + ", 4";
    if (l.gray()) {
        l("\t\tDarkPlane");
        l(text);
        l("\t\tLightPlane");
    }
    l(text);
    l("\t\tDo");
    l("\t\tLoop While GetKey() <> 13");
}

void AddNewScoreText(Lines& l, const HiScoreSettings& s, const std::string& n1) {
    const std::string& A = s.names;
    const std::string& S = s.scores;
    // The parameter takes the type of the table: the compiler refuses to compare a Long with an
    // Integer, so an Integer table with a Long parameter would not build.
    l(std::string("Procedure AddNewScore(Score as ") +
      (s.type == ScoreType::Integer ? "Integer)" : "Long)"));
    // The game's last screen goes entirely (both planes with the grey display) and the text is
    // written in both planes, so it shows black on white.
    l(s.gray ? "\tClearAll" : "\tClear");
    l("\tFont 0");
    l("\tIf Score =< " + S + "[" + n1 + "] Then");
    EndScreenText(l, s.notEntered);
    l("\t\tReturn");
    l("\tElse");
    EndScreenText(l, s.congrats);
    l("\tEndIf");
    l("");
    l("\tLocal Name as String");
    l("\tLocal i as Integer");
    l("\tLocal k as Integer");
    l("\tName = EnterString(" + Quoted(s.ask) + ")");
    l("\ti = " + n1);
    l("\tDo While Score > " + S + "[i] And i>=0");
    l("\t\ti = i - 1");
    l("\tLoop");
    l("\tFor k = " + n1 + " To i + 2 Step -1");
    l("\t\t" + A + "[k]=" + A + "[k-1]");
    l("\t\t" + S + "[k]=" + S + "[k-1]");
    l("\tNext");
    l("");
    l("\t" + A + "[i+1] = Name");
    l("\t" + S + "[i+1] = Score");
    l("\tDisplayHIScores");
    l("\tReturn");
    l("");
    l("");
}

// The table shows at most five rows, and never more rows than the arrays hold.
void DisplayText(Lines& l, const HiScoreSettings& s, int n) {
    const std::string& A = s.names;
    const std::string& S = s.scores;
    l("Procedure DisplayHIScores:");
    l(s.gray ? "\tClearAll" : "\tClear");
    l("\tLocal i as Integer");
    l("\tLocal j as Integer");
    l.G("\tDarkPlane");
    l.G("\tLocate 35, 2, " + Quoted(s.title) + ", 4");
    l.G("\tLightPlane");
    l("\tLocate 35, 2, " + Quoted(s.title) + ", 4");
    l("\tFont 0");
    l("\tFor i=0 To " + std::to_string(std::min(n, 5) - 1));
    l.G("\t\tIf i / 2 * 2 = i Then");
    l.G("\t\t\tLightPlane");
    l.G("\t\tElse");
    l.G("\t\t\tDarkPlane");
    l.G("\t\tEndIf");
    l.G("\t\tFor j = 15 + i * 8 To 21 + i * 8");
    l.G("\t\t\tLine 0,j,239,j,4");
    l.G("\t\tNext");
    l("\t\tIf " + S + "[i]>0 Then");
    l.G("\t\t\tIf i / 2 * 2 = i Then");
    l.G("\t\t\t\tDarkPlane");
    l.G("\t\t\tElse");
    l.G("\t\t\t\tLightPlane");
    l.G("\t\t\tEndIf");
    l("\t\t\tLocate 2,16+i*8," + A + "[i],1");
    l("\t\t\tLocate 100,16+i*8," + S + "[i],1");
    l("\t\tEndIf");
    l("\tNext");
    l("\tWaitKey");
    l("");
}

// Key codes above 255 (arrows, function keys) are not characters, so they are never appended.
void EnterStringText(Lines& l, const HiScoreSettings& s) {
    const std::string blanks22 = Quoted(std::string(22, ' '));
    l("Function EnterString(Request as String) as String");
    l("\tLocal Key as Integer");
    l("\tLocal retStr as String");
    l("\tLocal i as Integer");
    l("");
    l(s.gray ? "\tClearall" : "\tClear");
    l("\tFont 1");
    l.G("\tDarkPlane");
    l("\tLine 0,28,239,28,4");
    l("\tLine 0,39,239,39,4");
    l.G("\tLightPlane");
    l.G("");
    l.G("\tFor i = 28 To 39");
    l.G("\t\tLine 0,i,239,i,4");
    l.G("\tNext");
    l.G("\tDarkPlane");
    l.G("\tLocate 10, 30, Request, 1");
    l.G("\tLightPlane");
    l("\tLocate 10, 30, Request, 1");
    l("\tretstr = \" \"");
    l("\tDo");
    l.G("\t\tDarkPlane");
    l.G("\t\tLocate 30, 50, " + blanks22 + ", 4");
    l.G("\t\tLocate 30, 50, retstr, 4");
    l.G("\t\tLightPlane");
    l("\t\tLocate 30, 50, " + blanks22 + ", 4");
    l("\t\tLocate 30, 50, retstr, 4");
    l("\t\tKey = GetKey()");
    l("\t\tIf Key <> 264 And Key <> 13 And Key <> 257 And Key <> 263 And Key < 256 Then");
    l("\t\t\tretstr = retstr & Chr(Key)");
    l("\t\tEndIf");
    l("\t\tIf Key = 257 And Len(retstr) > 1 Then");
    l("\t\t\tretstr = Left(retstr, Len(retstr) - 1)");
    l("\t\tElseIf Key = 263 Then");
    l("\t\tretstr = \" \"");
    l("\t\tEndIf");
    // ENTER or ESC ends the input once a name was typed: a name is never empty.
    l("\tLoop While Len(retstr) < 2 Or (Key <> 264 And Key <> 13)");
    l("\tReturn Right(retStr,Len(retstr)-1)");
}

}  // namespace

int HiScoreItemCount(const std::string& items) {
    const size_t first = items.find_first_not_of(" \t");
    if (first == std::string::npos) return 0;
    const size_t last = items.find_last_not_of(" \t");
    const std::string digits = items.substr(first, last - first + 1);
    if (digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int n = std::stoi(digits);
    return n >= 1 && n <= 32767 ? n : 0;
}

std::string HiScoreModuleText(const HiScoreSettings& s, int n) {
    Lines l(s.gray);
    const std::string N = std::to_string(n);
    const std::string n1 = std::to_string(n - 1);
    l("");
    l("");
    l("Public " + s.names + "[" + N + "] as String");
    l("Public " + s.scores + "[" + N +
      (s.type == ScoreType::Integer ? "] as Integer" : "] as Long"));
    l("");
    AddNewScoreText(l, s, n1);
    DisplayText(l, s, n);
    EnterStringText(l, s);
    return l.text_;
}

HiScoreResult CreateHiScoreModule(Project& project, UserInterface& ui, const HiScoreSettings& s) {
    HiScoreResult r;
    if (SameName(s.names, s.scores)) {
        ui.MsgBox(SameArrayNamesMessage, MessageIcon::Error, "QOR");
        return r;
    }
    const int n = HiScoreItemCount(s.items);
    if (n == 0) {
        ui.MsgBox(BadItemCountMessage, MessageIcon::Error, "QOR");
        return r;
    }
    const std::string text = HiScoreModuleText(s, n);
    r.outcome = HiScoreOutcome::Stopped;
    if (project.FindByName(HiScoreModuleName) != 0) {
        ui.MsgBox(HiScoreExistsMessage, MessageIcon::Error, "QOR");
        return r;
    }
    // The two tables become module-level variables: they get the check every declared name gets,
    // also against the routines and locals of the module they go into.
    Lines routines(s.gray);
    AddNewScoreText(routines, s, std::to_string(n - 1));
    DisplayText(routines, s, n);
    EnterStringText(routines, s);
    const std::pair<const std::string*, const char*> tables[] = {{&s.names, "table of names"},
                                                                 {&s.scores, "table of scores"}};
    for (const auto& [name, what] : tables) {
        std::string refused = CheckNewName(project, *name, what, routines.text_);
        if (refused.empty() && SameName(*name, HiScoreModuleName))
            refused =
                std::string(HiScoreModuleName) + " names the new module: it can't name the " + what;
        if (!refused.empty()) {
            ui.MsgBox(refused, MessageIcon::Error, "QOR");
            r.outcome = HiScoreOutcome::Refused;
            return r;
        }
    }
    const Result<int> k = project.AddEntry(FileKind::Module, HiScoreModuleName);
    if (!k) {
        ui.MsgBox(k.Message(), MessageIcon::Error, "QOR");
        return r;
    }
    project.File(*k).Text = text;
    r.outcome = HiScoreOutcome::Created;
    r.moduleEntry = *k;
    return r;
}

}  // namespace qor::wizards
