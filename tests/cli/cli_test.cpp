// qor --help, qor run --help, plain key names for --press and bigger screenshots.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// A status of -1 stands for a pipe that could not be opened or a child that did not exit normally.
// out holds standard output and error together.
struct Outcome {
    int status = -1;
    std::string out;
};

// Runs the built qor through the shell, so callers wrap paths in single quotes. 2>&1 merges error
// output into out.
Outcome Qor(const std::string& args) {
    const std::string command = std::string(QOR_BINARY_DIR) + "/src/cli/qor " + args + " 2>&1";
    Outcome r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    // Reads to end of file before pclose, so the child never blocks on a full pipe and the whole
    // output is captured.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    const int status = pclose(pipe);
    // The exit code is taken only when the child exited; a death by signal leaves -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Each case must exit 0 and print its expected fragment, including cases where --help follows a
// subcommand's other words.
TEST(QorHelp, HelpPrintsTheUsageAndSucceeds) {
    struct Case {
        const char* args;
        const char* expected;
    };
    const Case cases[] = {
        {"--help", "qor run FILE.89z"},
        {"-h", "qor build PROJECT.qpr"},
        {"run --help", "--screenshot-scale N"},
        {"run --help", "KEY89_*:"},
        {"run --help", " LEFT "},
        {"run --help", "KEY92_*:"},
        {"build --help", "usage: qor build"},
        {"info --help", "usage: qor info"},
        {"compile --help", "usage: qor compile"},
        {"asset --help", "usage: qor asset"},
        {"send --help", "usage: qor send"},
        {"wizard --help", "usage: qor wizard"},
        // --help after a subcommand's own words still asks for help, not for a project.
        {"wizard loop --help", "usage: qor wizard loop PROJECT.qpr [--map NAME]"},
        {"wizard hiscore --help", "qor wizard hiscore PROJECT.qpr"},
        {"asset import --help", "usage: qor asset"},
        {"run game.89z --help", "usage: qor run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = Qor(c.args);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
    }
    // No subcommand, or an unknown one, exits with status 2.
    EXPECT_EQ(Qor("").status, 2);
    EXPECT_EQ(Qor("nosuchcommand").status, 2);
}

// Reads the width and height of a PNG file from its header.
std::pair<int, int> PngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fewer than 24 bytes, which includes a missing file read as empty, gives {0, 0}.
    if (bytes.size() < 24) return {0, 0};
    // Reads four bytes big-endian. Each byte is cast to unsigned char first, so a byte of 0x80 or
    // more does not sign-extend into the higher bits.
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) |
               static_cast<unsigned char>(bytes[at + 3]);
    };
    // The PNG signature takes 8 bytes and the IHDR chunk's length and type take 8 more, so the
    // width sits at offset 16 and the height at 20.
    return {be32(16), be32(20)};
}

TEST(QorRun, PlainPressNamesAndScaledScreenshots) {
    // Uses one folder per process id, cleared first in case a killed run left it behind, so
    // parallel runs and reruns do not share files.
    const fs::path dir = fs::temp_directory_path() / ("qor-cli-test-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Works on a copy, so the run never touches the example in the source tree.
    fs::copy(fs::path(QOR_SOURCE_DIR) / "examples" / "demo", dir / "demo",
             fs::copy_options::recursive);
    const std::string project = (dir / "demo" / "demo.qpr").string();
    const std::string shot = (dir / "shot.png").string();

    Outcome r = Qor("run '" + project +
                    "' --model 89 --press LEFT@0.2+0.3 --press KEY89_ESC@5 --timeout 1 "
                    "--screenshot '" +
                    shot + "' --screenshot-scale 3");
    // Any of statuses 0, 3 or 5 passes. What matters here is that LEFT is accepted as a key name
    // and that the screenshot comes out scaled.
    EXPECT_TRUE(r.status == 0 || r.status == 3 || r.status == 5) << r.status << "\n" << r.out;
    EXPECT_EQ(r.out.find("unknown matrix key"), std::string::npos) << r.out;
    // The 160 x 100 screen at scale 3 must come out as 480 x 300 pixels.
    EXPECT_EQ(PngSize(shot), std::make_pair(160 * 3, 100 * 3));

    struct Bad {
        const char* options;
        const char* message;
    };
    const Bad bad[] = {
        {"--press NOSUCHKEY@0", "unknown matrix key NOSUCHKEY"},
        {"--press KEY92_HAND@0", "is not a key of this calculator"},
        {"--screenshot-scale 0", "--screenshot-scale takes a whole number"},
        {"--screenshot-scale x", "--screenshot-scale takes a whole number"},
    };
    // Each bad option must fail with status 2, the same as a missing subcommand, and the output
    // must name the problem.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.options);
        r = Qor("run '" + project + "' --model 89 --timeout 1 " + b.options);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(b.message), std::string::npos) << r.out;
    }
    fs::remove_all(dir);
}

// A member refused while the project loads (here a tile whose name cannot be a label) fails the
// build: the program written would not be the project's.
TEST(QorBuild, ARefusedMemberFailsTheBuild) {
    const fs::path dir = fs::temp_directory_path() / ("qor-cli-build-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The module file needs only a MAIN procedure.
    std::ofstream(dir / "Main.qor", std::ios::binary) << "Procedure MAIN:\r\n\tWaitKey\r\n";
    const fs::path tile = fs::path(QOR_SOURCE_DIR) / "examples" / "demo" / "Brick.til";
    fs::copy_file(tile, dir / "Brick.til");
    // Both tile files are copies of the same tile, so the two builds differ only in the member's
    // name.
    fs::copy_file(tile, dir / "Bad Brick.til");
    // Writes a project that lists the module Main and one tile. Each member is a name line
    // followed by its file line, with CRLF endings.
    auto write = [&](const std::string& tileName) {
        std::ofstream(dir / "p.qpr", std::ios::binary)
            << "QOR project file\r\nProject name:p\r\nQOR version: 1.0\r\nOnCalcName:p\r\n"
               "ProjectComment:x\r\nCompFor89:1\r\nCompFor92:0\r\n\r\nMain\r\nMain.qor\r\n"
            << tileName << "\r\n"
            << tileName << ".til\r\n";
    };
    const std::string build = "build '" + (dir / "p.qpr").string() + "'";

    write("Brick");
    Outcome r = Qor(build);
    EXPECT_EQ(r.status, 0) << r.out;

    // The same tile under "Bad Brick": the blank is refused while the project loads, and the build
    // exits 1 and names the member.
    write("Bad Brick");
    r = Qor(build);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("\"Bad Brick\" can't be used for a tile: a blank"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("qor build: Bad Brick was not loaded"), std::string::npos) << r.out;
    fs::remove_all(dir);
}

}  // namespace
