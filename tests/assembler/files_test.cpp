// The linker, the calculator program and map files, and Assemble writing them to a folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "core/build/BuildProject.h"
#include "core/calc/VariableFile.h"
#include "core/project/Project.h"
#include "support/Files.h"

#ifdef QOR_HAVE_TIFILES
#define restrict __restrict  // the C headers of libticonv use the C keyword
#include <tifiles.h>
#undef restrict
#endif

namespace qor {
namespace {

// The build's back end on an assembly text, writing into folder.
BuildArtefacts Built(std::string_view text, const Project& p, const std::string& folder,
                     BuildOutput& out) {
    BuildOptions options;
    options.OutputFolder = folder;
    return BuildFromAssembly(std::string(text), p, out, options);
}

using test::Hex;
using test::Text;
namespace fs = std::filesystem;

using test::ReadFile;
using TempFolder = test::TempDir;

LinkResult LinkText(const std::string& text) {
    Assembly a;
    a.Run(text);
    return LinkProgram(a);
}

uint16_t Le16(const std::string& f, std::size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(f[at]) |
                                 static_cast<unsigned char>(f[at + 1]) << 8);
}

TEST(Linker, PaddingLibrariesRelocationsAndTag) {
    // 6 bytes of code and data: NOP padding, terminator, tag.
    EXPECT_EQ(Hex(LinkText(Text({"\tmove.l\t#5,d0"})).contents), "203C 0000 0005 4E71 0000 F3");
    // 5 bytes: 00 then NOP; rand follows at 8.
    const auto withRand = LinkText(Text({"\tbsr\trand", "x\tdc.b\t\"\",0"}));
    EXPECT_EQ(Hex(withRand.contents.substr(0, 8)), "6100 0006 0000 4E71");
    EXPECT_EQ(withRand.contents.substr(8, 56), RandomLibrary());
    EXPECT_EQ(Hex(withRand.contents.substr(64)), "0000 F3");
    // Fix-ups go last recorded first.
    const auto relocated =
        LinkText(Text({"\tmove.l\t#a,d0", "\tmove.l\t#b,d1", "a\tdc.w\t$1234", "b\tdc.w\t$5678"}));
    EXPECT_EQ(Hex(relocated.contents),
              "203C 0000 000C 223C 0000 000E 1234 5678 0000 000E 0008 000C 0002 F3");
    // Both libraries: random first, then grayscale.
    const auto both = LinkText(Text({"\tbsr\tGrayOn", "\tbsr\trand"}));
    ASSERT_EQ(both.contents.size(), 8u + 56 + 936 + 3);
    EXPECT_EQ(both.contents.substr(8, 56), RandomLibrary());
    EXPECT_EQ(both.contents.substr(64, 936), GrayscaleLibrary());
}

TEST(Linker, ProgramsTheLengthWordCannotDescribeFail) {
    const auto fits = LinkText(Text({"big\tds\t65500"}));
    EXPECT_TRUE(fits.ok);
    const auto tooBig = LinkText(Text({"big\tds\t65533"}));  // 65533 + 3 padding + 3
    EXPECT_FALSE(tooBig.ok);
    EXPECT_NE(tooBig.error.find("Program too large"), std::string::npos);
}

TEST(CalcFile, LayoutByteForByte) {
    VariableFileSpec spec;
    spec.name = "abc";
    const std::string contents = LinkText(Text({"\tmove.l\t#5,d0"})).contents;
    const std::string f = WriteVariableFile(CalcModel::Ti89, spec, contents);
    ASSERT_EQ(f.size(), 101u);
    EXPECT_EQ(f.substr(0, 8), "**TI89**");
    EXPECT_EQ(Hex(f.substr(8, 10)), "0100 6D61 696E 0000 0000");
    EXPECT_EQ(f.substr(18, 40), std::string(40, '\0'));
    EXPECT_EQ(Hex(f.substr(58, 6)), "0100 5200 0000");
    EXPECT_EQ(Hex(f.substr(64, 12)), "6162 6300 0000 0000 2100 0000");
    EXPECT_EQ(Hex(f.substr(76, 12)), "6500 0000 A55A 0000 0000 000B");
    EXPECT_EQ(f.substr(88, 11), contents);
    unsigned sum = 0x0B;
    for (unsigned char c : contents) sum += c;
    EXPECT_EQ(Le16(f, 99), sum & 0xFFFF);
    const std::string f92 = WriteVariableFile(CalcModel::Ti92Plus, spec, contents);
    EXPECT_EQ(f92.substr(0, 8), "**TI92P*");
    EXPECT_EQ(f92.substr(8), f.substr(8));
    spec.name = "longername";
    EXPECT_EQ(WriteVariableFile(CalcModel::Ti89, spec, contents).substr(64, 8), "longerna");
}

// A 240 x 128 block of the pool painted with one colour at (x, y).
void Paint(Project& p, int slot, int x, int y, int16_t colour) {
    TiBitmapData& b = p.Bitmap(slot);
    b.width = ScreenWidth;
    b.height = ScreenHeight;
    b.At(x, y) = colour;
}

int AddMap(Project& p, const std::string& name, int w, int h, int link) {
    const int n = p.FreeEntry();
    ProjectFile& f = p.File(n);
    f.Name = name;
    f.Kind = FileKind::Map;
    f.Link = static_cast<int16_t>(link);
    f.Text = "MapInfo\r\nMapWidth\r\n " + std::to_string(w) + "\r\nMapHeight\r\n " +
             std::to_string(h) + "\r\nScrInitTop\r\n 0\r\nScrInitLeft\r\n 0\r\n\r\nSprite\r\n";
    return n;
}

TEST(MapFile, PlanesAndTrailer) {
    Project p;
    AddMap(p, "level", 1, 1, 1);
    Paint(p, 1, 0, 0, ColorBlack);
    Paint(p, 1, 9, 1, ColorLightGrey);
    Paint(p, 1, 239, 127, ColorDarkGrey);
    Paint(p, 1, 1, 0, ColorWhite);
    const MapVariable m = ConvertMap(p);
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.error, "");
    ASSERT_EQ(m.contents.size(), 7687u);
    EXPECT_EQ(Hex(m.contents.substr(0, 2)), "8000");
    EXPECT_EQ(Hex(m.contents.substr(30, 2)), "0040");
    EXPECT_EQ(Hex(m.contents.substr(3840, 2)), "8000");
    EXPECT_EQ(Hex(m.contents.substr(3840 + 3839, 1)), "01");
    EXPECT_EQ(Hex(m.contents.substr(3839, 1)), "00");
    EXPECT_EQ(m.contents.substr(7680), std::string("\0MAPS\0\xF8", 7));
    VariableFileSpec spec{m.name, 0x1C, std::string("main\0\0\x76\x0A", 8)};
    EXPECT_EQ(WriteVariableFile(CalcModel::Ti89, spec, m.contents).size(), 7777u);
}

