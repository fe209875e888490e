// The inline built-ins run on a 68000: numbers, the string functions with lengths beyond the
// text, empty texts, and the 49-character bound of the result buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "LineCheck.h"
#include "TestBuild.h"
#include "support/M68k.h"

namespace qor::librarytest {
namespace {

constexpr uint32_t CodeBase = 0x1000;
constexpr uint32_t TextAt = 0x8000;    // the argument text
constexpr uint32_t ResultAt = 0x9000;  // the result buffer
constexpr uint32_t StackTop = 0x3F000;

// Runs one built-in with the argument block given (first argument first). Returns d0; the
// result buffer is left in the runner.
class BuiltInRun {
public:
    explicit BuiltInRun(const std::string& name, int randValue = 0) {
        cpu.Write(CodeBase, Image(name, randValue));
        cpu.Write(ResultAt, std::vector<uint8_t>(128, 0xEE));
    }

    void Text(const std::string& s) {
        std::vector<uint8_t> bytes(s.begin(), s.end());
        bytes.push_back(0);
        bytes.push_back('X');  // a byte after the terminating zero that must never be copied
        cpu.Write(TextAt, bytes);
    }

    // words: each argument as {size, value}, first argument first. a5 holds the limit of the
    // string being built (the 50th byte of the result buffer unless given) and must come back
    // unchanged.
    uint32_t Call(std::initializer_list<std::pair<int, uint32_t>> args,
                  uint32_t limit = ResultAt + 49) {
        std::vector<std::pair<int, uint32_t>> list(args);
        uint32_t sp = StackTop;
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            sp -= static_cast<uint32_t>(it->first);
            if (it->first == 2)
                cpu.WriteWord(sp, static_cast<uint16_t>(it->second));
            else
                cpu.WriteLong(sp, it->second);
        }
        cpu.SetReg(15, sp);
        cpu.SetReg(13, limit);
        EXPECT_EQ(cpu.Call(CodeBase), "");
        EXPECT_EQ(cpu.Reg(15), sp) << "stack balanced";
        EXPECT_EQ(cpu.Reg(13), limit) << "a5 kept";
        return cpu.Reg(0);
    }

    // The characters written at the result address, up to where a6 was left; the byte after
    // them must still be the untouched filler.
    std::string Result() {
        const uint32_t end = cpu.Reg(14);
        EXPECT_GE(end, ResultAt);
        EXPECT_LE(end, ResultAt + 100);
        const auto bytes = cpu.Read(ResultAt, end - ResultAt + 1);
        EXPECT_EQ(bytes.back(), 0xEE) << "wrote past the result";
        return std::string(bytes.begin(), bytes.end() - 1);
    }

    test::M68k cpu;

private:
    // The built-in between a wrapper that keeps the return address aside, so the text finds its
    // arguments at (a7) as after the compiler's pushes. Assembled once per name.
    static std::vector<uint8_t> Image(const std::string& name, int randValue) {
        static std::map<std::pair<std::string, int>, std::vector<uint8_t>> cache;
        auto it = cache.find({name, randValue});
        if (it != cache.end()) return it->second;
        LibraryBuild t(EmptyProject());
        const std::string code = t.Code(name + ":");
        const std::string gnu =
            "entry:\n\tmove.l (a7)+,retsave\n" + ToGnuSyntax(code) +
            "\tmove.l retsave,-(a7)\n\trts\nretsave:\n\t.long 0\nrand:\n\tmove.w #" +
            std::to_string(randValue) + ",d0\n\trts\n";
        const test::GnuObject image = GnuAssemble(gnu, CodeBase);
        EXPECT_EQ(image.errors, "");
        return cache[{name, randValue}] = image.Bytes();
    }
};

int16_t Word(uint32_t v) { return static_cast<int16_t>(v & 0xFFFF); }

TEST(BuiltInRun, AbsIntAndRandom) {
    for (const auto& [n, expected] :
         std::vector<std::pair<int, int>>{{-5, 5}, {-32768, -32768}, {7, 7}, {0, 0}}) {
        BuiltInRun r("AbsInt");
        EXPECT_EQ(Word(r.Call({{2, static_cast<uint32_t>(n)}})), expected) << n;
    }
    const struct {
        int n, rand, expected;
    } randoms[] = {{6, 32767, 5}, {6, 0, 0}, {100, 16384, 50}, {1, 32767, 0}};
    for (const auto& c : randoms) {
        BuiltInRun r("Random", c.rand);
        EXPECT_EQ(Word(r.Call({{2, static_cast<uint32_t>(c.n)}})), c.expected)
            << c.n << " " << c.rand;
    }
}

TEST(BuiltInRun, LenValIntValLong) {
    const struct {
        const char* fn;
        const char* text;
        int32_t expected;
    } cases[] = {
        {"Len", "hello", 5},           {"Len", "", 0},
        {"ValInt", "123", 123},        {"ValInt", "", 0},
        {"ValInt", "-42", -42},        {"ValInt", "12ab", 12},
        {"ValInt", "32767", 32767},    {"ValInt", "-", 0},
        {"ValLong", "100000", 100000}, {"ValLong", "", 0},
        {"ValLong", "-70000", -70000}, {"ValLong", "2147483647", 2147483647},
        {"ValLong", "7x9", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fn) + "(\"" + c.text + "\")");
        BuiltInRun r(c.fn);
        r.Text(c.text);
        const uint32_t d0 = r.Call({{4, TextAt}});
        if (std::string(c.fn) == "ValLong")
            EXPECT_EQ(static_cast<int32_t>(d0), c.expected);
        else
            EXPECT_EQ(Word(d0), c.expected);
    }
}

