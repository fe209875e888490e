// qor run: exit statuses, trace output, scripted keys and presses, screenshots.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "SimTestSupport.h"

namespace qor::sim::test {
namespace {

namespace fs = std::filesystem;

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

class RunCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qor-run-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // A project of one module Main for the TI-89 named name, with the given source lines.
    fs::path WriteProject(const std::string& name, const std::vector<std::string>& lines) {
        const std::string crlf = "\r\n";
        std::ofstream(dir_ / (name + ".qpr"), std::ios::binary)
            << "QOR project file" + crlf + "Project name:" + name + crlf + "QOR version: 1.0" +
                   crlf + "OnCalcName:" + name + crlf + "ProjectComment:" + crlf + "CompFor89:1" +
                   crlf + "CompFor92:0" + crlf + crlf + "Main" + crlf + "Main.qor" + crlf;
        std::ofstream module(dir_ / "Main.qor", std::ios::binary);
        for (const std::string& line : lines) module << line << crlf;
        return dir_ / (name + ".qpr");
    }

    CommandResult Qor(const std::string& args, const std::string& command = "run") {
        const std::string errPath = (dir_ / "stderr.txt").string();
        const std::string line = std::string(QOR_BINARY_DIR) + "/src/cli/qor " + command + " " +
                                 args + " 2>'" + errPath + "'";
        CommandResult r;
        FILE* pipe = popen(line.c_str(), "r");
        if (pipe == nullptr) return r;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
        const int status = pclose(pipe);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream err(errPath);
        r.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
        return r;
    }

