// Takes the studio pictures of the documentation: the example game open in the studio, the two
// wizard windows and the screen design window, rendered on the offscreen platform.
// Usage: qor_docs_shots OUTPUT-FOLDER (scripts/docs-pictures.sh passes docs/pictures).
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>

#include "core/project/ScriptedUserInterface.h"
#include "core/project/SettingsStore.h"
#include "studio/preview/ScreenDesignWindow.h"
#include "studio/wizards/HiScoreWizardDialog.h"
#include "studio/wizards/LoopWizardDialog.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ModuleEditor.h"

using namespace qor;
using namespace qor::studio;

namespace {

// Sixteen greys keep the pictures small enough to live in the repository.
bool Save(QWidget& w, const QString& folder, const char* name, bool fit = true) {
    if (fit) w.adjustSize();
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    QList<QRgb> greys;
    for (int g = 0; g < 16; ++g) greys << qRgb(g * 17, g * 17, g * 17);
    const QImage picture =
        w.grab().toImage().convertToFormat(QImage::Format_Indexed8, greys, Qt::ThresholdDither);
    const bool ok = picture.save(path, "PNG", 0);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.toLocal8Bit().constData());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qor_docs_shots OUTPUT-FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir work;
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(QOR_SOURCE_DIR) + "/examples/game"))
        std::filesystem::copy_file(
            e.path(), std::filesystem::path(work.path().toStdString()) / e.path().filename());

    MemorySettingsStore store;
    ScriptedUserInterface ui;
    MainWindow main(&store);
    main.setUserInterface(&ui);
    main.resize(860, 560);
    main.show();
    main.openPath(work.filePath(QStringLiteral("game.qpr")));
    app.processEvents();

    bool ok = true;
    LoopWizardDialog loop(main, &main);
    ok &= Save(loop, out, "wizard-loop.png");
    loop.findChild<QTabWidget*>()->setCurrentIndex(1);
    ok &= Save(loop, out, "wizard-loop-keys.png");
    HiScoreWizardDialog scores(main, &main);
    ok &= Save(scores, out, "wizard-hiscore.png");

    // F3 in the module Play, on its status line: the design window lists the Locate statements.
    main.openEditor(main.project().FindByName("Play"));
    if (auto* play = main.moduleEditorFor(main.project().FindByName("Play"))) {
        main.activateChild(play);
        play->rtb()->setCursorPosition(20, 0);
        if (QAction* f3 = main.action(QStringLiteral("mnuToolsScreenPreview"))) f3->trigger();
    }
    app.processEvents();
    ok &= Save(main, out, "studio-screen-design.png", false);
    return ok ? 0 : 1;
}
