// Start-up of the studio: main window, splash, status texts and the file named on the command line.
#pragma once

#include <QString>
#include <QStringList>

namespace qor::studio {

class MainWindow;

struct StartupOptions {
    QString path;  // project or member file to open; empty = none
    bool splash = true;
    bool compile = false;         // build once the window is up
    bool run = false;             // build and run
    QString screenshot;           // after the build: save a picture of the screen here
    bool quitAfterBuild = false;  // the exit status then tells whether the build succeeded
    bool printOutput = false;  // build output lines and simulator states go to standard output too
    QString openMember;  // --open NAME: the editor of that member opens once the project is in
};

// Reads the arguments after the program name. Unknown options are an error (message in error).
StartupOptions ParseStartupArguments(const QStringList& args, QString* error);
// The command-line text rule: a leading double quote is dropped, then a trailing one.
QString StripCommandLineQuotes(QString text);
// Opens the file as a project (".qpr", case-sensitive) or adds it as one member file.
void OpenCommandLineFile(MainWindow& main, const QString& text);
// The sequence after the main window exists: splash, status texts, command-line file, and the
// build or screenshot the options ask for.
void RunStartup(MainWindow& main, const StartupOptions& options);

}  // namespace qor::studio
