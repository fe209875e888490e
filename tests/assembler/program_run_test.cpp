// Built programs run on a 68000: the calculator's loader is done as the operating system does it
// (length word, relocation table walked back from the tag), the routine table is a set of stubs,
// and the program must come back to its caller having drawn what it was meant to draw.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestMachine.h"
#include "TestSupport.h"
#include "core/assembler/Assembler.h"
#include "core/compiler/Build.h"
#include "support/Files.h"

namespace qor {
namespace {

using test::Machine;

constexpr uint32_t Handle = 0x20000;  // the variable's block: length word, then the contents
constexpr uint32_t Base = Handle + 2;

// Relocates as the system's loader does: from the tag backwards, (target, location) pairs until
// a location of 0; base + target is stored at base + location.
void Load(Machine& m, std::string_view contents) {
    m.Word(Handle, static_cast<uint16_t>(contents.size()));
    m.Bytes(Base, contents);
    uint32_t cursor = Base + static_cast<uint32_t>(contents.size()) - 1;
    for (;;) {
        const auto word = [&](uint32_t a) {
            return static_cast<uint32_t>(static_cast<unsigned char>(m.Bytes(a, 1)[0]) << 8 |
                                         static_cast<unsigned char>(m.Bytes(a + 1, 1)[0]));
        };
        const uint32_t location = word(cursor - 2);
        if (location == 0) break;
        const uint32_t target = word(cursor - 4);
        m.Long(Base + location, Base + target);
        cursor -= 4;
    }
}

std::string CString(Machine& m, uint32_t address) {
    std::string s;
    for (char c;
         (c = m.Bytes(address + static_cast<uint32_t>(s.size()), 1)[0]) != 0 && s.size() < 200;)
        s += c;
    return s;
}

// The routines a compiled program calls, done just enough to let it run to its end.
struct FakeSystem {
    std::vector<std::string> drawn;  // DrawStr texts
    uint32_t heap = 0x60000;