    fs::path dir_;
};

TEST_F(RunCommand, ExitStatuses) {
    struct Case {
        const char* what;
        const char* source;
        const char* options;
        int status;
        const char* err;  // expected in the message on standard error
    };
    const Case cases[] = {
        {"returned", "rts", "", 0, ""},
        {"time limit", "loop: bra.s loop", "--timeout 0.5", 3, "time limit"},
        {"crash", "nop\nillegal", "", 4, "illegal instruction at PC $"},
        {"no key left", "ROM_CALL ngetchx\nrts", "", 5, "waits for a key"},
        {"keys then none", "again: ROM_CALL ngetchx\nbra.s again", "--keys 'ENTER 7'", 5,
         "waits for a key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Write("p.89z", ProgramFile(c.source));
        const CommandResult r = Qor("'" + file + "' " + c.options);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

// The assembler's stress project (grey planes, bitmaps, tiles, keys) runs to its end: slices
// ending inside DrawBitmap's light-plane copy loop once sent it past the end of RAM.
TEST_F(RunCommand, StressProjectRunsToItsEnd) {
    const fs::path project = dir_ / "stress";
    fs::copy(fs::path(QOR_SOURCE_DIR) / "tests/assembler/data/stress", project,
             fs::copy_options::recursive);
    for (const char* model : {"89", "92p"}) {
        SCOPED_TRACE(model);
        const CommandResult r = Qor("'" + (project / "stress.qpr").string() + "' --model " + model +
                                    " --keys 'ENTER ENTER ENTER ENTER ENTER ENTER' --timeout 20");
        EXPECT_TRUE(r.status == 0 || r.status == 5) << r.status << ": " << r.err;
    }
    // A project runs from memory: nothing is written unless --out asks for it.
    for (const auto& e : fs::directory_iterator(project)) {
        const std::string ext = e.path().extension().string();
        EXPECT_TRUE(ext != ".89z" && ext != ".9xz") << e.path();
    }
    const CommandResult r =
        Qor("'" + (project / "stress.qpr").string() + "' --out '" + dir_.string() +
            "' --keys 'ENTER ENTER ENTER ENTER ENTER ENTER' --timeout 20");
    EXPECT_TRUE(r.status == 0 || r.status == 5) << r.status << ": " << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "stress.89z"));
    EXPECT_TRUE(fs::exists(dir_ / "stress.9xz"));
}

// A crash in a built project names the source line it happened in.
TEST_F(RunCommand, CrashInAProjectNamesItsSourceLine) {
    // endless recursion: the stack runs out
    const fs::path project = WriteProject("crash", {"Procedure MAIN", "Local a as Integer", "R",
                                                    "Procedure R", "Local s as String", "R"});
    const CommandResult r = Qor("'" + project.string() + "'");
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("qor run: crashed: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qor run: in Main, line 6\n"), std::string::npos) << r.err;
}

// --profile adds tab-separated lines after the trace: the totals, then procedures and source
// lines by cost (here a loop with a division is the hot line) and the ROM routines called.
TEST_F(RunCommand, ProfileNamesTheHotProcedureAndLine) {
    const fs::path project = WriteProject(
        "hot", {"Procedure MAIN", "\tCold", "\tHot", "Procedure Cold", "\tLocate 1,1,\"Hi\",4",
                "Procedure Hot", "\tLocal i as Integer", "\tLocal x as Integer",
                "\tFor i = 1 To 2000", "\t\tx = x * 7 + i * 3 - i / 2", "\tNext"});
    const CommandResult r = Qor("'" + project.string() + "' --trace --profile");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
        rows.push_back(fields);
    }
    // The trace lines first, then only profile rows.
    size_t start = 0;
    while (start < rows.size() && rows[start].size() == 1) ++start;
    ASSERT_LT(start, rows.size()) << r.out;
    EXPECT_NE(std::find(rows.begin(), rows.begin() + static_cast<long>(start),
                        std::vector<std::string>{"DrawStr 1 1 \"Hi\" 4"}),
              rows.begin() + static_cast<long>(start));
    EXPECT_EQ(rows[start], (std::vector<std::string>{"profile", "cycles", rows[start].at(2),
                                                     rows[start].at(3), rows[start].at(4)}));
    for (size_t i = start; i < rows.size(); ++i) {
        const std::string& kind = rows[i][0];
        EXPECT_TRUE(kind == "profile" || kind == "procedure" || kind == "line" || kind == "routine")
            << kind;
    }
    auto first = [&](const std::string& kind) -> std::vector<std::string> {
        for (const auto& row : rows)
            if (row[0] == kind) return row;
        return {};
    };
    EXPECT_EQ(first("procedure"),
              (std::vector<std::string>{"procedure", "Hot", first("procedure").at(2),
                                        first("procedure").at(3)}));
    const std::vector<std::string> hot = first("line");
    ASSERT_EQ(hot.size(), 5u);
    EXPECT_EQ(hot[1], "Main");
    EXPECT_EQ(hot[2], "10");
    EXPECT_GT(std::stod(hot[4]), 50.0);  // most of the run
    const auto drawStr = std::find_if(rows.begin(), rows.end(), [](const auto& row) {
        return row.size() == 5 && row[0] == "routine" && row[1] == "DrawStr";
    });
    ASSERT_NE(drawStr, rows.end()) << r.out;
    EXPECT_EQ((*drawStr)[2], "1");  // one call
    // Rows of a kind come most expensive first.
    uint64_t previous = UINT64_MAX;
    for (const auto& row : rows) {
        if (row[0] != "line") continue;
        EXPECT_LE(std::stoull(row[3]), previous);
        previous = std::stoull(row[3]);
    }
}

// The example game: its main loop's procedure and its map display line are the hottest, the
// grayscale interrupt has its share, and frames are counted at the display macro's line.
TEST_F(RunCommand, ProfileOfTheExampleGame) {
    const CommandResult r = Qor("'" + std::string(QOR_SOURCE_DIR) +
                                "/examples/game/game.qpr' --keys ENTER --timeout 2 --profile");
    EXPECT_EQ(r.status, 3) << r.err;           // the game runs on
    std::map<std::string, std::string> first;  // kind (and name for totals) -> its first row
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const std::string kind = line.substr(0, line.find('\t'));
        const std::string key =
            kind == "profile" ? line.substr(0, line.find('\t', kind.size() + 1)) : kind;
        first.emplace(key, line);
    }
    EXPECT_EQ(first["procedure"].rfind("procedure\tPlay\t", 0), 0u) << r.out;
    // The hottest line calls the map display macro.
    std::ifstream play(std::string(QOR_SOURCE_DIR) + "/examples/game/Play.qor");
    int number = 0, render = 0;
    for (std::string line; render == 0 && std::getline(play, line);) {
        ++number;
        if (line.find_first_not_of(" \t") != std::string::npos &&
            line.compare(line.find_first_not_of(" \t"), 12, "ScreenRender") == 0)
            render = number;
    }
    ASSERT_GT(render, 0);
    EXPECT_EQ(first["line"].rfind("line\tPlay\t" + std::to_string(render) + "\t", 0), 0u) << r.out;
    EXPECT_NE(first["profile\tgrayscale"], "profile\tgrayscale\t0\t0.0") << r.out;
    const std::string frames = first["profile\tframes"];
    ASSERT_FALSE(frames.empty()) << r.out;
    const double rate = std::stod(frames.substr(frames.rfind('\t') + 1));
    EXPECT_GT(rate, 10.0);
    EXPECT_LT(rate, 90.0);
}

