// Helpers of the screen area's end-to-end tests: the qor command, a one-module project on disk,
// and a picture imported into it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <QString>

#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "core/project/ProjectIO.h"
#include "core/project/ScriptedUserInterface.h"

namespace qor::testing {

// Runs qor with args; its output goes to out.txt and err.txt in dir. Returns the exit status.
inline int Qor(const std::string& args, const TempDir& dir) {
    const std::string command = std::string(QOR_BINARY_DIR) + "/src/cli/qor " + args + " >'" +
                                (dir / "out.txt") + "' 2>'" + (dir / "err.txt") + "'";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// dir/NAME.qpr holding one module Main with the text given, saved as the studio saves it.
inline void WriteOneModuleProject(const TempDir& dir, const std::string& name,
                                  const std::string& onCalc, const std::string& main) {
    Project project;
    project.Settings.ProjectPath = dir / (name + ".qpr");
    project.Settings.OnCalcName = onCalc;
    const int n = project.FreeEntry();
    project.File(n).Name = "Main";
    project.File(n).Kind = FileKind::Module;
    project.File(n).Text = main;
    ScriptedUserInterface ui;
    ui.savePaths.push_back(dir / "Main.qor");
    Workspace ws{ui};
    ASSERT_EQ(SaveProject(project, ws), SaveOutcome::Saved);
}

}  // namespace qor::testing