    void Install(Machine& m) {
        auto alloc = [this](uint32_t size) {
            const uint32_t p = heap + 2;
            heap += (size + 2 + 7) & ~7u;
            return p;
        };
        m.routines[0xA2] = [alloc](Machine& mm) { mm.Reg(test::A0, alloc(mm.Arg(4))); };
        m.routines[0x92] = [this](Machine& mm) {  // HeapAllocHigh: one handle
            heapBlock = heap;
            heap += (mm.Arg(4) + 15) & ~7u;
            mm.Reg(test::D0, 0x55);
        };
        m.routines[0x96] = [this](Machine& mm) { mm.Reg(test::A0, heapBlock); };
        m.routines[0x26A] = [](Machine& mm) {  // memcpy
            const uint32_t d = mm.Arg(4), s = mm.Arg(8), n = mm.Arg(12);
            mm.Bytes(d, mm.Bytes(s, n));
            mm.Reg(test::A0, d);
        };
        m.routines[0x1A9] = [this](Machine& mm) { drawn.push_back(CString(mm, mm.Arg(8))); };
        m.routines[0x51] = [](Machine& mm) { mm.Reg(test::D0, 13); };  // ngetchx: ENTER
        m.routines[0xF0] = [](Machine& mm) { mm.Reg(test::D0, mm.ArgWord(4)); };
        m.routines[0xF3] = [](Machine& mm) { mm.Reg(test::D0, 1); };  // timer expired
        m.routines[0x53] = [](Machine& mm) {                          // sprintf: "7"
            mm.Bytes(mm.Arg(4), std::string_view("7", 2));
            mm.Reg(test::D0, 1);
        };
        m.routines[0x27E] = [](Machine& mm) {
            mm.Reg(test::D0, static_cast<uint32_t>(CString(mm, mm.Arg(4)).size()));
        };
        m.Bytes(0x60001B, std::string_view("\xFF", 1));  // no key held down
    }
    uint32_t heapBlock = 0;
};

struct RunCase {
    const char* folder;
    const char* qpr;
    std::vector<std::string> mustDraw;  // the first texts drawn, in order
};

TEST(ProgramRun, CompiledProgramsRunToTheirEnd) {
    const RunCase cases[] = {
        {QOR_SOURCE_DIR "/examples/demo", "demo.qpr", {"Hello"}},
        {QOR_TEST_DATA_DIR "/stress",
         "stress.qpr",
         {"Stress", "small", "small", "three", "small", "small", "big", "big", "big", "big", "big",
          "Score "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qpr);
        const test::TempDir temp("qor-run");
        const auto dir = temp.Path() / "project";
        std::filesystem::copy(c.folder, dir, std::filesystem::copy_options::recursive);
        const std::string cmd = std::string(QOR_BINARY_DIR) + "/src/cli/qor build " +
                                (dir / c.qpr).string() + " > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::string file =
            test::ReadFile(dir / (std::filesystem::path(c.qpr).stem().string() + ".89z"));
        ASSERT_GT(file.size(), 90u);
        const std::string contents = file.substr(88, file.size() - 90);

        for (bool hw2 : {false, true}) {
            Machine m(hw2);
            FakeSystem system;
            system.Install(m);
            Load(m, contents);
            const std::string screen(3840, '\x5A');
            m.Bytes(0x4C00, screen);
            m.Reg(test::D3, 0x33333333);
            m.Reg(test::A6, 0x66666666);
            const uint32_t sp = m.Reg(test::A7);
            ASSERT_EQ(m.Call(Base, Machine::Stop, 20000000), "");
            EXPECT_EQ(m.Reg(test::A7), sp);  // the stack is balanced
            EXPECT_EQ(m.Reg(test::D3), 0x33333333u);
            EXPECT_EQ(m.Reg(test::A6), 0x66666666u);
            EXPECT_TRUE(m.Bytes(0x4C00, 3840) == screen);  // the screen saved and restored
            ASSERT_GE(system.drawn.size(), c.mustDraw.size());
            const std::vector<std::string> first(
                system.drawn.begin(), system.drawn.begin() + static_cast<long>(c.mustDraw.size()));
            EXPECT_EQ(first, c.mustDraw);
        }
    }
}

// Numbers in string expressions, the built-in string functions after other pieces, and a Long
// division by zero: compiled, assembled by our assembler, loaded and run, the texts drawn read
// back. The stand-in sprintf formats "%i" (a word argument) and "%li" (a long) as the system does.
TEST(ProgramRun, NumbersInTextAndStringFunctionsAtTheLimit) {
    Project project;
    const int n = project.FreeEntry();
    project.File(n).Name = "M";
    project.File(n).Kind = FileKind::Module;
    std::string text;
    for (const char* line : {
             "Procedure MAIN",
             "Local s as String",
             "Local i as Integer",
             "Local n as Long",
             "Local z as Long",
             "Local t as String",
             "i = -123",
             "n = -70000",
             "z = 0",
             "s = \"i=\" & i & \" n=\" & n & \" \" & (i * 2) & \"/\" & (n / 7)",
             "Locate 0,0,s,1",
             "t = \"0123456789012345678901234567890123456789\"",
             "s = t & Left(\"abcdefghijklmnop\", 15)",
             "Locate 0,8,s,1",
             "s = t & \"abcdefgh\" & Right(\"uvwxyz\", 4) & Chr(65)",
             "Locate 0,16,s,1",
             "s = Mid(t, 3, 4) & \"|\" & (n / z) & \"|\" & (z / z + 5)",
             "Locate 0,24,s,1",
         })
        text += std::string(line) + "\r\n";
    project.File(n).Text = text;
    RecordingOutput out;
    const compiler::CompileResult r = compiler::CompileProject(project, out);
    ASSERT_FALSE(r.Failed) << test::Log(out);
    const ProgramImage image = AssembleProgram(r.Text);
    for (const auto& m : image.messages) ADD_FAILURE() << m.text;
    ASSERT_TRUE(image.ok);

    Machine m(true);
    FakeSystem system;
    system.Install(m);
    m.routines[0x53] = [](Machine& mm) {  // sprintf(buffer, format, value)
        const std::string format = CString(mm, mm.Arg(8));
        const long value = format == "%li"
                               ? static_cast<long>(static_cast<int32_t>(mm.Arg(12)))
                               : static_cast<long>(static_cast<int16_t>(mm.ArgWord(12)));
        ASSERT_TRUE(format == "%i" || format == "%li") << format;
        const std::string digits = std::to_string(value);
        mm.Bytes(mm.Arg(4), std::string_view(digits.c_str(), digits.size() + 1));
        mm.Reg(test::D0, static_cast<uint32_t>(digits.size()));
    };
    Load(m, image.contents);
    const uint32_t sp = m.Reg(test::A7);
    ASSERT_EQ(m.Call(Base, Machine::Stop, 20000000), "");
    EXPECT_EQ(m.Reg(test::A7), sp);
    const std::vector<std::string> expected = {
        "i=-123 n=-70000 -246/-10000",
        "0123456789012345678901234567890123456789abcdefghi",  // 49 characters: Left stops at the
                                                              // limit
        "0123456789012345678901234567890123456789abcdefghw",  // Right after a cut literal, Chr
                                                              // finds no room
        "2345|0|5",                                           // a zero Long divisor gives 0
    };
    EXPECT_EQ(system.drawn, expected);
}

}  // namespace
}  // namespace qor
