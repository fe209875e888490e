// Start-up sequence.
#include "studio/app/Startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include "core/project/ProjectIO.h"
#include "studio/app/QtUserInterface.h"
#include "studio/workspace/BuildOutputPane.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ProjectExplorer.h"
#include "studio/workspace/SplashWindow.h"

namespace qor::studio {

// Reads the arguments in order. The first unknown "--" word sets the error and returns what was
// parsed so far, with an empty path. --screenshot or --open given last has no value, so it falls
// through to that branch and counts as unknown. Words that are not options are kept for the path.
StartupOptions ParseStartupArguments(const QStringList& args, QString* error) {
    StartupOptions o;
    QStringList rest;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--no-splash"))
            o.splash = false;
        else if (a == QLatin1String("--compile"))
            o.compile = true;
        else if (a == QLatin1String("--run"))
            o.run = true;
        else if (a == QLatin1String("--quit-after-build"))
            o.quitAfterBuild = true;
        else if (a == QLatin1String("--print-output"))
            o.printOutput = true;
        else if (a == QLatin1String("--screenshot") && i + 1 < args.size())
            o.screenshot = args[++i];
        else if (a == QLatin1String("--open") && i + 1 < args.size())
            o.openMember = args[++i];
        else if (a.startsWith(QLatin1String("--"))) {
            if (error) *error = QStringLiteral("unknown option %1").arg(a);
            return o;
        } else
            rest << a;
    }
    // A path split at its spaces is joined again: the words "C:\My" and "Projects\a.qpr" (with its
    // quotes) become C:\My Projects\a.qpr.
    o.path = StripCommandLineQuotes(rest.join(' '));
    return o;
}

QString StripCommandLineQuotes(QString text) {
    // One leading quote and one trailing quote are removed, each on its own.
    if (text.startsWith('"')) text.remove(0, 1);
    if (text.endsWith('"')) text.chop(1);
    return text;
}

void OpenCommandLineFile(MainWindow& main, const QString& text) {
    if (text.isEmpty()) return;
    const std::string path = FromQ(text);
    const std::string display = FileNamePart(path);
    Workspace ws = main.workspace();
    // Refreshes wait until the hold goes out of scope at the end of the function.
    const ProjectEvents::Hold hold(main.events());  // one refresh once every member is in
    // A ".qpr" name is opened as a project, and on success its start module is shown; any other
    // name is added as a single file.
    if (text.endsWith(QLatin1String(".qpr"))) {
        if (OpenProject(main.project(), ws, path, display).Ok()) main.showStartModule();
    } else {
        AddOneFile(main.project(), ws, path, display);
    }
}

namespace {

void SaveScreenshot(MainWindow& main, const QString& file) {
    QScreen* screen = main.screen() ? main.screen() : QGuiApplication::primaryScreen();
    // grabWindow(0) takes the whole screen. If that picture is empty, the window's own widget is
    // grabbed instead.
    QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
    if (shot.isNull() || shot.size().isEmpty()) shot = main.grab();
    if (!shot.save(file)) qWarning("could not write the screenshot %s", qPrintable(file));
}

void AfterBuild(MainWindow& main, const StartupOptions& o, bool ok) {
    if (!o.screenshot.isEmpty()) SaveScreenshot(main, o.screenshot);
    if (o.quitAfterBuild) {
        // The window is closed without asking first, so a save question cannot block the exit code
        // 0 or 1.
        main.closeWithoutAsking();
        QCoreApplication::exit(ok ? 0 : 1);
    }
}

}  // namespace

void RunStartup(MainWindow& main, const StartupOptions& o) {
    if (o.splash && main.options().ShowSplashWindow) {
        SplashWindow splash(&main);
        splash.exec();
    }
    main.setEchoToStdout(o.printOutput);
    main.status(1, QStringLiteral("QOR Studio started"));
    main.status(2, QStringLiteral("Click on New in the File menu to add files in your project."));
    QString path = o.path;
    const QString last = ToQ(main.options().LastProject);
    // The last project is used only when no path was given, the option is on, and the file still
    // exists.
    if (path.isEmpty() && main.options().OpenLastProject && !last.isEmpty() &&
        QFileInfo::exists(last))
        path = last;
    OpenCommandLineFile(main, path);
    // The member lookup runs even when no name was given. Its result is then ignored, and 0 is
    // taken as no such member.
    if (const int n = main.project().FindByName(FromQ(o.openMember));
        !o.openMember.isEmpty() && n != 0)
        main.openEditor(n);
    if (!o.compile && !o.run) {
        if (!o.screenshot.isEmpty() || o.quitAfterBuild)
            QTimer::singleShot(500, &main, [&main, o] { AfterBuild(main, o, true); });
        return;
    }
    // The handler is connected before the build starts, so the finished signal cannot be missed.
    QObject::connect(&main, &MainWindow::buildFinished, &main, [&main, o](bool ok) {
        // Only a picture needs the wait: the output window paints its last lines (and a run
        // shows its first screens) before it is taken.
        if (o.screenshot.isEmpty() && !o.run) return AfterBuild(main, o, ok);
        QTimer::singleShot(o.run ? 1500 : 300, &main, [&main, o, ok] { AfterBuild(main, o, ok); });
    });
    // A zero-length timer starts the build only once the event loop runs.
    QTimer::singleShot(0, &main, [&main, o] {
        if (o.run)
            main.start();
        else
            main.compile();
        // If no build is running right after the call, the build did not start. The reason from
        // status panel 1 is printed and the run ends as failed.
        if (!main.buildRunner().Compiling()) {
            qWarning("%s", qPrintable(main.statusText(1)));
            AfterBuild(main, o, false);
        }
    });
}

}  // namespace qor::studio