TEST(BuiltInRun, LeftRightMidStayWithinTheTextAndTheBuffer) {
    const std::string longText(49, 'a');
    const struct {
        const char* fn;
        std::string text;
        int a, b;  // length, or start and length for Mid
        std::string expected;
    } cases[] = {
        {"Left", "hello", 3, 0, "hel"},
        {"Left", "hi", 10, 0, "hi"},
        {"Left", "hello", 0, 0, ""},
        {"Left", "hello", -3, 0, ""},
        {"Left", "", 4, 0, ""},
        {"Left", longText, 32767, 0, longText},
        {"Right", "hello", 3, 0, "llo"},
        {"Right", "hi", 10, 0, "hi"},
        {"Right", "hello", 0, 0, ""},
        {"Right", "hello", -1, 0, ""},
        {"Right", "", 3, 0, ""},
        {"Right", "hello", 5, 0, "hello"},
        {"Mid", "hello", 2, 3, "ell"},
        {"Mid", "hello", 4, 10, "lo"},
        {"Mid", "hello", 9, 2, ""},
        {"Mid", "hello", 6, 1, ""},
        {"Mid", "hello", 0, 2, "he"},
        {"Mid", "hello", -5, 1, "h"},
        {"Mid", "hello", 1, 0, ""},
        {"Mid", "", 1, 5, ""},
        {"Mid", longText, 1, 500, longText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fn) + "(\"" + c.text + "\", " + std::to_string(c.a) + ", " +
                     std::to_string(c.b) + ")");
        BuiltInRun r(c.fn);
        r.Text(c.text);
        if (std::string(c.fn) == "Mid")
            r.Call({{4, TextAt},
                    {2, static_cast<uint32_t>(c.a)},
                    {2, static_cast<uint32_t>(c.b)},
                    {4, ResultAt}});
        else
            r.Call({{4, TextAt}, {2, static_cast<uint32_t>(c.a)}, {4, ResultAt}});
        EXPECT_EQ(r.Result(), c.expected);
    }
}

TEST(BuiltInRun, ALongerSourceIsCutToOneBuffer) {
    // A source that does not fit a buffer (a corrupted or foreign text) still gives at most 49
    // characters, so the caller's 50-byte buffer is never overrun by the function itself.
    const std::string text(80, 'z');
    for (const char* fn : {"Left", "Right"}) {
        BuiltInRun r(fn);
        r.Text(text);
        r.Call({{4, TextAt}, {2, 200}, {4, ResultAt}});
        EXPECT_EQ(r.Result(), std::string(49, 'z')) << fn;
    }
    BuiltInRun mid("Mid");
    mid.Text(text);
    mid.Call({{4, TextAt}, {2, 2}, {2, 300}, {4, ResultAt}});
    EXPECT_EQ(mid.Result(), std::string(49, 'z'));
}

TEST(BuiltInRun, ChrWritesOneCharacter) {
    BuiltInRun r("Chr");
    r.Call({{2, 65}, {4, ResultAt}});
    EXPECT_EQ(r.Result(), "A");
}

// After other pieces of the string being built only the room up to a5 is left.
TEST(BuiltInRun, AResultAfterOtherPiecesStopsAtTheLimit) {
    const struct {
        const char* fn;
        uint32_t room;  // characters left before the limit
        std::string expected;
    } cases[] = {
        {"Left", 3, "hel"}, {"Left", 0, ""}, {"Right", 2, "el"}, {"Right", 0, ""},
        {"Mid", 2, "el"},   {"Mid", 0, ""},  {"Chr", 1, "A"},    {"Chr", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fn) + " with room " + std::to_string(c.room));
        BuiltInRun r(c.fn);
        r.Text("hello");
        const std::string fn = c.fn;
        const uint32_t limit = ResultAt + c.room;
        if (fn == "Mid")
            r.Call({{4, TextAt}, {2, 2}, {2, 4}, {4, ResultAt}}, limit);
        else if (fn == "Chr")
            r.Call({{2, 65}, {4, ResultAt}}, limit);
        else
            r.Call({{4, TextAt}, {2, fn == "Left" ? 5u : 4u}, {4, ResultAt}}, limit);
        EXPECT_EQ(r.Result(), c.expected);
    }
}

}  // namespace
}  // namespace qor::librarytest