TEST(MapFile, WideMapRowsJoinBlocksAndOnlyTheFirstMapCounts) {
    Project p;
    AddMap(p, "wide", 2, 1, 9);
    AddMap(p, "second", 1, 1, 1);
    Paint(p, 9, 0, 0, ColorBlack);
    Paint(p, 10, 0, 0, ColorLightGrey);
    Paint(p, 10, 0, 1, ColorDarkGrey);
    const MapVariable m = ConvertMap(p);
    EXPECT_EQ(m.name, "wide");
    ASSERT_EQ(m.contents.size(), 2u * 7680 + 7);
    EXPECT_EQ(Hex(m.contents.substr(0, 1)), "80");   // block 1 starts the row
    EXPECT_EQ(Hex(m.contents.substr(30, 1)), "80");  // block 2 follows after 30 bytes
    EXPECT_EQ(Hex(m.contents.substr(60, 1)), "00");  // next row
    EXPECT_EQ(Hex(m.contents.substr(7680 + 30, 1)), "00");
    EXPECT_EQ(Hex(m.contents.substr(7680 + 90, 1)), "80");  // dark grey in row 1 of block 2
}

TEST(MapFile, SizeFromTheDescription) {
    struct SizeCase {
        const char* text;
        int w, h;
    };
    const SizeCase cases[] = {
        {"MapInfo\r\nMapWidth\r\n 3\r\nMapHeight\r\n 2\r\nScrInitTop\r\n 5\r\nScrInitLeft\r\n "
         "0\r\n\r\n",
         3, 2},
        {"MapInfo\r\nMapWidth\r\n 3\r\nMapHeight\r\n 2\r\nScrInitTop\r\n 5\r\nScrInitLeft\r\n 0", 0,
         0},
        {"Sprite\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n\r\nMapInfo\r\nMapWidth\r\n 4\r\nMapHeight\r\n "
         "1\r\n"
         "ScrInitTop\r\n 0\r\nScrInitLeft\r\n 0\r\n\r\n",
         4, 1},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int w = -1, h = -1;
        ReadMapSize(c.text, w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    Project p;
    const int n = AddMap(p, "huge", 5, 1, 1);
    EXPECT_NE(ConvertMap(p).error, "");
    p.File(n).Text = "";
    const MapVariable empty = ConvertMap(p);
    EXPECT_EQ(empty.error, "");
    EXPECT_EQ(empty.contents, std::string("\0MAPS\0\xF8", 7));
}

#ifdef QOR_HAVE_TIFILES
// Reads a written file with libtifiles and checks what it says against what we meant.
void CheckWithTifiles(const fs::path& path, ::CalcModel model, const std::string& name, int type,
                      const std::string& contents) {
    SCOPED_TRACE(path.string());
    FileContent* c = tifiles_content_create_regular(CALC_NONE);
    ASSERT_EQ(tifiles_file_read_regular(path.c_str(), c), 0);
    EXPECT_EQ(c->model, model);
    EXPECT_STREQ(c->default_folder, "main");
    ASSERT_EQ(c->num_entries, 1u);
    const VarEntry* v = c->entries[0];
    EXPECT_EQ(std::string(v->name), name);
    EXPECT_EQ(v->type, type);
    ASSERT_EQ(v->size, contents.size() + 2);
    EXPECT_EQ(v->data[0] << 8 | v->data[1], static_cast<int>(contents.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v->data) + 2, contents.size()), contents);
    EXPECT_EQ(c->checksum, c->stored_checksum);
    tifiles_content_delete_regular(c);
}

TEST(CalcFile, LibtifilesReadsEveryWrittenFile) {
    tifiles_library_init();
    TempFolder dir;
    Project p;
    p.Settings.OnCalcName = "game";
    AddMap(p, "level1", 2, 2, 1);
    Paint(p, 6, 100, 100, ColorBlack);
    RecordingOutput out;
    const std::string text = Text({"_main:", "\tbsr\tGrayOn", "\tbsr\trand", "\tmove.l\t#msg,d0",
                                   "\trts", "msg\tdc.b\t\"hi\",0"});
    const BuildArtefacts r = Built(text, p, dir.Path().string(), out);
    EXPECT_EQ(r.ErrorCount, 0);
    ASSERT_EQ(r.WrittenPaths.size(), 4u);
    Assembly a;
    a.Run(text);
    const std::string program = LinkProgram(a).contents;
    const std::string map = ConvertMap(p).contents;
    CheckWithTifiles(dir.Path() / "game.89z", CALC_TI89, "game", 0x21, program);
    CheckWithTifiles(dir.Path() / "game.9xz", CALC_TI92P, "game", 0x21, program);
    CheckWithTifiles(dir.Path() / "level1.89z", CALC_TI89, "level1", 0x1C, map);
    CheckWithTifiles(dir.Path() / "level1.9xz", CALC_TI92P, "level1", 0x1C, map);
    tifiles_library_exit();
}
#endif

TEST(Assemble, WritesTheFilesAndListsTheLines) {
    TempFolder dir;
    Project p;
    p.Settings.OnCalcName = "abc";
    RecordingOutput out;
    const BuildArtefacts r = Built(Text({"\tnop"}), p, dir.Path().string(), out);
    EXPECT_EQ(r.WrittenPaths.size(), 2u);
    const std::string folder = dir.Path().string();
    const std::vector<std::string> expected = {"Linked",
                                               "abc.89z was successfully created at " + folder,
                                               "abc.9xz was successfully created at " + folder};
    ASSERT_EQ(out.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(out.lines[i].text, expected[i]);
    EXPECT_EQ(out.statusLog.back(), std::make_pair(2, std::string(" ")));
    EXPECT_EQ(out.statusLog[out.statusLog.size() - 2],
              std::make_pair(1, std::string("MAKE SUCCESSFUL!!")));
    EXPECT_EQ(ReadFile(dir.Path() / "abc.89z").substr(0, 8), "**TI89**");
    EXPECT_EQ(ReadFile(dir.Path() / "abc.9xz").substr(0, 8), "**TI92P*");
    EXPECT_EQ(fs::directory_iterator(dir.Path()) == fs::directory_iterator(), false);
    for (const auto& e : fs::directory_iterator(dir.Path()))
        EXPECT_TRUE(e.path().extension() == ".89z" || e.path().extension() == ".9xz") << e.path();
}

TEST(Assemble, TargetsAndMapLines) {
    struct TargetCase {
        int16_t for89, for92;
        std::vector<std::string> files;
    };
    const TargetCase cases[] = {
        {0, 1, {"prog.9xz", "lvl.9xz"}}, {1, 0, {"prog.89z", "lvl.89z"}}, {0, 0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.size());
        TempFolder dir;
        Project p;
        p.Settings.OnCalcName = "prog";
        p.Settings.CompFor89 = c.for89;
        p.Settings.CompFor92 = c.for92;
        AddMap(p, "lvl", 1, 1, 1);
        RecordingOutput out;
        const BuildArtefacts r = Built(Text({"\trts"}), p, dir.Path().string(), out);
        EXPECT_EQ(r.WrittenPaths.size(), c.files.size());
        for (const auto& f : c.files) EXPECT_TRUE(fs::exists(dir.Path() / f)) << f;
        EXPECT_EQ(test::Count(out, "Converting map..."), 1);
        EXPECT_EQ(test::Count(out, "Map conversion.."), 1);
        EXPECT_EQ(test::Count(out, "Converted"), 1);
        EXPECT_EQ(out.statusLog.back(), std::make_pair(2, std::string(" ")));
    }
}

TEST(Assemble, MapNamedLikeTheProgramReplacesItWithAWarning) {
    TempFolder dir;
    Project p;
    p.Settings.OnCalcName = "same";
    p.Settings.CompFor92 = 0;
    AddMap(p, "same", 1, 1, 1);
    RecordingOutput out;
    Built(Text({"\trts"}), p, dir.Path().string(), out);
    EXPECT_EQ(test::Count(out, "The map file same replaces the program file of the same name"), 1);
    const std::string f = ReadFile(dir.Path() / "same.89z");
    ASSERT_GT(f.size(), 73u);
    EXPECT_EQ(static_cast<unsigned char>(f[72]), 0x1C);
}

TEST(Assemble, InMemoryImage) {
    const ProgramImage good = AssembleProgram(Text({"\tbsr\trand", "\trts"}));
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(good.contents.size(), 8u + 56 + 3);
    const ProgramImage bad = AssembleProgram(Text({"\tjsr\tx"}));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.messages.size(), 2u);
}

TEST(Assemble, ErrorsAreListedButFilesWritten) {
    TempFolder dir;
    Project p;
    RecordingOutput out;
    const BuildArtefacts r = Built(Text({"\tjsr\tx", "\trts"}), p, dir.Path().string(), out);
    EXPECT_EQ(r.ErrorCount, 2);
    EXPECT_EQ(r.WrittenPaths.size(), 2u);
}

TEST(Assemble, NoBrokenFileForProgramsBeyondTheFormat) {
    TempFolder dir;
    Project p;
    RecordingOutput out;
    // A branch over 40000 bytes of code takes its long form: the program is within the format.
    std::string text = Text({"\tbra\tfar"});
    for (int i = 0; i < 10000; ++i) text += "\tmove.l\td0,d1\r\n\tmove.l\td1,d0\r\n";
    text += "far:\r\n\trts\r\n";
    const BuildArtefacts r = Built(text, p, dir.Path().string(), out);
    EXPECT_EQ(r.ErrorCount, 0) << test::Log(out);
    EXPECT_EQ(r.WrittenPaths.size(), 2u);
    // Beyond the calculator's limit: the size and the limit in one line, then no file.
    RecordingOutput big;
    std::string code = "\tlea.l\tx(pc),a0\r\n\tmove.l\tx,d0\r\n";
    const BuildArtefacts r2 =
        Built(code + Text({"\trts", "x\tds\t70000"}), p, dir.Path().string(), big);
    EXPECT_EQ(r2.WrittenPaths.size(), 0u);
    EXPECT_EQ(test::ErrorLines(big), 2) << test::Log(big);  // and "No program file written"
    // 12 bytes of code, the data, 00 00, one fix-up and F3.
    EXPECT_EQ(test::Count(big,
                          "Program too large: 70019 bytes; a program on the calculator "
                          "holds at most 65514 bytes"),
              1)
        << test::Log(big);
}

TEST(Assemble, NamesStayInsideTheOutputFolder) {
    const char* bad[] = {"../evil", "a/b", "a\\b", "..", ""};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsSafeOutputName(name));
        TempFolder dir;
        fs::create_directories(dir.Path() / "out");
        Project p;
        p.Settings.OnCalcName = name;
        AddMap(p, name[0] ? name : "x/y", 1, 1, 1);
        RecordingOutput out;
        const BuildArtefacts r = Built(Text({"\trts"}), p, (dir.Path() / "out").string(), out);
        EXPECT_EQ(r.WrittenPaths.size(), 0u);
        EXPECT_EQ(r.ErrorCount, 2);
        EXPECT_TRUE(fs::is_empty(dir.Path() / "out"));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    }
    EXPECT_TRUE(IsSafeOutputName("game.v2"));
}

TEST(Assemble, WriteFailureEndsTheBuild) {
    // A folder below a regular file cannot be written, even by root.
    TempFolder dir;
    std::ofstream(dir.Path() / "file") << "x";
    Project p;
    AddMap(p, "lvl", 1, 1, 1);
    RecordingOutput out;
    const std::string folder = (dir.Path() / "file" / "sub").string();
    const BuildArtefacts r = Built(Text({"\trts"}), p, folder, out);
    EXPECT_EQ(r.WrittenPaths.size(), 0u);
    EXPECT_EQ(test::Count(out, "Unable to write file at " + folder), 1);
    EXPECT_EQ(test::Count(out, "Converting map..."), 0);  // the build ended there
}

}  // namespace
}  // namespace qor
