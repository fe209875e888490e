// The two passes over the compiler's text: lines, labels, data directives, library labels.
#include "core/assembler/Assembler.h"
#include "core/Lines.h"

#include <cmath>
#include <string>

namespace qor {
namespace {

// Turns the compiler's assembly text into code bytes, data bytes and a symbol table. Run resets
// the state, then FirstPass defines labels, appends data directives to data, adds each
// instruction's length to location and places the library labels after the padded end. While the
// program and the grayscale library exceed 32767 bytes, SizingPass quietly finds instructions that
// need the long form and FirstPass repeats. The last pass encodes every instruction with all
// labels known and appends the bytes to code.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
    // Only digits and upper-case A to F count; any other character, lower-case letters included,
    // reads as 0.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Val-like count of a "ds" line: leading decimal number, 0 when there is none.
int64_t CountValue(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && IsBlank(t[i])) ++i;
    int64_t v = 0;
    bool negative = i < t.size() && t[i] == '-';
    if (negative) ++i;
    // Digits stop being added once the value reaches 2^40, which keeps the arithmetic far from
    // int64 overflow. Examples: " 12" gives 12, "-3" gives -3 and "x" gives 0.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9' && v < (int64_t{1} << 40); ++i)
        v = v * 10 + (t[i] - '0');
    return negative ? -v : v;
}

// Line classes of the source text.
enum class LineClass { Instruction, Empty, Comment, LabelOrData, Even };

LineClass Classify(std::string_view line) {
    if (line.empty()) return LineClass::Empty;
    if (line == "\teven") return LineClass::Even;
    // Even is tested first because it also starts with a TAB. A TAB-led line is an instruction
    // unless it has at least six characters and those at positions 3 to 5 are "dc.". A ';' comment
    // counts only when the line does not start with a TAB.
    if (line[0] == '\t' && (line.size() < 6 || line.substr(3, 3) != "dc."))
        return LineClass::Instruction;
    if (line[0] == ';') return LineClass::Comment;
    return LineClass::LabelOrData;
}

}  // namespace

// Two hex digits make each byte, high nibble first, and an odd last digit is dropped: "ABC" gives
// the single byte 0xAB.
std::string HexToBytes(std::string_view hex) {
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(HexDigit(hex[i]) << 4 | HexDigit(hex[i + 1]));
    return out;
}

std::string BinaryToHex(std::string_view bits) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Four bits make each hex digit. Any character other than '1' counts as 0, and fewer than four
    // bits left over are dropped: "10100" gives "A".
    for (std::size_t i = 0; i + 3 < bits.size(); i += 4) {
        int v = 0;
        for (std::size_t k = 0; k < 4; ++k) v = v << 1 | (bits[i + k] == '1');
        out += digits[v];
    }
    return out;
}

void Assembly::Reset() {
    // Reset clears the long forms, while FirstPass keeps them, so they carry across the passes of
    // one Run only.
    longForms_.clear();
    quiet_ = false;
    sizing = false;
    beyondLimit = false;
    grayscaleUsed = randomUsed = false;
    location = 0;
    codeSize = 0;
    lastLength = 0;
    // Entry 0 stays an unused placeholder so that labels are numbered from 1.
    symbols_.assign(1, Symbol{});
    firstEntry_.clear();
    fixups.clear();
    messages.clear();
    instructionLines.clear();
    rangeErrors = 0;
    code.clear();
    data.clear();
    pass = 1;
}

void Assembly::DefineLabel(std::string_view name) {
    // The new number is the table size before the push, which is also what FindLabel returns for
    // an unknown name.
    const int entry = static_cast<int>(symbols_.size());
    symbols_.push_back(Symbol{location, std::string(name)});
    firstEntry_.emplace(symbols_.back().name, entry);  // a second definition keeps the first
}

int Assembly::FindLabel(std::string_view name) const {
    const auto it = firstEntry_.find(std::string(name));
    return it == firstEntry_.end() ? SymbolCounter() : it->second;
}

bool Assembly::LabelAddress(std::string_view name, int32_t& address) const {
    const auto it = firstEntry_.find(std::string(name));
    if (it == firstEntry_.end()) return false;
    // A name defined twice gives the address of its first definition.
    address = symbols_[static_cast<std::size_t>(it->second)].address;
    return true;
}

