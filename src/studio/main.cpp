// qor-studio: the QOR Studio IDE.
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QTextStream>

#include "studio/app/Startup.h"
#include "studio/workspace/MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QOR"));
    QApplication::setApplicationName(QStringLiteral("QOR Studio"));
    QString error;
    const qor::studio::StartupOptions options = qor::studio::ParseStartupArguments(app.arguments().mid(1), &error);
    if (!error.isEmpty()) {
        QTextStream(stderr) << "qor-studio: " << error
                            << "\nusage: qor-studio [--no-splash] [--compile|--run] [--screenshot FILE] "
                               "[--quit-after-build] [--print-output] [--open NAME] [PROJECT.qpr | MEMBER-FILE]\n";
        return 2;
    }
    // The exit status of a scripted run comes from the build, not from the window closing.
    if (options.quitAfterBuild) app.setQuitOnLastWindowClosed(false);
    qor::studio::MainWindow main;
    main.showMaximized();
    // Without a window manager (a bare X server) maximising leaves the stored size: fill the screen.
    QTimer::singleShot(300, &main, [&main] {
        const QRect avail = main.screen() ? main.screen()->availableGeometry() : QRect();
        if (!main.isMinimized() && avail.isValid() && main.width() < avail.width() * 9 / 10)
            main.setGeometry(avail);
    });
    qor::studio::RunStartup(main, options);
    return app.exec();
}
