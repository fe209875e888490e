// The build driver and its one writer: files in memory, the same files on disk, and a writer
// that never leaves the output folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "core/build/BuildProject.h"
#include "core/project/FileIO.h"
#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"
#include "support/Files.h"
#include "support/Output.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;

std::unique_ptr<Project> Stress() {
    auto project = std::make_unique<Project>();
    ScriptedUserInterface ui;
    Workspace ws{ui};
    const std::string path =
        std::string(QOR_SOURCE_DIR) + "/tests/assembler/data/stress/stress.qpr";
    const Status s = OpenProject(*project, ws, path, "stress.qpr");
    EXPECT_TRUE(s.Ok()) << s.Message();
    return project;
}

// Building in memory and building into a folder make the same files and the same lines, but for
// the lines that name the files written.
TEST(BuildProject, InMemoryAndWrittenFilesAgree) {
    const auto project = Stress();
    RecordingOutput memoryLog, diskLog;
    const BuildArtefacts memory = BuildProject(*project, memoryLog);
    ASSERT_TRUE(memory.Ok());
    EXPECT_TRUE(memory.WrittenPaths.empty());
    ASSERT_NE(memory.ProgramFile(CalcModel::Ti89), nullptr);
    ASSERT_NE(memory.ProgramFile(CalcModel::Ti92Plus), nullptr);
    EXPECT_FALSE(memory.Lines.Empty());

    const test::TempDir dir("qor-build-test");
    BuildOptions options;
    options.OutputFolder = dir.Path().string();
    const BuildArtefacts disk = BuildProject(*project, diskLog, options);
    ASSERT_EQ(disk.WrittenPaths.size(), memory.Files.size());
    for (std::size_t i = 0; i < memory.Files.size(); ++i) {
        SCOPED_TRACE(memory.Files[i].name);
        EXPECT_EQ(disk.WrittenPaths[i], (dir.Path() / memory.Files[i].name).string());
        EXPECT_TRUE(ReadFile(disk.WrittenPaths[i]) == memory.Files[i].bytes);
    }
    EXPECT_EQ(disk.Assembly, memory.Assembly);
    std::vector<std::string> rest;
    for (const std::string& line : test::Texts(diskLog))
        if (line.find(" was successfully created at " + dir.Path().string()) == std::string::npos)
            rest.push_back(line);
    EXPECT_EQ(rest, test::Texts(memoryLog));
    EXPECT_EQ(test::Texts(diskLog).size(), test::Texts(memoryLog).size() + memory.Files.size());
}

// Links planted in the output folder, under the names the writers use or used, never carry a
// write outside it.
TEST(BuildProject, PlantedLinksDoNotLeadOutOfTheFolder) {
    const test::TempDir dir("qor-build-test");
    const fs::path out = dir.Path() / "out";
    const fs::path outside = dir.Path() / "outside";
    fs::create_directories(out);
    fs::create_directories(outside);
    const char* planted[] = {"stress.89z.part", "stress.89z", "stress.9xz.tmp0",
                             "stress.9xz.tmpabc123"};
    for (const char* name : planted) {
        std::ofstream(outside / name) << "keep";
        fs::create_symlink(outside / name, out / name);
    }
    const auto project = Stress();
    RecordingOutput log;
    BuildOptions options;
    options.OutputFolder = out.string();
    const BuildArtefacts build = BuildProject(*project, log, options);
    ASSERT_TRUE(build.Ok());
    for (const char* name : planted) EXPECT_EQ(ReadFile(outside / name), "keep") << name;
    for (const char* name : {"stress.89z", "stress.9xz"}) {
        EXPECT_FALSE(fs::is_symlink(out / name)) << name;
        EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
    }
    EXPECT_TRUE(ReadFile(out / "stress.89z") == build.ProgramFile(CalcModel::Ti89)->bytes);
    // The links named like our temporaries were removed as stale; the old fixed name is not ours.
    EXPECT_FALSE(fs::is_symlink(out / "stress.9xz.tmp0"));
    EXPECT_FALSE(fs::is_symlink(out / "stress.9xz.tmpabc123"));
    EXPECT_TRUE(fs::is_symlink(out / "stress.89z.part"));
}

// A save removes what killed saves of the same file left behind, and nothing else.
TEST(WriteFileAtomic, RemovesStaleTemporariesOfItsOwnNaming) {
    const test::TempDir dir("qor-build-test");
    const char* stale[] = {"x.qor.tmp1a2b3c", "x.qor.tmp9", "x.qor.tmp000000"};
    const char* kept[] = {"x.qor.tmp1234567", "x.qor.tmpABC", "x.qor.tmp12.txt", "y.qor.tmp123",
                          "x.qor.tmp"};
    for (const char* name : stale) std::ofstream(dir.Path() / name) << "old";
    for (const char* name : kept) std::ofstream(dir.Path() / name) << "user";
    const auto error = WriteFileAtomic((dir.Path() / "x.qor").string(), "new");
    ASSERT_FALSE(error) << error->description;
    EXPECT_EQ(ReadFile(dir.Path() / "x.qor"), "new");
    for (const char* name : stale) EXPECT_FALSE(fs::exists(dir.Path() / name)) << name;
    for (const char* name : kept) EXPECT_EQ(ReadFile(dir.Path() / name), "user") << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 6);
}

// Every failure comes back with the system's reason, and leaves no temporary behind.
TEST(WriteFileAtomic, FailuresCarryTheirReason) {
    const test::TempDir dir("qor-build-test");
    std::ofstream(dir.Path() / "file") << "x";
    fs::create_directories(dir.Path() / "folder");
    struct Case {
        fs::path path;
        int number;
    } cases[] = {{dir.Path() / "missing" / "a.89z", ENOENT},
                 {dir.Path() / "file" / "a.89z", ENOTDIR},
                 {dir.Path() / "folder", EISDIR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto error = WriteFileAtomic(c.path.string(), "bytes");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->number, c.number);
        EXPECT_EQ(error->description, std::strerror(c.number));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace qor
