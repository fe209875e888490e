// Test support: checks that every line of a generated text is one our assembler reads and encodes
// as the 68000 instruction it spells, and turns the text into GNU as syntax.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qor::librarytest {

// The lines of a text cut at CR LF. Fails the calling test when a bare LF or CR is found.
std::vector<std::string> SplitLines(const std::string& text);

// "" when the instruction line (with its leading TAB, without CR LF) is accepted by our
// assembler's rules with the meaning it has for a 68000; otherwise the reason.
std::string CheckInstruction(const std::string& line);

// Every problem of a text: instruction lines that fail CheckInstruction, label lines not at
// column 1, lines that are neither. Empty when all is well.
std::vector<std::string> CheckText(const std::string& text);

// Offset of a ROM routine in the table at $C8, or -1.
int RomCallOffset(const std::string& name);

// The text in GNU as syntax (registers without %, hex with 0x, ROM_CALL spelled out through $C8).
std::string ToGnuSyntax(const std::string& text);

struct GnuImage {
    std::string error;                        // assembler messages; empty when it assembled
    std::vector<uint8_t> bytes;               // .text then .data, from address 0
    std::map<std::string, uint32_t> symbols;  // label addresses
};

// Assembles text (already in GNU syntax) with m68k-linux-gnu-as -m68000 and links it at base.
// Undefined labels are errors.
GnuImage GnuAssemble(const std::string& gnuText, uint32_t base);

}  // namespace qor::librarytest
