// Test support: checks that every line of a generated text is one our assembler reads and encodes
// as the 68000 instruction it spells, and turns the text into GNU as syntax.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/GnuAs.h"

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

// Assembles text (already in GNU syntax) with GNU as and links it at base. Undefined labels are
// errors.
inline test::GnuObject GnuAssemble(const std::string& gnuText, uint32_t base) {
    return test::GnuLink(gnuText, base, "--register-prefix-optional", "-N --no-undefined -e 0");
}

}  // namespace qor::librarytest
