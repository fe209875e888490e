// What the qor command does to a project when its input is damaged, hostile or refused: members
// found by name, nothing dropped, nothing half written, outputs that are devices or links kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "support/Files.h"

namespace {

namespace fs = std::filesystem;
using qor::test::ReadFile;
using qor::test::TempDir;
using qor::test::WriteFile;

struct Outcome {
    int status = -1;
    std::string out;  // standard output and error together
};

// QOR_UNDER_TEST names another qor to run these cases against (an older build, to see them fail).
std::string QorProgram() {
    const char* other = std::getenv("QOR_UNDER_TEST");
    return other && *other ? other : std::string(QOR_BINARY_DIR) + "/src/cli/qor";
}

Outcome Qor(const std::string& args) {
    const std::string command = QorProgram() + " " + args + " 2>&1";
    Outcome r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A copy of examples/game in dir/game; returns the project file's path.
std::string CopyGame(const TempDir& dir) {
    const fs::path to = dir.Path() / "game";
    fs::copy(fs::path(QOR_SOURCE_DIR) / "examples" / "game", to, fs::copy_options::recursive);
    return (to / "game.qpr").string();
}

// Takes the two lines of member name out of a project file.
void DropMemberLines(const std::string& qpr, const std::string& name, const std::string& file) {
    std::string text = ReadFile(qpr);
    const std::string lines = "\r\n" + name + "\r\n" + file + "\r\n";
    const auto at = text.find(lines);
    ASSERT_NE(at, std::string::npos) << name;
    text.erase(at, lines.size() - 2);
    ASSERT_TRUE(WriteFile(qpr, text));
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> Folder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        files[e.path().filename().string()] =
            e.is_regular_file() ? ReadFile(e.path()) : std::string("<not a file>");
    return files;
}

// The tiles the compiled program draws: every "NAME_mask(pc)" of the assembly text.
std::set<std::string> DrawnTiles(const std::string& assembly) {
    std::set<std::string> tiles;
    const std::string tail = "_mask(pc)";
    for (auto at = assembly.find(tail); at != std::string::npos; at = assembly.find(tail, at + 1)) {
        auto start = at;
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(assembly[start - 1])) ||
                             assembly[start - 1] == '_'))
            --start;
        tiles.insert(assembly.substr(start, at - start));
    }
    return tiles;
}

// A sprite names its frames' tiles; the entry numbers a sprite file also keeps belong to the
// project that wrote it. Taking out a tile listed before the hero's renumbers every later entry.
TEST(MembersByName, SpritesDrawTheirTilesAfterTheEntriesAreRenumbered) {
    TempDir dir;
    const std::string qpr = CopyGame(dir);
    const Outcome before = Qor("compile " + Quoted(qpr));
    ASSERT_EQ(before.status, 0) << before.out;
    const std::set<std::string> drawn = DrawnTiles(before.out);
    ASSERT_TRUE(drawn.count("HeroStand")) << before.out;
    for (const char* tile : {"Cloud", "Grass"}) {
        SCOPED_TRACE(tile);
        DropMemberLines(qpr, tile, std::string(tile) + ".til");
        const Outcome after = Qor("compile " + Quoted(qpr));
        ASSERT_EQ(after.status, 0) << after.out;
        EXPECT_EQ(DrawnTiles(after.out), drawn);
    }
}

