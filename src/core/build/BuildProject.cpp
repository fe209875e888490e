// The build driver: compiler, assembler, linker, map conversion and the calculator files, with
// the build output lines and status texts in the order the user sees them.
#include "core/build/BuildProject.h"

#include "core/build/CodeMap.h"

#include <algorithm>

#include "core/assembler/Assembler.h"
#include "core/calc/VariableFile.h"
#include "core/compiler/Compiler.h"
#include "core/library/MapDescription.h"
#include "core/project/Project.h"

namespace qor {
namespace {

// One build's back end: makes the files, writes each one at once when a folder is given.
class BackEnd {
public:
    // The BackEnd holds references only, so it must not outlive project, out, options or r.
    BackEnd(const Project& project, BuildOutput& out, const BuildOptions& options,
            BuildArtefacts& r)
        : project_(project), out_(out), options_(options), r_(r) {}

    void Error(const std::string& text) {
        out_.Ekle(text, KindError);
        ++r_.ErrorCount;
    }

    // Keeps the file and writes it when asked; false when the write failed and the build ends.
    bool Add(OutputFile file) {
        // The file stays in Files even when writing it fails.
        r_.Files.push_back(std::move(file));
        if (options_.OutputFolder.empty()) return true;
        const std::string path =
            WriteOutputFile(r_.Files.back(), options_.OutputFolder, out_, options_.Ui);
        // An empty path means WriteOutputFile failed and has already listed and shown the reason.
        if (path.empty()) {
            ++r_.ErrorCount;
            return false;
        }
        r_.WrittenPaths.push_back(path);
        return true;
    }

    // Link and make the program files; false when a write failed and the build must end.
    bool Program(const Assembly& a);
    // The map data files, after their conversion lines and statuses.
    void Map();

private:
    bool MapFiles(const MapVariable& m);

