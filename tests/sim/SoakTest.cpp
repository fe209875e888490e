// Soak: correct programs run for many calculator minutes, idle in key waits while the grayscale
// and timer interrupts keep coming, and take hundreds of keys at random moments; none may crash
// and no key may be lost.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>

#include "core/build/BuildProject.h"
#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"
#include "core/wizards/HiScoreWizard.h"
#include "sim/Calculator.h"
#include "sim/Input.h"
#include "support/Output.h"

namespace qor::sim::test {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

struct Outcome {
    RunState state = RunState::Empty;
    std::string fault;
    std::vector<std::string> trace;
    double seconds = 0;
    size_t keysLeft = 0;
};

// Builds the project for the TI-89 and runs it with the key script until it ends, crashes, waits
// with no key left, or `limit` calculator seconds have passed.
Outcome RunProject(Project& project, const std::string& keys, double limit) {
    Outcome o;
    project.Settings.CompFor89 = 1;
    RecordingOutput out;
    const BuildArtefacts build = BuildProject(project, out);
    const OutputFile* program = build.ProgramFile(CalcModel::Ti89);
    if (!build.Compiled || program == nullptr) {
        ADD_FAILURE() << "the build failed\n" << qor::test::Log(out);
        return o;
    }
    Calculator calc(Model::Ti89);
    calc.SetTrace([&](const std::string& line) { o.trace.push_back(line); });
    for (const OutputFile* data : build.DataFiles(CalcModel::Ti89))
        EXPECT_TRUE(calc.AddDataFile(Bytes(data->bytes)).Ok()) << data->name;
    const Status loaded = calc.LoadProgram(Bytes(program->bytes));
    EXPECT_TRUE(loaded.Ok()) << loaded.Message();
    const auto input = ParseKeyScript(keys, Model::Ti89);
    EXPECT_TRUE(input.Ok()) << input.Message();
    if (input) calc.Schedule(*input);
    o.state = RunState::Running;
    while (calc.SimulatedSeconds() < limit &&
           (o.state == RunState::Running ||
            (o.state == RunState::WaitingForKey && calc.QueuedKeys() > 0))) {
        o.state = calc.Run(100);
    }
    o.seconds = calc.SimulatedSeconds();
    o.keysLeft = calc.QueuedKeys();
    if (o.state == RunState::Crashed) o.fault = calc.LastFault().Describe();
    return o;
}

void AddModule(Project& project, const std::string& name, const std::string& text) {
    const int n = project.FreeEntry();
    project.File(n).Name = name;
    project.File(n).Kind = FileKind::Module;
    project.File(n).Text = text;
}

std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// The example game: two and a half minutes on its title screen, a walk and two jumps, ESC, and
// seven minutes on its last screen before a key ends it.
TEST(Soak, ExampleGameForTenMinutes) {
    auto project = std::make_unique<Project>();
    ScriptedUserInterface ui;
    Workspace ws{ui};
    const std::string path = std::string(QOR_SOURCE_DIR) + "/examples/game/game.qpr";
    ASSERT_TRUE(OpenProject(*project, ws, path, "game.qpr").Ok());
    const Outcome o = RunProject(
        *project,
        "ENTER@150+0.1 KEY89_LEFT@151+3 KEY89_UP@152+0.3 KEY89_UP@154+0.3 KEY89_ESC@170+0.2 "
        "ENTER@600+0.1",
        620);
    EXPECT_EQ(o.state, RunState::Returned) << o.fault;
    EXPECT_GT(o.seconds, 600);
}

// A grey-mode program left in its key wait for ten minutes.
TEST(Soak, GreyKeyWaitForTenMinutes) {
    auto project = std::make_unique<Project>();
    project->Settings.OnCalcName = "idle";
    AddModule(*project, "Main",
              Lines({"Procedure MAIN:", "\tGrayOn", "\tClearAll", "\tLocate 1,1,\"Hello\",4",
                     "\tWaitKey", "\tGrayOff"}));
    const Outcome o = RunProject(*project, "ENTER@600+0.1", 610);
    EXPECT_EQ(o.state, RunState::Returned) << o.fault;
    EXPECT_GT(o.seconds, 600);
}

// What the high-score module's EnterString leaves of the keys (codes) it reads until ENTER: key
// codes of 256 and up are not characters, BACKSPACE drops the last one, CLEAR all; its text
// starts with a blank that the name loses.
std::string EnteredName(const std::vector<uint16_t>& codes) {
    std::string name;
    for (const uint16_t code : codes) {
        if (code == 257) {
            if (!name.empty()) name.pop_back();
        } else if (code == 263) {
            name.clear();
        } else if (code < 256 && code != 13 && name.size() < 48) {  // Strings hold 49 bytes
            name += static_cast<char>(code);
        }
    }
    return name;
}

// The high-score module's name entry, called again and again in grey mode, fed 320 keys at random
// moments (bursts faster than anyone types, pauses of seconds): every key is read, in order, and
// every name comes out as typed.
TEST(Soak, NameEntryTakesKeysAtRandomMoments) {
    struct Kind {
        const char* name;
        uint16_t code;
        int weight;
    };
    const Kind kinds[] = {{"BACKSPACE", 257, 22}, {"ENTER", 13, 8}, {"LEFT", 338, 3},
                          {"RIGHT", 344, 3},      {"UP", 337, 2},   {"DOWN", 340, 2},
                          {"CLEAR", 263, 1}};
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::string script;
        std::vector<uint16_t> codes;
        double at = 0.5;
        auto type = [&](const std::string& name, uint16_t code) {
            std::ostringstream token;
            token << name << "@" << at << "+0.03";
            script += token.str() + " ";
            codes.push_back(code);
        };
        for (int i = 0; i < 320; ++i) {
            const int pick = std::uniform_int_distribution<int>(0, 99)(random);
            int sum = 0;
            const Kind* kind = nullptr;
            for (const Kind& k : kinds)
                if (kind == nullptr && pick < (sum += k.weight)) kind = &k;
            if (kind != nullptr) {
                // BACKSPACE often comes in bursts.
                const int count =
                    kind->code == 257 ? std::uniform_int_distribution<int>(1, 4)(random) : 1;
                for (int n = 0; n < count; ++n, at += 0.02) type(kind->name, kind->code);
            } else {
                const char letter =
                    static_cast<char>('A' + std::uniform_int_distribution<int>(0, 25)(random));
                type(std::string(1, letter), static_cast<uint16_t>(letter));
            }
            const int gap = std::uniform_int_distribution<int>(0, 99)(random);
            at += gap < 70   ? 0.01 + 0.0005 * gap
                  : gap < 96 ? 0.1 + 0.02 * (gap - 70)
                             : 1.0 + gap - 96;
        }
        for (const char* last : {"ENTER", "0", "0", "0", "ENTER"})
            type(last, last[0] == '0' ? 48 : 13);
        auto project = std::make_unique<Project>();
        project->Settings.OnCalcName = "names";
        AddModule(*project, "Main",
                  Lines({"Procedure MAIN:", "\tLocal n as String", "\tGrayOn", "\tClearAll", "\tDo",
                         "\t\tn = EnterString(\"Name?\")", "\t\tLocate 1, 90, n, 4",
                         "\tLoop While n <> \"000\"", "\tGrayOff"}));
        AddModule(*project, wizards::HiScoreModuleName,
                  wizards::HiScoreModuleText(wizards::HiScoreSettings{}, 5));
        const Outcome o = RunProject(*project, script, at + 10);
        ASSERT_EQ(o.state, RunState::Returned) << o.fault << " after " << o.seconds << " s";
        std::vector<uint16_t> read;
        std::vector<std::string> names;
        for (const std::string& line : o.trace) {
            if (line.rfind("ngetchx -> ", 0) == 0)
                read.push_back(static_cast<uint16_t>(std::stoi(line.substr(11))));
            if (line.rfind("DrawStr 1 90 ", 0) == 0) names.push_back(line);
        }
        EXPECT_EQ(read, codes);
        std::vector<std::string> expected;
        std::vector<uint16_t> entry;
        for (const uint16_t code : codes) {
            entry.push_back(code);
            if (code != 13) continue;
            expected.push_back("DrawStr 1 90 \"" + EnteredName(entry) + "\" 4");
            entry.clear();
        }
        EXPECT_EQ(names, expected);
    }
}

}  // namespace
}  // namespace qor::sim::test