void Assembly::Report(std::string text) {
    if (quiet_) return;
    // Text goes to the live output when there is one and to messages; quiet_ suppresses both.
    if (out_ != nullptr) out_->Ekle(text, KindError);
    messages.push_back({std::move(text), KindError});
}

void Assembly::ReportRange(std::string text) {
    // The count rises even while quiet_ hides the text; SizingPass puts the count back afterwards.
    ++rangeErrors;
    Report(std::move(text));
}

void Assembly::LabelOrDataLine(std::string_view line) {
    std::size_t nameEnd = 0;
    while (nameEnd < line.size() && !IsBlank(line[nameEnd])) ++nameEnd;
    if (nameEnd == line.size()) --nameEnd;  // no blank: the line without its last character
    std::string_view name = line.substr(0, nameEnd);
    if (name.ends_with(':')) name.remove_suffix(1);
    // A line that is only a name and a colon, such as "loop:", defines a label and nothing else.
    if (line.size() == name.size() + 1 && line.starts_with(name) && line.back() == ':') {
        DefineLabel(name);
        return;
    }
    std::size_t i = nameEnd;
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::string_view rest = line.substr(i);
    if (rest.starts_with("dc.b") || rest.starts_with("dc.w") || rest.starts_with("dc.l")) {
        const char sizeLetter = rest[3];
        std::size_t v = 4;
        while (v < rest.size() && IsBlank(rest[v])) ++v;
        const std::string_view value = rest.substr(v);
        // A directive with no value defines no label and adds nothing.
        if (value.empty()) return;
        if (value[0] == '"') {
            DefineLabel(name);
            std::string_view s = value.substr(1);
            const auto close = s.find('"');
            // The string ends at the closing quote; with no closing quote, its last character is
            // dropped. A zero byte follows the string, so "Hi" adds 3 bytes and 3 to location.
            s = close != std::string_view::npos ? s.substr(0, close)
                                                : s.substr(0, s.empty() ? 0 : s.size() - 1);
            data.append(s);
            data.push_back('\0');
            location += static_cast<int32_t>(s.size() + 1);
        } else if (value[0] == '%') {
            if (!name.empty()) DefineLabel(name);
            // Only the binary digits before the first comma are used. Without a comma, find gives
            // npos, and npos - 1 makes substr take the rest. Location grows by 1, 2 or 4,
            // according to the size letter.
            const auto digits = value.substr(1, value.find(',') - 1);
            data += HexToBytes(BinaryToHex(digits));
            location += sizeLetter == 'b' ? 1 : sizeLetter == 'w' ? 2 : 4;
        } else if (value[0] == '$') {
            if (!name.empty()) DefineLabel(name);
            std::size_t p = 0;
            while (p < value.size()) {
                const auto comma = value.find(',', p);
                const auto item =
                    value.substr(p, comma == std::string_view::npos ? value.npos : comma - p);
                // The first character of each comma-separated item, its '$', is removed before
                // decoding, and each item advances location by 2.
                data += HexToBytes(item.substr(item.empty() ? 0 : 1));
                location += 2;
                if (comma == std::string_view::npos) break;
                p = comma + 1;
            }
        }
    } else if (rest.starts_with("ds")) {
        DefineLabel(name);
        const int64_t count = CountValue(rest.substr(2));
        // Counts of zero, below zero or from 2^30 up reserve nothing; "ds 4" appends four zero
        // bytes. The label is defined even when the name is empty.
        if (count > 0 && count < (int64_t{1} << 30)) {
            data.append(static_cast<std::size_t>(count), '\0');
            location += static_cast<int32_t>(count);
        }
    }
}

