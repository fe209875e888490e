// The build driver: a project in, everything the build makes out, in memory (assembly text,
// program image, calculator files per model, map data files, the line table). One writer puts
// the files in a folder. The command line, the studio and the tests all build through here.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/build/DebugInfo.h"
#include "core/build/LineTable.h"
#include "core/calc/Model.h"
#include "core/project/UserInterface.h"

namespace qor {

class Project;

// One calculator file the build made.
struct OutputFile {
    std::string name;  // file name in the output folder: NAME.89z or NAME.9xz
    CalcModel model = CalcModel::Ti89;
    bool isMap = false;
    std::string bytes;  // the whole file
};

struct BuildOptions {
    // Support address shown by the internal-error lines.
    std::string SupportAddress = "support@qorstudio.org";
    // When set, each file is written here as soon as it is made, with its line in the build
    // output, and a failed write ends the build. Empty: nothing is written.
    std::string OutputFolder;
    // Shows the message box of a failed write; may be null.
    UserInterface* Ui = nullptr;
};

struct BuildArtefacts {
    bool Compiled = false;       // the compiler succeeded and the assembler ran
    bool InternalError = false;  // the build ended with the internal-error lines
    int ErrorCount = 0;          // error lines of the assembler, linker, map conversion, writer
    std::string Assembly;        // the text handed to the assembler
    std::string Program;         // the program variable's contents; empty when none can be stored
    std::vector<OutputFile> Files;          // program files, then map files, as made
    std::vector<std::string> WrittenPaths;  // with OutputFolder: the files written, in order
    LineTable Lines;
    DebugInfo Debug;  // beside Lines: frames, calls and publics for the debugger
    // Code offsets of the lines that call a map display macro: one run of such a line is a frame.
    std::vector<uint32_t> DisplayMacros;
    // The user's functions by label and result type (for checks of the assembly).
    std::vector<std::pair<std::string, std::string>> Functions;

    bool Ok() const { return Compiled && ErrorCount == 0; }
    // The program file for model, or nullptr when the build made none.
    const OutputFile* ProgramFile(CalcModel model) const;
    // The map data files for model.
    std::vector<const OutputFile*> DataFiles(CalcModel model) const;
};

// Compiles, assembles and links the project, converts its map, and makes the calculator files
// its settings ask for. Messages go to out exactly as the build lists them.
BuildArtefacts BuildProject(const Project& project, BuildOutput& out,
                            const BuildOptions& options = {});

// The back end alone, from an assembly text on (no line table): for tests of the assembler and
// for tools that hand in their own text.
BuildArtefacts BuildFromAssembly(std::string assembly, const Project& project, BuildOutput& out,
                                 const BuildOptions& options = {});

// The one writer of build files: writes file into folder with the atomic writer and lists its
// success line; on failure lists and shows "Unable to write file at " and the folder, and the
// reason. Returns the path written, or "" after a failure.
std::string WriteOutputFile(const OutputFile& file, const std::string& folder, BuildOutput& out,
                            UserInterface* ui);

// Writes every file of a build, in order, stopping at the first failure; adds the paths to
// WrittenPaths and counts a failure in ErrorCount. True when all were written.
bool WriteOutputFiles(BuildArtefacts& build, const std::string& folder, BuildOutput& out,
                      UserInterface* ui);

// True when a program or map name can name a file inside the output folder.
bool IsSafeOutputName(std::string_view name);

}  // namespace qor
