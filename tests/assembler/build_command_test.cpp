// qor build end to end: the example project and the stress project are built by the command,
// the files are read back with libtifiles and compared with the in-memory assembly of the text.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "support/Files.h"

#ifdef QOR_HAVE_TIFILES
#define restrict __restrict  // the C headers of libticonv use the C keyword
#include <tifiles.h>
#undef restrict
#endif

namespace qor {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;

struct CommandRun {
    int status = -1;
    std::string output;
};

CommandRun Qor(const std::string& args, const fs::path& dir) {
    const std::string cmd = std::string(QOR_BINARY_DIR) + "/src/cli/qor " + args + " > " +
                            (dir / "stdout.txt").string() + " 2>&1";
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir / "stdout.txt")};
}

// A copy of a project folder in a temporary folder of its own.
struct Workdir {
    test::TempDir temp{"qor-build"};
    fs::path path = temp.Path() / "project";
    explicit Workdir(const fs::path& copyFrom) {
        fs::copy(copyFrom, path, fs::copy_options::recursive);
    }
};

// The contents of the variable in a written file (after the length word, before the checksum).
std::string Contents(const std::string& file) {
    if (file.size() < 90) return {};
    const std::size_t n =
        static_cast<unsigned char>(file[86]) << 8 | static_cast<unsigned char>(file[87]);
    return file.substr(88, n);
}

struct ProjectCase {
    const char* folder;
    const char* qpr;
    const char* program;
    const char* map;  // nullptr: the project has no map
};

TEST(BuildCommand, BuildsProjectsAndTheFilesReadBack) {
    const ProjectCase cases[] = {
        {QOR_SOURCE_DIR "/examples/demo", "demo.qpr", "demo", "Level1"},
        {QOR_TEST_DATA_DIR "/stress", "stress.qpr", "stress", nullptr},
    };
#ifdef QOR_HAVE_TIFILES
    tifiles_library_init();
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qpr);
        Workdir w(c.folder);
        const CommandRun r = Qor(
            "build " + (w.path / c.qpr).string() + " --asm " + (w.path / "out.s").string(), w.path);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("COMPILATION SUCCEEDED"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(std::string(c.program) + ".89z was successfully created at " +
                                w.path.string()),
                  std::string::npos)
            << r.output;
        const ProgramImage image = AssembleProgram(ReadFile(w.path / "out.s"));
        EXPECT_TRUE(image.ok);
        std::vector<std::pair<fs::path, std::string>> files = {
            {w.path / (std::string(c.program) + ".89z"), image.contents},
            {w.path / (std::string(c.program) + ".9xz"), image.contents}};
        if (c.map != nullptr) {
            const std::string map = Contents(ReadFile(w.path / (std::string(c.map) + ".89z")));
            EXPECT_EQ(map.size(), 7687u);  // the demo map is one screen
            files.push_back({w.path / (std::string(c.map) + ".89z"), map});
            files.push_back({w.path / (std::string(c.map) + ".9xz"), map});
        }
        for (const auto& [path, contents] : files) {
            SCOPED_TRACE(path.string());
            const std::string f = ReadFile(path);
            ASSERT_FALSE(f.empty());
            EXPECT_TRUE(Contents(f) == contents);
#ifdef QOR_HAVE_TIFILES
            FileContent* fc = tifiles_content_create_regular(CALC_NONE);
            ASSERT_EQ(tifiles_file_read_regular(path.c_str(), fc), 0);
            EXPECT_EQ(fc->model, path.extension() == ".89z" ? CALC_TI89 : CALC_TI92P);
            ASSERT_EQ(fc->num_entries, 1u);
            EXPECT_EQ(fc->entries[0]->size, contents.size() + 2);
            EXPECT_EQ(fc->checksum, fc->stored_checksum);
            EXPECT_EQ(fc->entries[0]->data[fc->entries[0]->size - 1],
                      c.map && path.stem() == c.map ? 0xF8 : 0xF3);
            tifiles_content_delete_regular(fc);
#endif
        }
    }
#ifdef QOR_HAVE_TIFILES
    tifiles_library_exit();
#endif
}

TEST(BuildCommand, ExitStatus) {
    Workdir w(QOR_SOURCE_DIR "/examples/demo");
    EXPECT_EQ(Qor("build", w.path).status, 2);
    EXPECT_EQ(Qor("build " + (w.path / "missing.qpr").string(), w.path).status, 2);
    std::ofstream(w.path / "junk.qpr") << "not a project\r\n";
    EXPECT_EQ(Qor("build " + (w.path / "junk.qpr").string(), w.path).status, 2);
    // A compile error: exit 1 and no program file.
    std::ofstream(w.path / "Main.qor", std::ios::binary) << "Procedure MAIN\r\n\tNoSuchThing 1\r\n";
    const CommandRun failed = Qor("build " + (w.path / "demo.qpr").string(), w.path);
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_NE(failed.output.find("Compilation FAILED.."), std::string::npos);
    EXPECT_FALSE(fs::exists(w.path / "demo.89z"));
    // --out writes elsewhere.
    std::ofstream(w.path / "Main.qor", std::ios::binary) << "Procedure MAIN\r\n\tWaitKey\r\n";
    const CommandRun other = Qor(
        "build " + (w.path / "demo.qpr").string() + " --out " + (w.path / "out").string(), w.path);
    EXPECT_EQ(other.status, 0) << other.output;
    EXPECT_TRUE(fs::exists(w.path / "out" / "demo.89z"));
    EXPECT_TRUE(fs::exists(w.path / "out" / "Level1.9xz"));
}

}  // namespace
}  // namespace qor
