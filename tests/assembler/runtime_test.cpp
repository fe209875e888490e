// The runtime libraries: images rebuilt from runtime/*.s with GNU as, and both run on a 68000
// (Unicorn) against a fake routine table, for both hardware versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "TestMachine.h"
#include "TestSupport.h"
#include "support/GnuAs.h"

namespace qor {
namespace {

using test::Machine;

// Reads a runtime source file whole; a file that cannot be opened yields an empty string.
std::string Source(const char* name) {
    std::ifstream f(std::string(QOR_SOURCE_DIR) + "/runtime/" + name);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Each prebuilt image must equal, byte for byte, what GNU as makes of its source, need no
// relocations, and have its entry points and plane pointers at the offsets named by the library's
// constants.
TEST(Runtime, ImagesAreBuiltFromTheirSources) {
    if (!test::HaveGnuAs()) GTEST_SKIP() << "m68k-linux-gnu-as is not installed";
    const auto random = test::GnuAssemble(Source("random.s"));
    ASSERT_TRUE(random.ok) << random.errors;
    EXPECT_EQ(random.text, RandomLibrary());
    EXPECT_TRUE(random.relocs.empty());
    EXPECT_EQ(random.symbols.at("rand"), 0u);
    const auto gray = test::GnuAssemble(Source("grayscale.s"));
    ASSERT_TRUE(gray.ok) << gray.errors;
    EXPECT_EQ(gray.text, GrayscaleLibrary());
    EXPECT_TRUE(gray.relocs.empty());
    EXPECT_EQ(gray.symbols.at("GrayOn"), 0u);
    EXPECT_EQ(gray.symbols.at("GrayOff"), static_cast<uint32_t>(GrayOffOffset));
    EXPECT_EQ(gray.symbols.at("__L_plane"), static_cast<uint32_t>(LightPlaneOffset));
    EXPECT_EQ(gray.symbols.at("__D_plane"), static_cast<uint32_t>(DarkPlaneOffset));
}

TEST(Runtime, RandomFollowsTheGeneratorAndKeepsOtherRegisters) {
    Machine m(false);
    m.Bytes(Machine::Code, RandomLibrary());
    // These registers get distinct values, 0x12340000 plus their index, and each must still hold
    // its value after every call.
    const int kept[] = {test::D3, test::D4, test::D7, test::A1, test::A2, test::A6};
    for (int r : kept) m.Reg(r, 0x12340000u + static_cast<uint32_t>(r));
    uint32_t state = 1;
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(m.Call(Machine::Code), "");
        // The generator's step runs alongside the library. From state 1 the first call gives
        // 1103527590 (0x41C67EA6), so D0's low word must be (0x41C67EA6 >> 8) & 0x7FFF = 0x467E.
        state = state * 1103515245u + 12345u;
        EXPECT_EQ(m.Reg(test::D0) & 0xFFFF, (state >> 8) & 0x7FFF);
        // The library keeps its state as a long 50 bytes into its image, and after each call it
        // must equal the mirrored state.
        EXPECT_EQ(m.Long(Machine::Code + 50), state);
        for (int r : kept) EXPECT_EQ(m.Reg(r), 0x12340000u + static_cast<uint32_t>(r));
    }
    EXPECT_EQ(m.Reg(test::A7), 0x4000u);
}

constexpr uint32_t Block = 0x30003;  // the heap block; the planes start at the next multiple of 8

// Acts as the grayscale library's system: the routine table entries record what the library passed
// in. The lambdas capture this, so a fixture must stay where it was built and not be copied or
// moved.
struct GrayFixture {
    Machine m;
    uint32_t base = Machine::Code;
    // The handle passed to routine 0x97, or 0 while it has not been called.
    uint16_t freed = 0;
    // The address passed to PortSet, or 0 while it has not been called.
    uint32_t port = 0;
    bool restored = false;
    explicit GrayFixture(bool hw2, bool memory = true) : m(hw2) {
        m.Bytes(base, GrayscaleLibrary());
        m.routines[0x92] = [memory](Machine& mm) {  // HeapAllocHigh
            // 7688 equals two 3840-byte planes plus 8, room for rounding the block up to a
            // multiple of 8.
            EXPECT_EQ(mm.Arg(4), 7688u);
            // With memory false the allocation returns handle 0, which
            // GrayOnWithoutMemoryChangesNothing covers.
            mm.Reg(test::D0, memory ? 0x77 : 0);
        };
        m.routines[0x96] = [](Machine& mm) {  // HeapDeref
            EXPECT_EQ(mm.ArgWord(4), 0x77);
            mm.Reg(test::A0, Block);
        };
        m.routines[0x97] = [this](Machine& mm) { freed = mm.ArgWord(4); };
        m.routines[0x1A2] = [this](Machine& mm) {  // PortSet
            port = mm.Arg(4);
            EXPECT_EQ(mm.ArgWord(8), 239);
            EXPECT_EQ(mm.ArgWord(10), 127);
        };
        m.routines[0x1A3] = [this](Machine&) { restored = true; };
        // Fills the 3840-byte screen at 0x4C00 with i*7, a non-uniform pattern, so copies of it
        // can be checked and told apart from the uniform fills drawn later.
        for (uint32_t i = 0; i < 3840; ++i)
            m.Bytes(0x4C00 + i, std::string(1, static_cast<char>(i * 7)));
    }
    uint32_t Dark() { return m.Long(base + DarkPlaneOffset); }
    uint32_t Light() { return m.Long(base + LightPlaneOffset); }
};

TEST(Runtime, GrayscaleOnAndOffOnBothHardwareVersions) {
    for (bool hw2 : {false, true}) {
        SCOPED_TRACE(hw2 ? "HW2" : "HW1");
        GrayFixture g(hw2);
        const std::string screen = g.m.Bytes(0x4C00, 3840);
        EXPECT_EQ(g.Dark(), 0x4C00u);
        // A2 and D3 get marker values to show that GrayOn saves them.
        g.m.Reg(test::A2, 0xA2A2A2A2);
        g.m.Reg(test::D3, 0xD3D3D3D3);
        ASSERT_EQ(g.m.Call(g.base), "");
        EXPECT_EQ(g.m.Reg(test::D0), 1u);
        EXPECT_EQ(g.m.Reg(test::A2), 0xA2A2A2A2u);
        EXPECT_EQ(g.m.Reg(test::D3), 0xD3D3D3D3u);
        // With Block = 0x30003 the dark plane is (0x30003 + 7) & ~7 = 0x30008, and the light plane
        // follows at 0x30F08.
        const uint32_t dark = (Block + 7) & ~7u;
        EXPECT_EQ(g.Dark(), dark);
        EXPECT_EQ(g.Light(), dark + 3840);
        EXPECT_EQ(g.port, dark);
        EXPECT_TRUE(g.m.Bytes(dark, 3840) == screen);
        EXPECT_TRUE(g.m.Bytes(dark + 3840, 3840) == screen);
        // Vector 0x64 must now point into the library image, at the installed interrupt handler.
        const uint32_t handler = g.m.Long(0x64);
        EXPECT_GT(handler, g.base);
        EXPECT_LT(handler, g.base + GrayscaleLibrarySize);
        EXPECT_NE(g.m.Word(0x600000) & 0x0004,
                  0);  // vector protection back on (byte $600001 bit 2)

        // Draw distinct planes, then let interrupts show them: dark, dark, light.
        g.m.Bytes(dark, std::string(3840, '\x11'));
        g.m.Bytes(dark + 3840, std::string(3840, '\x22'));
        // What the display shows after each tick (0 until the first switch).
        std::vector<uint32_t> shown;
        for (int tick = 0; tick < 13; ++tick) {
            // On HW2 each tick flips bit 7 of byte 0x70001D before the interrupt runs.
            if (hw2) g.m.Bytes(0x70001D, std::string(1, static_cast<char>(tick % 2 ? 0x80 : 0)));
            ASSERT_EQ(g.m.Interrupt(handler), "") << tick;
            if (hw2) {
                // On HW2 a plane shows by being copied to 0x4C00. A uniform 0x11 or 0x22 screen
                // means the dark or light plane, any other uniform fill records 1, and the
                // untouched start pattern records 0.
                const std::string lcd = g.m.Bytes(0x4C00, 3840);
                const bool uniform = std::count(lcd.begin(), lcd.end(), lcd[0]) == 3840;
                shown.push_back(uniform ? (lcd[0] == 0x11   ? dark
                                           : lcd[0] == 0x22 ? dark + 3840
                                                            : 1)
                                        : 0);
            } else {
                // On HW1 the shown address is the word at 0x600010 times 8.
                shown.push_back(g.m.Word(0x600010) * 8u);
            }
        }
        EXPECT_EQ(shown[0], 0u);  // no frame change or first tick yet: nothing switched
        int darkCount = 0, lightCount = 0;
        for (std::size_t i = 1; i < shown.size(); ++i) {
            darkCount += shown[i] == dark;
            lightCount += shown[i] == dark + 3840;
        }
        // Each of the 12 ticks after the first must show a plane: 8 dark and 4 light.
        EXPECT_EQ(darkCount + lightCount, 12);
        EXPECT_EQ(darkCount, 8);  // dark twice as long as light
        EXPECT_EQ(lightCount, 4);

        ASSERT_EQ(g.m.Call(g.base + GrayOffOffset), "");
        EXPECT_EQ(g.m.Reg(test::D0), 1u);
        // GrayOff puts the old vector back, calls routine 0x1A3, frees handle 0x77 and points both
        // planes at the screen again.
        EXPECT_EQ(g.m.Long(0x64), Machine::OldInt1);
        EXPECT_TRUE(g.restored);
        EXPECT_EQ(g.freed, 0x77);
        EXPECT_EQ(g.Dark(), 0x4C00u);
        EXPECT_EQ(g.Light(), 0x4C00u);
        const std::string lcd = g.m.Bytes(0x4C00, 3840);
        EXPECT_EQ(std::count(lcd.begin(), lcd.end(), '\x11'), 3840);  // the dark plane stays shown
        if (!hw2) {
            // 0x0980 * 8 = 0x4C00, the screen, by the same reckoning as the ticks.
            EXPECT_EQ(g.m.Word(0x600010), 0x0980);
        }
        // Off again: nothing changes.
        g.freed = 0;
        // With the call log cleared, any routine the second GrayOff calls would show. It must call
        // none and still return 1.
        g.m.calls.clear();
        ASSERT_EQ(g.m.Call(g.base + GrayOffOffset), "");
        EXPECT_EQ(g.m.Reg(test::D0), 1u);
        EXPECT_TRUE(g.m.calls.empty());
    }
}

TEST(Runtime, GrayOnWithoutMemoryChangesNothing) {
    GrayFixture g(true, false);
    ASSERT_EQ(g.m.Call(g.base), "");
    // Without memory, GrayOn returns 0 and leaves the vector, the planes and the port untouched.
    // GrayOff afterwards still returns 1 and frees no handle.
    EXPECT_EQ(g.m.Reg(test::D0), 0u);
    EXPECT_EQ(g.m.Long(0x64), Machine::OldInt1);
    EXPECT_EQ(g.Dark(), 0x4C00u);
    EXPECT_EQ(g.port, 0u);
    ASSERT_EQ(g.m.Call(g.base + GrayOffOffset), "");
    EXPECT_EQ(g.m.Reg(test::D0), 1u);
    EXPECT_EQ(g.freed, 0);
}

}  // namespace
}  // namespace qor
