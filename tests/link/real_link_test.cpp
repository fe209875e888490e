// The real link libraries on a machine without a calculator cable: the probe finds nothing, the
// send ends with "no cable" and `qor send` with exit status 6, without a crash or a hang.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "FakeLink.h"
#include "link/SendFiles.h"
#include "link/tilibs/TiLink.h"

namespace qor::link {
namespace {

// Skips when this machine has a calculator cable: the no-cable path cannot be seen then.
bool CableConnected() { return !MakeTiLink()->ProbeCables().empty(); }

TEST(RealLink, NoCableOnThisMachine) {
    if (CableConnected()) GTEST_SKIP() << "a link cable is connected";
    const auto link = MakeTiLink();
    SendRequest request;
    request.files = {ProgramFile(CalcModel::Ti89, "hello")};
    const auto start = std::chrono::steady_clock::now();
    const SendReport report = SendToCalculator(*link, request);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(report.outcome, SendOutcome::NoCalculator);
    EXPECT_EQ(report.message, kNoCableMessage);
    EXPECT_EQ(report.ExitCode(), 6);
}

// Runs qor with args under a time limit; returns its exit status (124 when it hung).
int RunQor(const std::string& args, std::string& output) {
    const std::string command =
        "timeout 60 " + std::string(QOR_BINARY_DIR) + "/src/cli/qor " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RealLink, QorSendExitsSixWithoutACable) {
    if (CableConnected()) GTEST_SKIP() << "a link cable is connected";
    const auto file = std::filesystem::temp_directory_path() / "qor-send-hello.89z";
    std::ofstream(file, std::ios::binary) << ProgramFile(CalcModel::Ti89, "hello").bytes;
    const std::string project = std::string(QOR_SOURCE_DIR) + "/examples/demo/demo.qpr";
    // Found by the probe, named without a port, and named with one (opened without a probe).
    for (const std::string& args : {file.string(), project, file.string() + " --cable SilverLink",
                                    file.string() + " --cable DirectLink --port 2"}) {
        SCOPED_TRACE(args);
        std::string output;
        EXPECT_EQ(RunQor("send " + args, output), 6);
        EXPECT_NE(output.find(std::string("qor send: ") + kNoCableMessage), std::string::npos)
            << output;
    }
    std::filesystem::remove(file);
}

// Bad arguments and files end before any cable is touched, with their own status.
TEST(QorSend, RefusesBadArgumentsAndFiles) {
    const auto junk = std::filesystem::temp_directory_path() / "qor-send-junk.89z";
    std::ofstream(junk) << "not a calculator file";
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"send", 2, "usage: qor send PROJECT.qpr|FILE... [--cable NAME] [--port N]"},
        {"send x.89z --cable TurboLink", 2, "qor send: Unknown link cable 'TurboLink'."},
        {"send x.89z --port 9", 2, "qor send: --port takes a number from 1 to 4"},
        {"send x.89z --cable", 2, "qor send: --cable needs a value"},
        {"send x.89z --fast", 2, "qor send: unknown option --fast"},
        {"send /nonexistent/x.89z", 1, "qor send: /nonexistent/x.89z: "},
        {"send " + junk.string(), 1, "qor send: qor-send-junk.89z: not a calculator file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string output;
        EXPECT_EQ(RunQor(c.args, output), c.status);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_EQ(output.find("Looking for link cables"), std::string::npos) << output;
    }
    std::filesystem::remove(junk);
}

}  // namespace
}  // namespace qor::link
