// Matrix tables of the two keyboards and the key codes AMS returns for them.
#include "sim/Keyboard.h"

#include <cctype>
#include <string>

namespace qor::sim {
namespace {

// The name is stored without its KEY89_ or KEY92_ prefix.
struct MatrixEntry {
    const char* name;
    int row;
    int column;
};

// TI-89 matrix: row = bit of the row mask, column = bit of the column byte.
constexpr MatrixEntry kTi89Keys[] = {
    {"UP", 0, 0},      {"LEFT", 0, 1},     {"DOWN", 0, 2},      {"RIGHT", 0, 3},  {"2ND", 0, 4},
    {"SHIFT", 0, 5},   {"DIAMOND", 0, 6},  {"ALPHA", 0, 7},     {"ENTER", 1, 0},  {"PLUS", 1, 1},
    {"MINUS", 1, 2},   {"MULTIPLY", 1, 3}, {"DIVIDE", 1, 4},    {"POWER", 1, 5},  {"CLEAR", 1, 6},
    {"F5", 1, 7},      {"NEGATE", 2, 0},   {"3", 2, 1},         {"6", 2, 2},      {"9", 2, 3},
    {"COMMA", 2, 4},   {"T", 2, 5},        {"BACKSPACE", 2, 6}, {"F4", 2, 7},     {"PERIOD", 3, 0},
    {"2", 3, 1},       {"5", 3, 2},        {"8", 3, 3},         {"RPAREN", 3, 4}, {"Z", 3, 5},
    {"CATALOG", 3, 6}, {"F3", 3, 7},       {"0", 4, 0},         {"1", 4, 1},      {"4", 4, 2},
    {"7", 4, 3},       {"LPAREN", 4, 4},   {"Y", 4, 5},         {"MODE", 4, 6},   {"F2", 4, 7},
    {"APPS", 5, 0},    {"STO", 5, 1},      {"EE", 5, 2},        {"WITH", 5, 3},   {"EQUALS", 5, 4},
    {"X", 5, 5},       {"HOME", 5, 6},     {"F1", 5, 7},        {"ESC", 6, 0},
};

// TI-92 Plus / Voyage 200 matrix.
constexpr MatrixEntry kTi92Keys[] = {
    {"2ND", 0, 0},    {"DIAMOND", 0, 1},  {"SHIFT", 0, 2},     {"HAND", 0, 3},   {"LEFT", 0, 4},
    {"UP", 0, 5},     {"RIGHT", 0, 6},    {"DOWN", 0, 7},      {"Z", 1, 1},      {"S", 1, 2},
    {"W", 1, 3},      {"F8", 1, 4},       {"1", 1, 5},         {"2", 1, 6},      {"3", 1, 7},
    {"X", 2, 1},      {"D", 2, 2},        {"E", 2, 3},         {"F3", 2, 4},     {"4", 2, 5},
    {"5", 2, 6},      {"6", 2, 7},        {"STO", 3, 0},       {"C", 3, 1},      {"F", 3, 2},
    {"R", 3, 3},      {"F7", 3, 4},       {"7", 3, 5},         {"8", 3, 6},      {"9", 3, 7},
    {"SPACE", 4, 0},  {"V", 4, 1},        {"G", 4, 2},         {"T", 4, 3},      {"F2", 4, 4},
    {"LPAREN", 4, 5}, {"RPAREN", 4, 6},   {"COMMA", 4, 7},     {"DIVIDE", 5, 0}, {"B", 5, 1},
    {"H", 5, 2},      {"Y", 5, 3},        {"F6", 5, 4},        {"SIN", 5, 5},    {"COS", 5, 6},
    {"TAN", 5, 7},    {"POWER", 6, 0},    {"N", 6, 1},         {"J", 6, 2},      {"U", 6, 3},
    {"F1", 6, 4},     {"LN", 6, 5},       {"ENTER2", 6, 6},    {"P", 6, 7},      {"EQUALS", 7, 0},
    {"M", 7, 1},      {"K", 7, 2},        {"I", 7, 3},         {"F5", 7, 4},     {"CLEAR", 7, 5},
    {"APPS", 7, 6},   {"MULTIPLY", 7, 7}, {"BACKSPACE", 8, 0}, {"THETA", 8, 1},  {"L", 8, 2},
    {"O", 8, 3},      {"PLUS", 8, 4},     {"MODE", 8, 5},      {"ESC", 8, 6},    {"MINUS", 9, 0},
    {"ENTER", 9, 1},  {"A", 9, 2},        {"Q", 9, 3},         {"F4", 9, 4},     {"0", 9, 5},
    {"PERIOD", 9, 6}, {"NEGATE", 9, 7},
};

// TI-89 letters without a key of their own sit on these keys (alpha legends).
constexpr std::pair<char, const char*> kTi89AlphaKeys[] = {
    {'a', "EQUALS"}, {'b', "LPAREN"}, {'c', "RPAREN"}, {'d', "COMMA"}, {'e', "DIVIDE"},
    {'f', "WITH"},   {'g', "7"},      {'h', "8"},      {'i', "9"},     {'j', "MULTIPLY"},
    {'k', "EE"},     {'l', "4"},      {'m', "5"},      {'n', "6"},     {'o', "MINUS"},
    {'p', "STO"},    {'q', "1"},      {'r', "2"},      {'s', "3"},     {'u', "PLUS"},
    {'v', "0"},      {'w', "PERIOD"}, {'x', "X"},      {'y', "Y"},     {'z', "Z"},
    {'t', "T"},
};

// Exact, case-sensitive match, so "a" finds nothing. Any model other than Ti89 searches the TI-92
// table.
std::optional<KeyPosition> Find(Model model, std::string_view name) {
    if (model == Model::Ti89) {
        for (const auto& k : kTi89Keys)
            if (name == k.name) return KeyPosition{k.row, k.column};
    } else {
        for (const auto& k : kTi92Keys)
            if (name == k.name) return KeyPosition{k.row, k.column};
    }
    return std::nullopt;
}

// The arrow keys have different codes on the two models, so lookups pick the column by model.
struct SpecialKey {
    const char* token;
    uint16_t code89;
    uint16_t code92;
};

// Within each model's column every code appears once, so ScriptedKeyName's reverse lookup has a
// single answer.
constexpr SpecialKey kSpecialKeys[] = {
    {"ENTER", 13, 13}, {"ESC", 264, 264},  {"BACKSPACE", 257, 257}, {"CLEAR", 263, 263},
    {"UP", 337, 338},  {"DOWN", 340, 344}, {"LEFT", 338, 337},      {"RIGHT", 344, 340},
    {"F1", 268, 268},  {"F2", 269, 269},   {"F3", 270, 270},        {"F4", 271, 271},
    {"F5", 272, 272},  {"F6", 273, 273},   {"F7", 274, 274},        {"F8", 275, 275},
};

}  // namespace

void KeyMatrix::Adjust(KeyPosition key, int delta) {
    // Positions outside the 10×8 matrix are ignored.
    if (key.row < 0 || key.row >= kMatrixRows || key.column < 0 || key.column > 7) return;
    int& count = held_[static_cast<size_t>(key.row)][static_cast<size_t>(key.column)];
    // The count never drops below zero, so an extra Release does not swallow a later Press, and
    // overlapping Presses need as many Releases.
    count = std::max(0, count + delta);
}

bool KeyMatrix::Pressed(KeyPosition key) const {
    if (key.row < 0 || key.row >= kMatrixRows || key.column < 0 || key.column > 7) return false;
    return held_[static_cast<size_t>(key.row)][static_cast<size_t>(key.column)] > 0;
}

// Active low: with rowMask 0xFFFE only row 0 is selected, and a held TI-89 UP at (0,0) reads 0xFE.
// Mask bits above kMatrixRows are never examined.
uint8_t KeyMatrix::ReadColumns(uint16_t rowMask) const {
    uint8_t columns = 0xFF;
    for (int row = 0; row < kMatrixRows; ++row) {
        if (rowMask & (1u << row)) continue;
        for (int column = 0; column < 8; ++column) {
            if (held_[static_cast<size_t>(row)][static_cast<size_t>(column)] > 0) {
                columns = static_cast<uint8_t>(columns & ~(1u << column));
            }
        }
    }
    return columns;
}

std::optional<NamedKey> MatrixKeyByName(std::string_view name) {
    Model model;
    if (name.rfind("KEY89_", 0) == 0)
        model = Model::Ti89;
    else if (name.rfind("KEY92_", 0) == 0)
        model = Model::Ti92Plus;
    else
        return std::nullopt;
    // Six characters is the length of either prefix. The rest must match the table name exactly.
    const auto position = Find(model, name.substr(6));
    if (!position) return std::nullopt;
    return NamedKey{model, *position};
}

std::string MatrixKeyName(Model model, KeyPosition key) {
    const bool ti89 = model == Model::Ti89;
    auto name = [&](const auto& table) -> std::string {
        for (const auto& k : table) {
            if (k.row == key.row && k.column == key.column)
                return (ti89 ? "KEY89_" : "KEY92_") + std::string(k.name);
        }
        // A position with no table entry, such as (1,0) on the TI-92, gives an empty name.
        return "";
    };
    return ti89 ? name(kTi89Keys) : name(kTi92Keys);
}

// The views point into the static tables, so they stay valid after the call.
std::vector<std::string_view> MatrixKeyNames(Model model) {
    std::vector<std::string_view> names;
    if (model == Model::Ti89)
        for (const auto& k : kTi89Keys) names.emplace_back(k.name);
    else
        for (const auto& k : kTi92Keys) names.emplace_back(k.name);
    return names;
}

std::optional<ScriptedKey> ScriptedKeyByName(std::string_view token, Model model) {
    const bool ti89 = model == Model::Ti89;
    // Special tokens are tried first. A token such as F7 gets its code on both models, but on the
    // TI-89 Find has no F6 to F8, so held stays empty.
    for (const auto& special : kSpecialKeys) {
        if (token == special.token) {
            ScriptedKey key{ti89 ? special.code89 : special.code92, {}};
            if (auto p = Find(model, token)) key.held.push_back(*p);
            return key;
        }
    }
    if (token.size() != 1) return std::nullopt;
    const unsigned char c = static_cast<unsigned char>(token[0]);
    if (!std::isalnum(c)) return std::nullopt;
    // The code is the character itself, in its own case.
    ScriptedKey key{c, {}};
    if (std::isdigit(c)) {
        if (auto p = Find(model, token)) key.held.push_back(*p);
        return key;
    }
    const char lower = static_cast<char>(std::tolower(c));
    std::optional<KeyPosition> position;
    if (ti89) {
        // Every letter a to z has an entry in this table. The loop does not stop early, but each
        // letter appears once.
        for (const auto& [letter, keyName] : kTi89AlphaKeys) {
            if (letter == lower) position = Find(model, keyName);
        }
    } else {
        position = Find(model, std::string(1, static_cast<char>(std::toupper(c))));
    }
    if (position) key.held.push_back(*position);
    // Capital letters also hold SHIFT. On the TI-89, "A" holds EQUALS (5,4) and SHIFT (0,5), while
    // "a" holds EQUALS only.
    if (std::isupper(c)) {
        if (auto shift = Find(model, "SHIFT")) key.held.push_back(*shift);
    }
    return key;
}

std::string ScriptedKeyName(uint16_t code, Model model) {
    for (const auto& special : kSpecialKeys) {
        if (code == (model == Model::Ti89 ? special.code89 : special.code92)) return special.token;
    }
    // Checking code < 128 keeps isalnum within the character range. A letter comes back in its own
    // case, so letters and digits read back as the names that gave them.
    if (code < 128 && std::isalnum(code)) return std::string(1, static_cast<char>(code));
    return "";
}

}  // namespace qor::sim
