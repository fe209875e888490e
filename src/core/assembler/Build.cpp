// Assemble: the back end of a build, from the assembly text to the files in the output folder.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/assembler/Assembler.h"
#include "core/project/Project.h"

namespace qor {
namespace {

// Writes bytes to a temporary name beside path, then renames it over path.
bool WriteFileAtomic(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::path temp = path;
    temp += ".part";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        f.close();
        if (!f) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

struct Target {
    CalcTarget target;
    const char* extension;
    bool wanted;
};

class BuildWriter {
public:
    BuildWriter(const std::string& folder, BuildOutput& out, UserInterface* ui, AssembleResult& r)
        : folder_(folder), out_(out), ui_(ui), r_(r) {}

    void Error(const std::string& text) {
        out_.Ekle(text, KindError);
        ++r_.errorCount;
    }

    // Writes one file; false (after the message) ends the build.
    bool Write(const std::string& fileName, const std::string& bytes, const std::string& success) {
        const auto path = std::filesystem::path(folder_) / fileName;
        if (!WriteFileAtomic(path, bytes)) {
            const std::string text = "Unable to write file at " + folder_;
            Error(text);
            if (ui_ != nullptr) ui_->MsgBox(text, MessageIcon::Error);
            return false;
        }
        out_.Ekle(success + folder_, KindNote);
        ++r_.filesWritten;
        r_.writtenPaths.push_back(path.string());
        return true;
    }

    BuildOutput& Out() { return out_; }

private:
    const std::string& folder_;
    BuildOutput& out_;
    UserInterface* ui_;
    AssembleResult& r_;
};

// Link and write the program files; false when a write failed and the build must end.
bool WriteProgram(const Assembly& a, const Project& project, BuildWriter& w) {
    BuildOutput& out = w.Out();
    out.Status(2, "Adding static public variables 50%");
    if (a.randomUsed) out.Status(2, "Adding 'Random' Library..");
    if (a.grayscaleUsed) out.Status(2, "Adding 'Grayscale' Library..");
    const LinkResult link = LinkProgram(a);
    out.Status(1, "LINKED!!!");
    out.Status(2, "Creating output files..");
    out.Ekle("Linked", KindNote);
    if (!link.ok) w.Error(link.error);
    if (!link.ok || a.rangeErrors > 0) {
        w.Error("No program file written: the program cannot be stored on the calculator");
        return true;
    }
    const ProjectSettings& s = project.Settings;
    const Target targets[] = {{CalcTarget::Ti89, ".89z", s.CompFor89 == 1},
                              {CalcTarget::Ti92Plus, ".9xz", s.CompFor92 == 1}};
    if ((targets[0].wanted || targets[1].wanted) && !IsSafeOutputName(s.OnCalcName)) {
        w.Error("Invalid program name for a file: " + s.OnCalcName);
        return true;
    }
    VariableFileSpec spec;
    spec.name = s.OnCalcName;
    for (const auto& t : targets) {
        if (!t.wanted) continue;
        const std::string file = VariableFile(t.target, spec, link.contents);
        if (!w.Write(s.OnCalcName + t.extension, file,
                     s.OnCalcName + t.extension + " was successfully created at "))
            return false;
    }
    return true;
}

void WriteMap(const Project& project, BuildWriter& w) {
    BuildOutput& out = w.Out();
    const bool any = [&] {
        for (int n = 1; n <= MaxFiles; ++n)
            if (!project.File(n).IsFree() && project.File(n).Kind == kinds::Map) return true;
        return false;
    }();
    if (any) {
        out.Ekle("Converting map...", KindProgress);
        out.Status(1, "Creating map file");
        out.Ekle("Map conversion..", KindProgress);
        const MapVariable m = ConvertMap(project, &out);
        if (!m.error.empty()) {
            w.Error(m.error);
        } else {
            out.Ekle("Converted", KindNote);
            const ProjectSettings& s = project.Settings;
            const bool wanted = s.CompFor89 == 1 || s.CompFor92 == 1;
            if (wanted && !IsSafeOutputName(m.name)) {
                w.Error("Invalid map name for a file: " + m.name);
            } else {
                if (m.name == s.OnCalcName)
                    out.Ekle(
                        "The map file " + m.name + " replaces the program file of the same name",
                        KindWarning);
                VariableFileSpec spec;
                spec.name = m.name;
                spec.type = 0x1C;
                spec.folder = std::string("main\0\0\x76\x0A", 8);
                if (s.CompFor89 == 1 &&
                    !w.Write(m.name + ".89z", VariableFile(CalcTarget::Ti89, spec, m.contents),
                             m.name + ".89z map file was successfully created at "))
                    return;
                if (s.CompFor92 == 1 &&
                    !w.Write(m.name + ".9xz", VariableFile(CalcTarget::Ti92Plus, spec, m.contents),
                             m.name + ".9xz map file was successfully created at "))
                    return;
            }
        }
    }
    out.Status(1, "MAKE SUCCESSFUL!!");
    out.Status(2, " ");
}

}  // namespace

bool IsSafeOutputName(std::string_view name) {
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

AssembleResult Assemble(std::string_view text, const Project& project,
                        const std::string& outputFolder, BuildOutput& out, UserInterface* ui) {
    AssembleResult r;
    Assembly a;
    a.Run(text, &out);
    r.errorCount = static_cast<int>(a.messages.size());
    BuildWriter w(outputFolder, out, ui, r);
    if (!WriteProgram(a, project, w)) return r;
    WriteMap(project, w);
    return r;
}

}  // namespace qor
