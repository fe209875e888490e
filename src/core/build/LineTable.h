// Where generated code comes from: code addresses to module and QOR-Basic source line, for crash
// reports and profiles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor {

// The code of a source line starts at address: an offset from the first byte of the program
// variable's contents (the byte after the length word, where execution starts).
struct CodeLine {
    uint32_t address = 0;
    std::string module;
    int line = 0;  // 1-based
};

class LineTable {
public:
    // Entries must come in address order; the code of the last ends at codeEnd.
    void Add(CodeLine entry) { entries_.push_back(std::move(entry)); }
    void SetCodeEnd(uint32_t end) { codeEnd_ = end; }

    const std::vector<CodeLine>& Entries() const { return entries_; }
    // The procedure or function each entry's line is in, in entry order ("" outside any).
    void SetProcedures(std::vector<std::string> names) { procedures_ = std::move(names); }
    const std::string& ProcedureOf(const CodeLine& entry) const;
    uint32_t CodeEnd() const { return codeEnd_; }
    bool Empty() const { return entries_.empty(); }

    // The source line whose code holds address; nullptr outside the compiled lines (the frame
    // before the first line, drawing routines, data and libraries after the last). Of lines
    // that made no code, the last one at an address wins: it is the one whose code runs there.
    const CodeLine* Find(uint32_t address) const;

private:
    std::vector<CodeLine> entries_;
    std::vector<std::string> procedures_;
    uint32_t codeEnd_ = 0;
};

}  // namespace qor
