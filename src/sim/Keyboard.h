// The key matrix (rows x columns of the keyboard ports) and the key names of `qor run`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Calculator.h"

namespace qor::sim {

inline constexpr int kMatrixRows = 10;

class KeyMatrix {
public:
    void Press(KeyPosition key) { Adjust(key, +1); }
    void Release(KeyPosition key) { Adjust(key, -1); }
    bool Pressed(KeyPosition key) const;
    // The byte read at $60001B for the row mask written to $600018 (a 0 bit selects a row);
    // a column bit is 0 when a key of that column is held in a selected row.
    uint8_t ReadColumns(uint16_t rowMask) const;

private:
    void Adjust(KeyPosition key, int delta);
    std::array<std::array<int, 8>, kMatrixRows> held_{};
};

// A matrix key by its KEY89_* or KEY92_* name (the model follows from the prefix).
struct NamedKey {
    Model model;
    KeyPosition position;
};
std::optional<NamedKey> MatrixKeyByName(std::string_view name);
// The KEY89_* or KEY92_* name of a matrix key of the model; empty when there is none there.
std::string MatrixKeyName(Model model, KeyPosition key);
// The matrix key names of a model without their KEY89_ / KEY92_ prefix, in matrix order.
std::vector<std::string_view> MatrixKeyNames(Model model);

// A key of a --keys script: the code ngetchx returns and the matrix keys held meanwhile.
struct ScriptedKey {
    uint16_t code = 0;
    std::vector<KeyPosition> held;
};
// Letters and digits stand for themselves; ENTER, ESC, BACKSPACE, CLEAR, UP, DOWN, LEFT, RIGHT,
// F1..F8 name the keys.
std::optional<ScriptedKey> ScriptedKeyByName(std::string_view token, Model model);
// The script name of a key code; empty when no script name gives it.
std::string ScriptedKeyName(uint16_t code, Model model);

}  // namespace qor::sim