    const Project& project_;
    BuildOutput& out_;
    const BuildOptions& options_;
    BuildArtefacts& r_;
};

struct Target {
    CalcModel model;
    bool wanted;
};

// Returns true even when no program file is made (link error, range errors or a bad name), so the
// map still runs. It returns false only after a failed write.
bool BackEnd::Program(const Assembly& a) {
    out_.Status(2, "Adding static public variables 50%");
    if (a.randomUsed) out_.Status(2, "Adding 'Random' Library..");
    if (a.grayscaleUsed) out_.Status(2, "Adding 'Grayscale' Library..");
    LinkResult link = LinkProgram(a);
    out_.Status(1, "LINKED!!!");
    out_.Status(2, "Creating output files..");
    out_.Ekle("Linked", KindNote);
    if (!link.ok) Error(link.error);
    // After a range error the program is not stored, so Program stays empty.
    if (!link.ok || a.rangeErrors > 0) {
        Error("No program file written: the program cannot be stored on the calculator");
        return true;
    }
    r_.Program = std::move(link.contents);
    const ProjectSettings& s = project_.Settings;
    // A model is wanted only when its setting equals 1. The TI-89 comes first, so its file is made
    // and written first.
    const Target targets[] = {{CalcModel::Ti89, s.CompFor89 == 1},
                              {CalcModel::Ti92Plus, s.CompFor92 == 1}};
    // The name is checked only when some file will be named by it.
    if ((targets[0].wanted || targets[1].wanted) && !IsSafeOutputName(s.OnCalcName)) {
        Error("Invalid program name for a file: " + s.OnCalcName);
        return true;
    }
    VariableFileSpec spec;
    spec.name = s.OnCalcName;
    for (const auto& t : targets) {
        if (!t.wanted) continue;
        // The file name is the on-calculator name plus the model's extension, with isMap false.
        OutputFile f{s.OnCalcName + std::string(FileExtension(t.model)), t.model, false,
                     WriteVariableFile(t.model, spec, r_.Program)};
        if (!Add(std::move(f))) return false;
    }
    return true;
}

bool HasMap(const Project& project) {
    for (int n = 1; n <= MaxFiles; ++n)
        if (!project.File(n).IsFree() && project.File(n).Kind == FileKind::Map) return true;
    return false;
}

// After a conversion error the success statuses still follow; only a failed write skips them.
void BackEnd::Map() {
    if (HasMap(project_)) {
        out_.Ekle("Converting map...", KindProgress);
        out_.Status(1, "Creating map file");
        out_.Ekle("Map conversion..", KindProgress);
        const MapVariable m = ConvertMap(project_, &out_);
        if (!m.error.empty())
            Error(m.error);
        else if (!MapFiles(m))
            return;
    }
    out_.Status(1, "MAKE SUCCESSFUL!!");
    out_.Status(2, " ");
}

bool BackEnd::MapFiles(const MapVariable& m) {
    out_.Ekle("Converted", KindNote);
    const ProjectSettings& s = project_.Settings;
    const Target targets[] = {{CalcModel::Ti89, s.CompFor89 == 1},
                              {CalcModel::Ti92Plus, s.CompFor92 == 1}};
    // Returning true after a bad name lets Map still end with its statuses.
    if ((targets[0].wanted || targets[1].wanted) && !IsSafeOutputName(m.name)) {
        Error("Invalid map name for a file: " + m.name);
        return true;
    }
    // With the same name and extension, the map file is added after the program file and so is
    // written over it in the folder.
    if (m.name == s.OnCalcName)
        out_.Ekle("The map file " + m.name + " replaces the program file of the same name",
                  KindWarning);
    VariableFileSpec spec;
    spec.name = m.name;
    spec.type = kTypeUser;
    // The length is explicit so the embedded NUL bytes stay in the folder field.
    spec.folder = std::string("main\0\0\x76\x0A", 8);
    for (const auto& t : targets) {
        if (t.wanted && !Add({m.name + std::string(FileExtension(t.model)), t.model, true,
                              WriteVariableFile(t.model, spec, m.contents)}))
            return false;
    }
    return true;
}

// Pairs each source line's text offset with the address of the first instruction at or after it;
// the call marks become the debugger's return addresses.
void FillLineTable(const std::vector<compiler::TextLine>& lines, const Assembly& a,
                   LineTable& table, DebugInfo& debug) {
    // Merges two sequences that both ascend by text offset. k is not advanced after a match, so
    // source lines with no code between them share one address. Lines after the last instruction
    // are dropped. Call lines go only to debug.calls, which keeps debug.lines index-aligned with
    // the table entries.
    const auto& code = a.instructionLines;
    std::size_t k = 0;
    for (const compiler::TextLine& line : lines) {
        while (k < code.size() && code[k].textOffset < line.offset) ++k;
        if (k == code.size()) break;
        const auto address = static_cast<uint32_t>(code[k].address);
        if (line.call) {
            debug.calls.push_back({address, line.depth, line.scope, line.where});
            continue;
        }
        table.Add({address, line.where.module, line.where.line});
        debug.lines.push_back({line.depth, line.scope});
    }
    // Sorting by return address allows the binary search in CallReturningTo.
    std::sort(debug.calls.begin(), debug.calls.end(), [](const DebugCall& x, const DebugCall& y) {
        return x.returnAddress < y.returnAddress;
    });
    int32_t end = 0;
    // The code ends at the _sysdummy label when the assembly defines it, and at codeSize
    // otherwise.
    table.SetCodeEnd(static_cast<uint32_t>(a.LabelAddress("_sysdummy", end) ? end : a.codeSize));
}

}  // namespace

// Returns the first non-map file made for the model.
const OutputFile* BuildArtefacts::ProgramFile(CalcModel model) const {
    for (const OutputFile& f : Files)
        if (!f.isMap && f.model == model) return &f;
    return nullptr;
}

std::vector<const OutputFile*> BuildArtefacts::DataFiles(CalcModel model) const {
    std::vector<const OutputFile*> files;
    for (const OutputFile& f : Files)
        if (f.isMap && f.model == model) files.push_back(&f);
    return files;
}

bool IsSafeOutputName(std::string_view name) {
    // Rejects any name containing "..", not only a whole "..", so "a..b" fails too.
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

namespace {

// The back end from the assembly text on; lines (may be empty) give the line table.
BuildArtefacts AssembleAndLink(std::string assembly, const compiler::CompileResult* compiled,
                               const Project& project, BuildOutput& out,
                               const BuildOptions& options) {
    // The static empty vector lets lines stay a reference when there is no compile result.
    static const std::vector<compiler::TextLine> noLines;
    const auto& lines = compiled != nullptr ? compiled->Lines : noLines;
    BuildArtefacts r;
    try {
        r.Assembly = std::move(assembly);
        Assembly a;
        // Instruction lines are recorded only when there are source lines to pair them with.
        a.recordInstructionLines = !lines.empty();
        a.Run(r.Assembly, &out);
        r.Compiled = true;
        // Every assembler message counts as an error here, whatever its kind.
        r.ErrorCount = static_cast<int>(a.messages.size());
        FillLineTable(lines, a, r.Lines, r.Debug);
        if (compiled != nullptr) {
            r.Debug.scopes = compiled->Scopes;
            r.Debug.publics = PlacePublics(compiled->Publics, a);
        }
        NameProcedures(project, r.Lines);
        r.DisplayMacros = DisplayMacroAddresses(project, r.Lines);
        BackEnd back(project, out, options, r);
        // Map runs only when Program did not stop on a failed write.
        if (back.Program(a)) back.Map();
    } catch (...) {
        compiler::ReportInternalError(out, options.SupportAddress);
        r.Compiled = false;
        r.InternalError = true;
    }
    return r;
}

}  // namespace

namespace {

// A map without its MapInfo block has no size: its data would be an empty map and the game would
// show whatever memory holds. Such a map fails the build, with its name.
bool MapsHaveInfo(const Project& project, BuildOutput& out) {
    // Checks every map and lists each one missing its block, not just the first.
    bool ok = true;
    for (int n = 1; n <= MaxFiles; ++n) {
        const ProjectFile& f = project.File(n);
        if (f.IsFree() || f.Kind != FileKind::Map) continue;
        if (library::ReadMapDescription(project, f.Text).hasInfo) continue;
        out.Ekle("The map " + f.Name +
                     " has no MapInfo block, so its size is unknown: open it in the map editor "
                     "and save it",
                 KindError);
        ok = false;
    }
    return ok;
}

}  // namespace

BuildArtefacts BuildProject(const Project& project, BuildOutput& out, const BuildOptions& options) {
    // ErrorCount is 1 however many maps were listed, and Compiled stays false.
    if (!MapsHaveInfo(project, out)) {
        BuildArtefacts r;
        r.ErrorCount = 1;
        return r;
    }
    compiler::CompileOptions compileOptions;
    compileOptions.SupportAddress = options.SupportAddress;
    compileOptions.TrackLines = true;
    compiler::CompileResult compiled = compiler::CompileProject(project, out, compileOptions);
    // ErrorCount stays 0 here, yet Ok is still false because Compiled is false.
    if (compiled.Failed) {
        BuildArtefacts r;
        r.InternalError = compiled.InternalError;
        return r;
    }
    out.Ekle("Linking..", KindProgress);
    BuildArtefacts r = AssembleAndLink(std::move(compiled.Text), &compiled, project, out, options);
    // compiled is lent to AssembleAndLink by pointer, so its Functions are moved out only after
    // that call returns.
    r.Functions = std::move(compiled.Functions);
    return r;
}

BuildArtefacts BuildFromAssembly(std::string assembly, const Project& project, BuildOutput& out,
                                 const BuildOptions& options) {
    return AssembleAndLink(std::move(assembly), nullptr, project, out, options);
}

}  // namespace qor
