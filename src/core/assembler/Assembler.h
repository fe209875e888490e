// The assembler: two passes over the compiler's text, the encoder, the linker and the calculator
// program and map files, all in memory. The build driver (core/build) runs them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/project/UserInterface.h"

namespace qor {

class Project;

// One relocation: a 32-bit field of the image that must receive the address of a label.
struct Fixup {
    int32_t labelAddress = 0;
    int32_t fieldOffset = 0;
};

// An error line of the assembler, as it goes to the build output list.
struct AsmMessage {
    std::string text;
    int kind = KindError;
};

// The encoding of one instruction line: at most 10 bytes (a move with two long extensions).
struct Encoding {
    uint8_t bytes[12] = {};
    int length = 0;
};

// One assembly run: symbol table, fix-ups, location counter, flags and buffers.
class Assembly {
public:
    // Pass 1 and 2 over text, library labels in between. Messages are collected, not raised.
    void Run(std::string_view text, BuildOutput* out = nullptr);

    // Stores name with the current location counter in the next entry.
    void DefineLabel(std::string_view name);
    // The number of the first entry named name, or the first free entry when there is none.
    int FindLabel(std::string_view name) const;
    // Address of the label, or false when undefined.
    bool LabelAddress(std::string_view name, int32_t& address) const;

    // Encodes one instruction line (without its leading TAB) for the current pass.
    Encoding EncodeInstruction(std::string_view line);

    // Symbol entries are numbered from 1; entry 0 is unused.
    struct Symbol {
        int32_t address = 0;
        std::string name;
    };
    const std::vector<Symbol>& Symbols() const { return symbols_; }
    int SymbolCounter() const { return static_cast<int>(symbols_.size()); }

    int pass = 1;
    int32_t location = 0;
    int64_t codeSize = 0;
    int lastLength = 0;
    bool grayscaleUsed = false;
    bool randomUsed = false;
    std::string code;
    std::string data;
    std::vector<Fixup> fixups;  // in the order recorded
    std::vector<AsmMessage> messages;
    // Errors the calculator's format cannot express (too far, too large): no file may be written.
    int rangeErrors = 0;
    // With recordInstructionLines, pass 2 lists every instruction line: where it starts in the
    // text and its address. The build driver turns it into the line table.
    struct InstructionLine {
        std::size_t textOffset = 0;
        int32_t address = 0;
    };
    bool recordInstructionLines = false;
    std::vector<InstructionLine> instructionLines;

    // Relaxation: instruction lines (numbered in text order from 0) whose label is beyond a
    // 16-bit PC-relative displacement take the long form (absolute address and a fix-up). A
    // sizing pass finds them; the passes repeat until no line needs to grow.
    int instructionNumber = 0;
    bool sizing = false;
    // The first pass found the program larger than MaxProgramBytes.
    bool beyondLimit = false;
    bool LongForm() const { return longForms_.count(instructionNumber) != 0; }
    void NeedLongForm() { grew_ = longForms_.insert(instructionNumber).second || grew_; }

    // For tests of single lines: sets the pass and the location counter without a text.
    void BeginLine(int passNumber, int32_t locationCounter) {
        pass = passNumber;
        location = locationCounter;
    }

private:
    void Reset();
    void FirstPass(std::string_view text);
    bool SizingPass(std::string_view text);
    void LabelOrDataLine(std::string_view line);
    void Report(std::string text);
    void ReportRange(std::string text);

    friend class Encoder;
    std::vector<Symbol> symbols_{1};
    std::unordered_map<std::string, int> firstEntry_;
    BuildOutput* out_ = nullptr;
    std::unordered_set<int> longForms_;
    bool grew_ = false;
    bool quiet_ = false;  // the repeated and sizing passes list nothing
};

// Hex-to-bytes and binary-to-hex as the data directives use them.
std::string HexToBytes(std::string_view hex);
std::string BinaryToHex(std::string_view bits);

// Turns an encoding into upper-case hex words separated by spaces ("4E56 FFEC").
std::string EncodingHex(const Encoding& e);

// The two runtime libraries (generated from runtime/*.s).
std::string_view RandomLibrary();     // 56 bytes, "rand" at 0
std::string_view GrayscaleLibrary();  // 936 bytes
constexpr int RandomLibrarySize = 56;
constexpr int GrayscaleLibrarySize = 936;
constexpr int GrayOffOffset = 804;
constexpr int LightPlaneOffset = 310;
constexpr int DarkPlaneOffset = 314;

// The largest program variable the calculator's loader takes ($FFEA bytes of contents).
constexpr std::size_t MaxProgramBytes = 0xFFEA;

// The contents of the program variable: code, data, padding, libraries, 00 00, fix-ups
// (last recorded first), F3. Fails when it is larger than MaxProgramBytes.
struct LinkResult {
    std::string contents;
    bool ok = true;
    std::string error;
};
LinkResult LinkProgram(const Assembly& a);

// Text to program variable contents in one step, for the simulator and tests: both passes and the
// linker, nothing written. ok is false when any error was listed or the format cannot hold it.
struct ProgramImage {
    std::string contents;
    std::vector<AsmMessage> messages;
    bool ok = false;
};
ProgramImage AssembleProgram(std::string_view text);

// The map variable contents of a project's first map: light plane, dark plane, type trailer.
// Width and height are in screens; fails when the description asks for more than 4 x 2.
struct MapVariable {
    bool found = false;
    int fileNumber = 0;
    std::string name;
    int width = 0;
    int height = 0;
    std::string contents;
    std::string error;
};
MapVariable ConvertMap(const Project& project, BuildOutput* out = nullptr);
// Reads MapWidth and MapHeight from a map description (0 x 0 without a complete MapInfo block).
void ReadMapSize(std::string_view description, int& width, int& height);

}  // namespace qor