// Labels, data and the length of every instruction. Starts afresh each time (the long forms
// found so far stay).
void Assembly::FirstPass(std::string_view text) {
    grayscaleUsed = randomUsed = false;
    location = 0;
    codeSize = 0;
    // Clearing the symbols lets a repeated first pass rebuild every label at the addresses the
    // current instruction lengths give.
    symbols_.assign(1, Symbol{});
    firstEntry_.clear();
    data.clear();
    pass = 1;
    instructionNumber = 0;
    ForEachLine(text, [&](std::string_view line) {
        switch (Classify(line)) {
            case LineClass::Instruction:
                // The encoder gets the line without its TAB; lastLength, read afterwards, moves
                // both location and codeSize.
                EncodeInstruction(line.substr(1));
                ++instructionNumber;
                location += lastLength;
                codeSize += lastLength;
                break;
            case LineClass::LabelOrData:
                LabelOrDataLine(line);
                break;
            case LineClass::Even:
                // Data read as words or longs must start at an even address: one zero byte
                // after odd-sized data. Only the data part uses it (the code is always even).
                if (location & 1) {
                    data.push_back('\0');
                    location += 1;
                }
                break;
            default:
                break;
        }
    });
    // The end is padded to a multiple of four: 13 becomes 14 and then 16.
    if (location & 1) location += 1;
    if (location % 4 != 0) location += 2;
    if (randomUsed) {
        DefineLabel("rand");
        location += RandomLibrarySize;
    }
    if (grayscaleUsed) {
        // GrayOn marks the library start and the other three labels sit at fixed offsets into it.
        // Location then returns to base, so the grayscale library's size is counted separately
        // wherever it is needed.
        const int32_t base = location;
        DefineLabel("GrayOn");
        location = base + GrayOffOffset;
        DefineLabel("GrayOff");
        location = base + DarkPlaneOffset;
        DefineLabel("__D_plane");
        location = base + LightPlaneOffset;
        DefineLabel("__L_plane");
        location = base;
    }
}

// Encodes every instruction with the labels of the first pass, writing nothing, and marks the
// lines whose displacement does not reach. True when some line must grow.
bool Assembly::SizingPass(std::string_view text) {
    const int32_t end = location;
    // Fix-ups, range errors, location, pass and quiet_ are saved and restored, so only longForms_
    // and grew_ keep what this pass did.
    const std::vector<Fixup> keptFixups = fixups;
    const int keptRangeErrors = rangeErrors;
    pass = 2;
    sizing = true;
    quiet_ = true;
    grew_ = false;
    location = 0;
    instructionNumber = 0;
    ForEachLine(text, [&](std::string_view line) {
        if (Classify(line) != LineClass::Instruction) return;
        EncodeInstruction(line.substr(1));
        ++instructionNumber;
        location += lastLength;
    });
    fixups = keptFixups;
    rangeErrors = keptRangeErrors;
    sizing = false;
    quiet_ = false;
    pass = 1;
    location = end;
    return grew_;
}

void Assembly::Run(std::string_view text, BuildOutput* out) {
    out_ = out;
    Reset();
    if (out_ != nullptr) {
        out_->Status(1, "Linking..");
        out_->Status(2, "Preparing..");
    }
    FirstPass(text);
    // Every displacement reaches while the program and its libraries stay within 32 KB.
    while (location + (grayscaleUsed ? GrayscaleLibrarySize : 0) > 32767 && SizingPass(text)) {
        // The repeated first pass runs quietly so that its lines are not reported twice, and it
        // takes the new long forms into its lengths and addresses. The loop ends once a sizing
        // pass adds no long form.
        quiet_ = true;
        FirstPass(text);
    }
    quiet_ = false;
    // Only the grayscale library is added here, because location already includes the random
    // library.
    beyondLimit = location + (grayscaleUsed ? GrayscaleLibrarySize : 0) >
                  static_cast<int32_t>(MaxProgramBytes);

    pass = 2;
    location = 0;
    instructionNumber = 0;
    code.reserve(static_cast<std::size_t>(codeSize));
    std::string lastStatus;
    ForEachLine(text, [&](std::string_view line) {
        if (out_ != nullptr) {
            // For example, location 512 of a codeSize of 2048 gives 25, and a program with no code
            // shows 100. Because location moves only by instruction lengths in this pass, it
            // tracks the code written so far.
            const int64_t percent = codeSize > 0 ? int64_t{location} * 100 / codeSize : 100;
            std::string status = "Linking: " + std::to_string(percent) + "%";
            // The status is sent only when its text changes, so most lines send nothing.
            if (status != lastStatus) out_->Status(2, status);
            lastStatus = std::move(status);
        }
        if (Classify(line) != LineClass::Instruction) return;
        if (recordInstructionLines)
            instructionLines.push_back(
                {static_cast<std::size_t>(line.data() - text.data()), location});
        const Encoding e = EncodeInstruction(line.substr(1));
        // Only e.length bytes of the encoding buffer are appended.
        code.append(reinterpret_cast<const char*>(e.bytes), static_cast<std::size_t>(e.length));
        ++instructionNumber;
        location += lastLength;
    });
}

}  // namespace qor
