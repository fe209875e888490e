// The qor compile command: exit status, the text it writes and the lines it prints.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestSupport.h"

namespace qor::compiler::test {
namespace {

struct Outcome {
    int status;
    std::string printed;
};

// Runs the built compiler through the shell with stderr merged into stdout, so printed holds both
// streams in the order they were written.
Outcome Qor(const std::string& args) {
    const std::string cmd = std::string(QOR_BINARY_DIR) + "/src/cli/qor compile " + args + " 2>&1";
    Outcome o{};
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) o.printed.append(buf, n);
    const int raw = pclose(p);
    // A run ended by a signal rather than an exit reports -1, which no test expects.
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return o;
}

// Builds a project directory named cli_<name> under the build tree, with one module Main, and
// returns the path of its project file.
std::filesystem::path WriteProject(const std::string& name, const std::string& module) {
    const auto dir = std::filesystem::path(QOR_BINARY_DIR) / ("cli_" + name);
    std::filesystem::create_directories(dir);
    // Binary mode keeps the CR LF line ends that the project text spells out.
    std::ofstream(dir / (name + ".qpr"), std::ios::binary)
        << "QOR project file\r\nProject name:" << name
        << "\r\nQOR version: 1.0\r\nOnCalcName:" << name
        << "\r\nProjectComment:x\r\nCompFor89:1\r\nCompFor92:0\r\n\r\nMain\r\nMain.qor\r\n";
    std::ofstream(dir / "Main.qor", std::ios::binary) << module;
    return dir / (name + ".qpr");
}

TEST(Cli, CompileWritesTheTextAndPrintsTheLines) {
    const auto qpr = WriteProject("good", "Procedure MAIN\r\nLocal n as Integer\r\nn = 1\r\n");
    const auto out = qpr.parent_path() / "good.asm";
    const Outcome o = Qor(qpr.string() + " -o " + out.string());
    EXPECT_EQ(o.status, 0) << o.printed;
    EXPECT_EQ(o.printed, "Compiling...\nCOMPILATION SUCCEEDED\n");
    std::ifstream in(out, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // rfind from position 0 checks that the written text begins with this prefix.
    EXPECT_EQ(text.rfind("\r\n\r\n;Made with QOR", 0), 0u);
    // The single Integer local n sits at the top of the stack, so the assignment stores d1 at
    // 0(a7).
    EXPECT_NE(text.find("\tmove.w\td1,0(a7)\r\n"), std::string::npos);
}

TEST(Cli, FailedCompilationAndBadProject) {
    const auto qpr = WriteProject("bad", "Procedure MAIN\r\nFoo\r\n");
    const Outcome failed = Qor(qpr.string() + " -o " + (qpr.parent_path() / "bad.asm").string());
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.printed,
              "Compiling...\nSyntax Error:Foo (unknown word: Foo)\t(Main, line 2)\nCompilation "
              "FAILED..\n");
    // A failed compilation leaves no output file behind.
    EXPECT_FALSE(std::filesystem::exists(qpr.parent_path() / "bad.asm"));
    // A project file that does not exist and a missing argument both exit with status 2, unlike a
    // compile error, which exits with 1.
    EXPECT_EQ(Qor((qpr.parent_path() / "missing.qpr").string()).status, 2);
    EXPECT_EQ(Qor("").status, 2);
}

}  // namespace
}  // namespace qor::compiler::test
