// qor-studio: the QOR Studio IDE.
#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include "studio/app/Startup.h"
#include "studio/workspace/MainWindow.h"

namespace {

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QStringLiteral("--version"))) {
        QTextStream(stdout) << "qor-studio " << QOR_VERSION_MAJOR << '.' << QOR_VERSION_MINOR << '.'
                            << QOR_VERSION_PATCH << '\n';
        return 0;
    }
    QString error;
    qor::studio::StartupOptions options = qor::studio::ParseStartupArguments(args, &error);
    if (!error.isEmpty()) {
        QTextStream(stderr)
            << "qor-studio: " << error
            << "\nusage: qor-studio [--no-splash] [--compile|--run] [--screenshot FILE] "
               "[--quit-after-build] [--print-output] [--open NAME] [PROJECT.qpr | MEMBER-FILE]\n"
               "       qor-studio --version\n";
        return 2;
    }
    // Without a display Qt would abort while it looks for a platform: a build that quits by
    // itself runs on the offscreen platform instead, anything else says what to use.
    if (!HasDisplay()) {
        if (!options.quitAfterBuild || !(options.compile || options.run)) {
            QTextStream(stderr)
                << "qor-studio: no display available; for a build without one use "
                   "\"qor build PROJECT.qpr\" or add --compile --quit-after-build\n";
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
        options.splash = false;
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QOR"));
    QApplication::setApplicationName(QStringLiteral("QOR Studio"));
    // The desktop file names the program by its id, so the window and its entry share one icon.
    QApplication::setDesktopFileName(QStringLiteral("org.qorstudio.QorStudio"));
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/qor-studio-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    // The exit status of a scripted run comes from the build, not from the window closing.
    if (options.quitAfterBuild) app.setQuitOnLastWindowClosed(false);
    qor::studio::MainWindow main;
    main.showMaximized();
    // Without a window manager (a bare X server) maximising leaves the stored size: fill the
    // screen.
    QTimer::singleShot(300, &main, [&main] {
        const QRect avail = main.screen() ? main.screen()->availableGeometry() : QRect();
        if (!main.isMinimized() && avail.isValid() && main.width() < avail.width() * 9 / 10)
            main.setGeometry(avail);
    });
    qor::studio::RunStartup(main, options);
    return app.exec();
}