TEST_F(RunCommand, RejectsBadInput) {
    const std::string junk = Write("junk.89z", {1, 2, 3});
    const std::string good = Write("good.89z", ProgramFile("rts"));
    for (const std::string& args :
         {std::string("'") + junk + "'", std::string("'") + good + "' --model 83",
          std::string("'") + good + "' --bogus", std::string("'") + good + "' --keys 'NOKEY'",
          std::string("'") + good + "' --press KEY92_ESC@1",
          std::string("'") + good + "' --timeout -1",
          std::string("'") + (dir_ / "missing.89z").string() + "'"}) {
        SCOPED_TRACE(args);
        const CommandResult r = Qor(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(r.err.empty());
    }
}

TEST_F(RunCommand, TraceAndKeys) {
    const std::string file = Write("keys.89z", ProgramFile(R"(
again:  ROM_CALL ngetchx
        move.w #1,-(%sp)
        pea text(%pc)
        move.w #2,-(%sp)
        move.w %d0,-(%sp)
        ROM_CALL DrawStr
        lea 10(%sp),%sp
        bra.s again
text:   .asciz "k\"1"
        .even
)"));
    const CommandResult r = Qor("'" + file + "' --trace --keys 'a B 7 LEFT ESC'");
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.out,
              "ngetchx -> 97\nDrawStr 97 2 \"k\\x221\" 1\n"
              "ngetchx -> 66\nDrawStr 66 2 \"k\\x221\" 1\n"
              "ngetchx -> 55\nDrawStr 55 2 \"k\\x221\" 1\n"
              "ngetchx -> 338\nDrawStr 338 2 \"k\\x221\" 1\n"
              "ngetchx -> 264\nDrawStr 264 2 \"k\\x221\" 1\n");
    // The TI-92 Plus numbers its arrows differently.
    const CommandResult r92 = Qor("'" + file + "' --model 92p --trace --keys LEFT");
    EXPECT_EQ(r92.out.substr(0, 15), "ngetchx -> 337\n");
}

TEST_F(RunCommand, PressHoldsAMatrixKey) {
    const std::string file = Write("press.89z", ProgramFile(R"(
loop:   move.w #0xFFBF,0x600018
        nop
        btst.b #0,0x60001B
        bne.s loop
        rts
)"));
    EXPECT_EQ(Qor("'" + file + "' --press KEY89_ESC@0.5+0.2").status, 0);
    EXPECT_EQ(Qor("'" + file + "' --timeout 1").status, 3);
    EXPECT_EQ(Qor("'" + file + "' --timeout 1 --press KEY89_ESC@2").status, 3);
}

TEST_F(RunCommand, ScreenshotIsAGreyPngOfTheScreen) {
    const std::string file89 = Write("shot.89z", ProgramFile(R"(
        move.w #1,-(%sp)
        move.w #0,-(%sp)
        move.w #0,-(%sp)
        ROM_CALL DrawPix
        addq.l #6,%sp
        rts
)"));
    const std::string file92 = Write("shot.9xz", ProgramFile("rts", false));
    for (const auto& [file, width, height] :
         {std::tuple{file89, 160, 100}, std::tuple{file92, 240, 128}}) {
        const std::string png = (dir_ / "shot.png").string();
        ASSERT_EQ(Qor("'" + file + "' --screenshot '" + png + "'").status, 0);
        std::ifstream in(png, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 33u);
        EXPECT_EQ(bytes[1], 'P');
        const auto be32 = [&](size_t at) {
            return bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
        };
        EXPECT_EQ(be32(16), width);
        EXPECT_EQ(be32(20), height);
        EXPECT_EQ(bytes[24], 8);
        EXPECT_EQ(bytes[25], 0);
    }
}

// --break/--print/--watch: one line per stop, in the order the program ran.
TEST_F(RunCommand, BreakPrintAndWatchLines) {
    const fs::path project =
        WriteProject("debug", {"Type Point", "x as Integer", "y as Integer", "EndType",      // 1-4
                               "Public score as Integer", "Public grid[2,2] as Integer",     // 5-6
                               "Procedure MAIN:", "Local i as Integer", "Local p as Point",  // 7-9
                               "Local name as String", "name = \"Bo\" & Chr(34)",    // 10-11
                               "For i = 1 To 4", "score = score + i", "Next",        // 12-14
                               "p.x = 3", "grid[1,0] = 7", "p.y = -2", "score = 0",  // 15-18
                               "Return"});
    const std::string qpr = "'" + project.string() + "'";
    struct Case {
        const char* options;
        const char* out;
    } cases[] = {
        {"--break Main:13 --print i,score",
         "break\tMain\t13\ti=1\tscore=0\nbreak\tMain\t13\ti=2\tscore=1\n"
         "break\tMain\t13\ti=3\tscore=3\nbreak\tMain\t13\ti=4\tscore=6\n"},
        {"--break Main:18 --print p,grid,name,p.x,grid[1,0] --print nothing",
         "break\tMain\t18\tp={x=3,y=-2}\tgrid=[[0,0],[7,0]]\tname=\"Bo\\x22\"\tp.x=3\t"
         "grid[1,0]=7\tnothing=?\n"},
        {"--watch score",
         "watch\tMain\t13\tscore=0->1\nwatch\tMain\t13\tscore=1->3\nwatch\tMain\t13\tscore=3->6\n"
         "watch\tMain\t13\tscore=6->10\nwatch\tMain\t18\tscore=10->0\n"},
        {"--break 'Main:13 if i >= 3' --print i", "break\tMain\t13\ti=3\nbreak\tMain\t13\ti=4\n"},
        {"--break 'main:16' --break Main:12 --print score",
         "break\tMain\t12\tscore=0\nbreak\tMain\t16\tscore=10\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const CommandResult r = Qor(qpr + " " + c.options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    struct Refusal {
        const char* options;
        const char* message;
    } refusals[] = {
        {"--break Main:2", "qor run: no code at Main:2"},
        {"--break Main", "qor run: --break is MODULE:LINE [if CONDITION]: Main"},
        {"--watch i", "qor run: --watch i: no variable i here (a public variable is watched)"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.options);
        const CommandResult r = Qor(qpr + " " + c.options);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A condition that cannot be evaluated is said once, and the run goes on to its end.
    const CommandResult bad = Qor(qpr + " --break 'Main:13 if lives > 1'");
    EXPECT_EQ(bad.status, 0);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("qor run: the condition of Main:13 cannot be evaluated: no variable "
                           "lives here"),
              std::string::npos)
        << bad.err;
}

// Timed keys: a key wait before a key's time goes on in calculator time; keys come in the order
// of their times, untimed ones first; exit 5 only when no key is left or scheduled.
TEST_F(RunCommand, TimedKeys) {
    const std::string file = Write("timed.89z", ProgramFile(R"(
again:  ROM_CALL ngetchx
        move.w %d0,-(%sp)
        ROM_CALL ngetchx
        bra.s again
)"));
    struct Case {
        const char* keys;
        const char* timeout;
        int status;
        const char* trace;
    };
    const Case cases[] = {
        {"A@2", "1.9", 3, ""},
        {"A@2", "3", 5, "ngetchx -> 65\n"},
        {"B@1 A", "3", 5, "ngetchx -> 65\nngetchx -> 66\n"},
        {"A@1 B@0.5", "3", 5, "ngetchx -> 66\nngetchx -> 65\n"},
        {"A@0.5+0.25 KEY89_SHIFT@0.6+0.1 ENTER@0.7+0", "3", 5, "ngetchx -> 65\nngetchx -> 13\n"},
        {"1@1.5 2@1.5 3@1.5", "3", 5, "ngetchx -> 49\nngetchx -> 50\nngetchx -> 51\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const CommandResult r =
            Qor("'" + file + "' --trace --keys '" + c.keys + "' --timeout " + c.timeout);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.trace);
    }
    for (const char* bad :
         {"A@", "A@x", "A@-1", "A@1+", "A@1+-2", "KEY89_ESC", "KEY92_ESC@1", "NOKEY@1", "A@1e3"}) {
        SCOPED_TRACE(bad);
        const CommandResult r = Qor("'" + file + "' --keys '" + std::string(bad) + "'");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("in --keys"), std::string::npos) << r.err;
    }
}

// A grey-mode program idling in a key wait: the 256 Hz grayscale interrupt and the 20 Hz timer
// come again and again while the program waits in the system's key routine. This crashed after
// five minutes ("jump outside RAM and ROM at PC $A40000"): a slice of calculator time that ended
// inside the interrupt handler lost the block it had stopped at.
TEST_F(RunCommand, GreyKeyWaitIdlesForMinutes) {
    const fs::path project =
        WriteProject("idle", {"Procedure MAIN:", "\tGrayOn", "\tClearAll",
                              "\tLocate 1,1,\"Hello\",4", "\tWaitKey", "\tGrayOff"});
    const CommandResult r =
        Qor("'" + project.string() + "' --trace --keys 'ENTER@320+0.1' --timeout 330");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("ngetchx -> 13\n"), std::string::npos) << r.out;
}

// The example game left on its title screen for two and a half minutes, played for twenty
// seconds, ended with ESC and left on its last screen; this crashed there ("jump outside RAM and
// ROM at PC $C30000").
TEST_F(RunCommand, ExampleGameIdlesOnItsScreens) {
    const CommandResult r =
        Qor("'" + std::string(QOR_SOURCE_DIR) +
            "/examples/game/game.qpr' --keys 'ENTER@150+0.1 KEY89_LEFT@151+3 KEY89_UP@152+0.3 "
            "KEY89_UP@154+0.3 KEY89_ESC@170+0.2 ENTER@200+0.1' --timeout 210");
    EXPECT_EQ(r.status, 0) << r.err;
}

// The name entry of the high-score module (as `qor wizard hiscore` writes it) fed keys as a fast
// typist gives them (24 a second, each held 30 ms), with bursts of BACKSPACE: every key arrives
// and the name is right. This crashed ("jump outside RAM and ROM at PC $E80008").
TEST_F(RunCommand, NameEntryTakesFastKeys) {
    const fs::path project = WriteProject(
        "names", {"Procedure MAIN:", "\tGrayOn", "\tClearAll", "\tAddNewScore 100", "\tGrayOff"});
    ASSERT_EQ(Qor("'" + project.string() + "'", "wizard hiscore").status, 0);
    const std::string typed =
        "Q W E R T Y BACKSPACE BACKSPACE BACKSPACE BACKSPACE BACKSPACE BACKSPACE BACKSPACE A B C "
        "LEFT D E BACKSPACE F G H I J K L BACKSPACE BACKSPACE M N CLEAR O P 1 2 3 BACKSPACE 4 UP "
        "5 6 7 8 9 BACKSPACE BACKSPACE BACKSPACE Z";
    std::string keys = "ENTER@1+0.05", name;
    double at = 1.5;
    auto key = [&](const std::string& token, double time, const char* hold) {
        char text[64];
        std::snprintf(text, sizeof text, " %s@%.3f+%s", token.c_str(), time, hold);
        keys += text;
    };
    for (int round = 0; round < 4; ++round) {
        std::istringstream tokens(typed);
        for (std::string t; tokens >> t; at += 0.041) {
            key(t, at, "0.03");
            if (t == "BACKSPACE") {
                if (!name.empty()) name.pop_back();
            } else if (t == "CLEAR") {
                name.clear();
            } else if (t.size() == 1) {
                name += t;
            }
        }
    }
    key("ENTER", at + 0.5, "0.05");
    key("ENTER", at + 3, "0.05");
    const CommandResult r =
        Qor("'" + project.string() + "' --trace --keys '" + keys + "' --timeout 30");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("DrawStr 2 16 \"" + name + "\" 1\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qor::sim::test
