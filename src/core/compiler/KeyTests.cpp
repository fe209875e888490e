// Key tests of conditions: read one row of the key matrix through the hardware ports.
#include <array>
#include <string>
#include <string_view>

#include "core/compiler/Build.h"

namespace qor::compiler {

namespace {

struct KeyRow {
    std::string_view name;
    int row;   // the mask written is 65534 rotated left by row
    int mask;  // column bit, 0 when the key is down
};

// The TI-89 names, then the TI-92 Plus / Voyage 200 names.
constexpr std::array<KeyRow, 21> kKeys = {{
    {"KEY89_UP", 0, 1},       {"KEY89_LEFT", 0, 2},    {"KEY89_DOWN", 0, 4},
    {"KEY89_RIGHT", 0, 8},    {"KEY89_2ND", 0, 16},    {"KEY89_SHIFT", 0, 32},
    {"KEY89_DIAMOND", 0, 64}, {"KEY89_ALPHA", 0, 128}, {"KEY89_ENTER", 1, 1},
    {"KEY89_CLEAR", 1, 64},   {"KEY89_ESC", 6, 1},     {"KEY92_2ND", 0, 1},
    {"KEY92_DIAMOND", 0, 2},  {"KEY92_SHIFT", 0, 4},   {"KEY92_HAND", 0, 8},
    {"KEY92_LEFT", 0, 16},    {"KEY92_UP", 0, 32},     {"KEY92_RIGHT", 0, 64},
    {"KEY92_DOWN", 0, 128},   {"KEY92_ESC", 8, 64},    {"KEY92_ENTER2", 6, 64},
}};

}  // namespace

std::string Build::KeyTestText(std::string_view name) {
    for (const KeyRow& key : kKeys) {
        if (key.name != name) continue;
        std::string code = Emitter::Ins("move.w", "#65534,d0");
        if (key.row != 0) code += Emitter::Ins("rol.w", "#" + NumberText(key.row) + ",d0");
        code += Emitter::Ins("move.w", "d0,($600018)");
        for (int k = 0; k < 7; ++k) code += Emitter::Ins("nop", "");
        code += Emitter::Ins("move.b", "($60001B),d0");
        code += Emitter::Ins("and.b", "#" + NumberText(key.mask) + ",d0");
        code += Emitter::Ins("tst.b", "d0");
        return code;
    }
    Fail("Can't find system's boolean: " + std::string(name), KindExpressionError);
    return "";
}

}  // namespace qor::compiler
