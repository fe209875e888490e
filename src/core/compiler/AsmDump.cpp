// Writes each compile's assembly text and messages to QOR_DUMP_ASM (see AsmDump.h).
#include "core/compiler/AsmDump.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/compiler/Build.h"

namespace qor::compiler {

// Keeps a text copy of every message while passing each one, and each status, on to next.
class AsmDump::Recorder : public BuildOutput {
public:
    explicit Recorder(BuildOutput& next) : next_(next) {}
    // Build::Run clears its output first, so the copy holds only the last compile's messages.
    void Clear() override {
        lines_.clear();
        next_.Clear();
    }
    // One line per message: kind, TAB, module:line, TAB, text.
    void Ekle(const std::string& text, int kind, const SourceRef& where) override {
        lines_ += std::to_string(kind) + "\t" + where.module + ":" + std::to_string(where.line) +
                  "\t" + text + "\n";
        next_.Ekle(text, kind, where);
    }
    void Status(int panel, const std::string& text) override { next_.Status(panel, text); }
    const std::string& Lines() const { return lines_; }

private:
    // Not owned: the output given to AsmDump must outlive the recorder.
    BuildOutput& next_;
    std::string lines_;
};

namespace {

// FNV-1a over everything a compile reads from the project.
struct Hash {
    unsigned long long h = 1469598103934665603ull;
    void Add(std::string_view s) {
        for (const unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        // A separator byte after each string, so "ab" then "c" hashes apart from "a" then "bc".
        h = (h ^ 0xFFu) * 1099511628211ull;
    }
    void Add(long long n) { Add(std::to_string(n)); }
};

// Slot numbers go into the key along with each used slot, so moving a file to another slot changes
// the name even when its contents stay the same.
unsigned long long ProjectKey(const qor::Project& project, bool trackLines) {
    Hash h;
    const auto& s = project.Settings;
    h.Add(s.ProjectName);
    h.Add(s.OnCalcName);
    h.Add(s.ProjectComment);
    h.Add(s.CompFor89);
    h.Add(s.CompFor92);
    h.Add(trackLines ? 1 : 0);
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = project.File(n);
        if (f.IsFree()) continue;
        h.Add(n);
        h.Add(f.Name);
        h.Add(KindName(f.Kind));
        h.Add(f.Text);
        h.Add(f.Link);
        h.Add(f.Tile.size);
        for (const auto p : f.Tile.pixels) h.Add(p);
    }
    return h.h;
}

// A missing or unreadable file reads as an empty string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// With the variable unset or empty, recorder_ stays null: Output hands back output itself and
// Write does nothing.
AsmDump::AsmDump(const qor::Project& project, BuildOutput& output, bool trackLines)
    : output_(output) {
    const char* folder = std::getenv("QOR_DUMP_ASM");
    if (folder == nullptr || *folder == '\0') return;
    folder_ = folder;
    key_ = ProjectKey(project, trackLines);
    recorder_ = std::make_unique<Recorder>(output);
}

// Defined here, where Recorder is a complete type, as unique_ptr's deleter needs.
AsmDump::~AsmDump() = default;

BuildOutput& AsmDump::Output() { return recorder_ ? *recorder_ : output_; }

// Same project, same text: one file. A project compiled twice with different results (tables
// of the test changed in between) gets the next free suffix.
void AsmDump::Write(const CompileResult& result) {
    if (!recorder_) return;
    std::string content = result.Text;
    content += "\n;---- messages\n" + recorder_->Lines();
    // Only line entries are listed, not call entries, each as its offset in the text and its
    // module:line.
    for (const auto& l : result.Lines)
        if (!l.call)
            content += std::to_string(l.offset) + " " + l.where.module + ":" +
                       std::to_string(l.where.line) + "\n";
    std::error_code ec;
    // The error_code form keeps a failure to create the folder from throwing.
    std::filesystem::create_directories(folder_, ec);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", key_);
    // Tries key.s, key-1.s, key-2.s and so on: a file with the same content ends the search, and
    // the first free name is written.
    for (int k = 0;; ++k) {
        const auto path = std::filesystem::path(folder_) /
                          (std::string(name) + (k == 0 ? "" : "-" + std::to_string(k)) + ".s");
        if (std::filesystem::exists(path)) {
            if (ReadAll(path) == content) return;
            continue;
        }
        std::ofstream(path, std::ios::binary) << content;
        return;
    }
}

}  // namespace qor::compiler
