// The one writer of build files: the project's atomic writer, the build output's lines.
#include <filesystem>

#include "core/build/BuildProject.h"
#include "core/project/FileIO.h"

namespace qor {

// Returns the full path of the written file; on failure it reports an error line, a note with the
// writer's description and, when ui is given, a message box, then returns an empty string.
std::string WriteOutputFile(const OutputFile& file, const std::string& folder, BuildOutput& out,
                            UserInterface* ui) {
    const std::string path = (std::filesystem::path(folder) / file.name).string();
    if (const auto error = WriteFileAtomic(path, file.bytes)) {
        const std::string text = "Unable to write file at " + folder;
        out.Ekle(text, KindError);
        out.Ekle("   " + file.name + ": " + error->description, KindNote);
        if (ui != nullptr) ui->MsgBox(text, MessageIcon::Error);
        return {};
    }
    out.Ekle(file.name + (file.isMap ? " map file" : "") + " was successfully created at " + folder,
             KindNote);
    return path;
}

// Stops at the first file that cannot be written and counts one error; the paths of files already
// written stay in WrittenPaths.
bool WriteOutputFiles(BuildArtefacts& build, const std::string& folder, BuildOutput& out,
                      UserInterface* ui) {
    for (const OutputFile& file : build.Files) {
        std::string path = WriteOutputFile(file, folder, out, ui);
        if (path.empty()) {
            ++build.ErrorCount;
            return false;
        }
        build.WrittenPaths.push_back(std::move(path));
    }
    return true;
}

}  // namespace qor
