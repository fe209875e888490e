// Opening the project a subcommand works on.
#include "cli/ProjectLoad.h"

#include <cstdio>

#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"

namespace qor::cli {

std::unique_ptr<Project> LoadProject(const std::string& path, std::string& error,
                                     std::vector<std::string>* refused) {
    ScriptedUserInterface ui;  // no questions are asked while opening; messages are kept
    Workspace ws{ui};
    auto project = std::make_unique<Project>();
    const Status opened = OpenProject(*project, ws, path, FileNamePart(path), refused);
    if (opened) {
        for (const auto& m : ui.messages) std::fprintf(stderr, "%s\n", m.text.c_str());
        return project;
    }
    // A refused file shows its message box only; the line below says the same.
    // The message names the file already unless the file is simply not a project file.
    error =
        opened.Message() == NotAProjectMessage ? path + ": " + opened.Message() : opened.Message();
    return nullptr;
}

}  // namespace qor::cli