// A member that does not load stays listed: the next save writes its line again.
TEST(MembersByName, ADamagedMemberIsNotDroppedBySaves) {
    TempDir dir;
    const std::string qpr = CopyGame(dir);
    const fs::path folder = fs::path(qpr).parent_path();
    fs::resize_file(folder / "Cloud.til", 100);
    const Outcome loop = Qor("wizard loop " + Quoted(qpr) +
                             " --map Meadow --module Walk --init WalkInit --render WalkDraw");
    EXPECT_NE(loop.out.find("Can't load Cloud"), std::string::npos) << loop.out;
    EXPECT_EQ(loop.status, 0) << loop.out;
    ASSERT_NE(ReadFile(qpr).find("\r\nCloud\r\nCloud.til\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(qpr).find("\r\nWalk\r\nWalk.qor\r\n"), std::string::npos);

    const std::string picture = dir / "pic.png";
    ASSERT_EQ(Qor("asset export " + Quoted(qpr) + " Title -o " + Quoted(picture)).status, 0);
    const Outcome bitmap =
        Qor("asset import " + Quoted(qpr) + " " + Quoted(picture) + " --bitmap Title2");
    EXPECT_EQ(bitmap.status, 0) << bitmap.out;
    EXPECT_NE(ReadFile(qpr).find("\r\nCloud\r\nCloud.til\r\n"), std::string::npos);
    // Its name stays taken while it is listed.
    const std::string tile = dir / "grass.png";
    ASSERT_EQ(Qor("asset export " + Quoted(qpr) + " Grass -o " + Quoted(tile)).status, 0);
    const Outcome clash = Qor("asset import " + Quoted(qpr) + " " + Quoted(tile) + " --tile cloud");
    EXPECT_EQ(clash.status, 1) << clash.out;
    EXPECT_NE(clash.out.find("There is another file named Cloud"), std::string::npos) << clash.out;
}

// A name read from a member file gets the checks a typed name gets: a line break in it would
// split the project file into members nobody made.
TEST(MembersByName, ALineBreakInANameFromAFileIsRefused) {
    TempDir dir;
    const std::string qpr = CopyGame(dir);
    const fs::path aut = fs::path(qpr).parent_path() / "ScreenInit.aut";
    std::string record = ReadFile(aut);
    const std::string name = "X\r\nMain.qor\r\nY";
    record.replace(0, name.size(), name);
    ASSERT_TRUE(WriteFile(aut, record));
    const Outcome loop = Qor("wizard loop " + Quoted(qpr) +
                             " --map Meadow --module Walk --init WalkInit --render WalkDraw");
    EXPECT_NE(loop.out.find("it holds a line break"), std::string::npos) << loop.out;
    const std::string text = ReadFile(qpr);
    EXPECT_EQ(text.find("\r\nX\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nScreenInit\r\nScreenInit.aut\r\n"), std::string::npos) << text;
    const Outcome info = Qor("info " + Quoted(qpr));
    EXPECT_NE(info.out.find("\tMain\tModule\tMain.qor\n"), std::string::npos) << info.out;
}

// A refused command leaves every file of the project as it was.
TEST(MembersByName, ARefusedImportLeavesTheProjectAsItWas) {
    TempDir dir;
    const std::string qpr = CopyGame(dir);
    const fs::path folder = fs::path(qpr).parent_path();
    const std::string picture = dir / "pic.png";
    ASSERT_EQ(Qor("asset export " + Quoted(qpr) + " Title -o " + Quoted(picture)).status, 0);
    const auto before = Folder(folder);
    // The file name would fit the file system; the save's temporary name would not.
    for (const std::string& name : {std::string(245, 'B'), std::string("Bad Name")}) {
        const Outcome r =
            Qor("asset import " + Quoted(qpr) + " " + Quoted(picture) + " --bitmap '" + name + "'");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(Folder(folder) == before);
    }
    EXPECT_EQ(Qor("build " + Quoted(qpr) + " --out " + Quoted(dir / "out")).status, 0);
}

// A save that fails half way takes back what it wrote: the command changes nothing.
TEST(MembersByName, AFailedSaveLeavesTheProjectAsItWas) {
    TempDir dir;
    const std::string qpr = CopyGame(dir);
    const fs::path folder = fs::path(qpr).parent_path();
    fs::create_directory(folder / "Walk.qor");  // the new module's file cannot be written
    const auto before = Folder(folder);
    const Outcome r = Qor("wizard loop " + Quoted(qpr) +
                          " --map Meadow --module Walk --init WalkInit --render WalkDraw");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("the project was not saved"), std::string::npos) << r.out;
    EXPECT_TRUE(Folder(folder) == before);
}

// Names that would not build are refused where they enter, with the reason.
TEST(MembersByName, WizardAndAssetNamesAreChecked) {
    TempDir dir;
    const std::string qpr = CopyGame(dir);
    DropMemberLines(qpr, "HIScore", "HIScore.qor");
    const std::string grass = dir.Path().string() + "/grass.png";
    ASSERT_EQ(Qor("asset export " + Quoted(qpr) + " Grass -o " + Quoted(grass)).status, 0);
    const auto before = Folder(fs::path(qpr).parent_path());
    struct Case {
        std::string args;
        std::string reason;
    } cases[] = {
        {"wizard loop P --map Meadow --module Locate", "Locate is a word of QOR-Basic"},
        {"wizard loop P --map Meadow --module Random", "Random is a built-in routine"},
        {"wizard loop P --map Meadow --module If", "If is a word of QOR-Basic"},
        {"wizard loop P --map Meadow --module play", "There is already a file named Play"},
        {"wizard loop P --map Meadow --init Score", "Score is declared already in the module Main"},
        {"wizard hiscore P --names ''", "Please enter a name for the table of names"},
        {"wizard hiscore P --names 'A B'", "can't contain blanks"},
        {"wizard hiscore P --names Main", "There is already a file named Main"},
        {"wizard hiscore P --names Sprite", "Sprite is a word of QOR-Basic"},
        {"wizard hiscore P --names Play", "There is already a file named Play"},
        {"wizard hiscore P --scores If", "If is a word of QOR-Basic"},
        {"wizard hiscore P --names \"$(printf 'X\\nY')\"",
         "must start with a letter and hold only"},
        {"wizard hiscore P --scores Score", "Score is declared already in the module Main"},
        {"wizard hiscore P --scores EnterString", "used by the new module itself"},
        {"wizard hiscore P --names hiscore", "HIScore names the new module"},
        {"asset import P " + Quoted(grass) + " --tile grass", "another file named Grass"},
    };
    for (const Case& c : cases) {
        std::string args = c.args;
        args.replace(args.find(" P "), 3, " " + Quoted(qpr) + " ");
        SCOPED_TRACE(args);
        const Outcome r = Qor(args);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
        EXPECT_TRUE(Folder(fs::path(qpr).parent_path()) == before);
    }
    // A name that passes builds.
    const Outcome ok =
        Qor("wizard hiscore " + Quoted(qpr) + " --names Names1 --scores Scores1 --type Integer");
    EXPECT_EQ(ok.status, 0) << ok.out;
    const Outcome built = Qor("build " + Quoted(qpr) + " --out " + Quoted(dir / "out"));
    EXPECT_EQ(built.status, 0) << built.out;
}

// A map without its size block built as an empty 0 x 0 map; now the build says so and fails.
TEST(MembersByName, AMapWithoutItsSizeFailsTheBuild) {
    TempDir dir;
    const std::string qpr = CopyGame(dir);
    const fs::path map = fs::path(qpr).parent_path() / "Meadow.map";
    std::string bytes = ReadFile(map);
    const std::string info =
        "MapInfo\r\nMapWidth\r\n 3\r\nMapHeight\r\n 1\r\nScrInitTop\r\n 0\r\n"
        "ScrInitLeft\r\n 0\r\n\r\n";
    ASSERT_EQ(bytes.rfind(info, 0), 0u);
    ASSERT_TRUE(WriteFile(map, bytes.substr(info.size())));
    const Outcome r = Qor("build " + Quoted(qpr) + " --out " + Quoted(dir / "out"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("The map Meadow has no MapInfo block"), std::string::npos) << r.out;
    EXPECT_TRUE(!fs::exists(dir / "out") || fs::is_empty(dir / "out"));
}

// Planted links and special files at an output: the safe writer's cases from the outside.
TEST(SafeWriter, PicturesNeverWriteThroughAPlantedLink) {
    TempDir dir;
    const std::string qpr = CopyGame(dir);
    const std::string victim = dir / "victim.txt";
    ASSERT_TRUE(WriteFile(victim, "precious"));
    const std::string out = dir / "OUT.png";
    fs::create_symlink(victim, out + ".tmp");
    const Outcome r = Qor("asset export " + Quoted(qpr) + " Title -o " + Quoted(out));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_EQ(ReadFile(out).substr(1, 3), "PNG");
}

TEST(SafeWriter, AFifoOutputStaysAFifoAndGetsTheBytes) {
    TempDir dir;
    const std::string qpr = CopyGame(dir);
    const std::string fifo = dir / "listing";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader is there before the writer, so neither waits for the other.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Outcome r = Qor("asset export " + Quoted(qpr) + " Grass -o " + Quoted(fifo));
    EXPECT_EQ(r.status, 0) << r.out;
    char head[4] = {};
    EXPECT_EQ(::read(reader, head, sizeof head), 4);
    EXPECT_EQ(std::string(head + 1, 3), "PNG");
    ::close(reader);
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(SafeWriter, ADeviceOutputIsWrittenInPlace) {
    TempDir dir;
    const std::string qpr = CopyGame(dir);
    // A null device of our own: the real one must never be at stake in a test.
    const std::string device = dir / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device nodes here";
    const Outcome r = Qor("compile " + Quoted(qpr) + " -o " + Quoted(device));
    EXPECT_EQ(r.status, 0) << r.out;
    struct stat st {};
    ASSERT_EQ(::lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A member file that is a link to a shared file stays a link; the shared file is written.
TEST(SafeWriter, ALinkedMemberStaysALink) {
    TempDir dir;
    const std::string qpr = CopyGame(dir);
    const fs::path folder = fs::path(qpr).parent_path();
    const fs::path shared = dir.Path() / "shared";
    fs::create_directory(shared);
    fs::rename(folder / "Grass.til", shared / "Grass.til");
    fs::create_symlink("../shared/Grass.til", folder / "Grass.til");
    const std::string bytes = ReadFile(shared / "Grass.til");
    struct stat before {};
    ASSERT_EQ(::stat((shared / "Grass.til").c_str(), &before), 0);
    const Outcome loop = Qor("wizard loop " + Quoted(qpr) +
                             " --map Meadow --module Walk --init WalkInit --render WalkDraw");
    ASSERT_EQ(loop.status, 0) << loop.out;
    EXPECT_TRUE(fs::is_symlink(folder / "Grass.til"));
    struct stat after {};
    ASSERT_EQ(::stat((shared / "Grass.til").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // written anew beside itself, atomically
    EXPECT_EQ(ReadFile(shared / "Grass.til"), bytes);
    // No temporary is left beside either.
    for (const auto& e : fs::directory_iterator(shared))
        EXPECT_EQ(e.path().filename(), "Grass.til");
}

// Program and data files are read only when they are regular files the calculator could hold.
TEST(InputFiles, RunRefusesDevicesFifosAndHugeFiles) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir / "huge.89z";
    ASSERT_TRUE(WriteFile(huge, std::string(300 * 1024, '\0')));
    const std::string small = dir / "small.89z";
    ASSERT_TRUE(WriteFile(small, std::string(100, '\0')));
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"run /dev/zero --timeout 1", "cannot read /dev/zero: not a regular file"},
        {"run " + Quoted(fifo) + " --timeout 1", "not a regular file"},
        {"run " + Quoted(huge) + " --timeout 1",
         "file too large (307200 bytes); the calculator holds at most 262144 bytes"},
        {"run " + Quoted(small) + " --data /dev/zero --timeout 1",
         "cannot read /dev/zero: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = Qor(c.args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

// A BMP that ends before its pixels do is refused, not read with pixels nobody wrote.
TEST(InputFiles, ATruncatedBmpIsRefused) {
    TempDir dir;
    const std::string qpr = CopyGame(dir);
    // An 8 x 8 picture of 24 bits: 54 header bytes and 8 rows of 24 bytes.
    std::string bmp = "BM";
    auto u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) bmp += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        bmp += static_cast<char>(v & 0xFF);
        bmp += static_cast<char>(v >> 8);
    };
    u32(54 + 192), u32(0), u32(54), u32(40), u32(8), u32(8), u16(1), u16(24), u32(0), u32(192);
    u32(2835), u32(2835), u32(0), u32(0);
    bmp += std::string(192, '\xff');
    const std::string whole = dir / "whole.bmp", cut = dir / "cut.bmp";
    ASSERT_TRUE(WriteFile(whole, bmp));
    ASSERT_TRUE(WriteFile(cut, bmp.substr(0, 100)));
    const auto before = Folder(fs::path(qpr).parent_path());
    for (const char* option : {"--tile Pebble", "--bitmap Pebble"}) {
        SCOPED_TRACE(option);
        const Outcome r = Qor("asset import " + Quoted(qpr) + " " + Quoted(cut) + " " + option);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("is cut short: its pixels need 246 bytes and the file holds 100"),
                  std::string::npos)
            << r.out;
        EXPECT_TRUE(Folder(fs::path(qpr).parent_path()) == before);
    }
    const Outcome ok = Qor("asset import " + Quoted(qpr) + " " + Quoted(whole) + " --tile Pebble");
    EXPECT_EQ(ok.status, 0) << ok.out;
}

}  // namespace
