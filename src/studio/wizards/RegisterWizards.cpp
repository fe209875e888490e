// The wizards' commands and the screen design window's in the Tools menu.
#include "studio/wizards/RegisterWizards.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "studio/preview/ScreenDesignWindow.h"
#include "studio/wizards/HiScoreWizardDialog.h"
#include "studio/wizards/LoopWizardDialog.h"
#include "studio/workspace/MainWindow.h"

namespace qor::studio {

namespace {

// Matches the menu title with accelerator marks removed, so "&Tools" matches "Tools"; without such
// a menu, RegisterWizards adds nothing.
QMenu* ToolsMenu(MainWindow& main) {
    for (QAction* a : main.menuBar()->actions())
        if (a->menu() && a->text().remove(QLatin1Char('&')) == QLatin1String("Tools"))
            return a->menu();
    return nullptr;
}

}  // namespace

void RegisterWizards(MainWindow& main) {
    QMenu* tools = ToolsMenu(main);
    if (!tools) return;
    // Each action is owned by the main window and appended to Tools in call order; its slot passes
    // main to the run function copied into it.
    auto add = [&](const char* name, const QString& text, auto run) {
        auto* a = new QAction(text, &main);
        a->setObjectName(QString::fromLatin1(name));
        QObject::connect(a, &QAction::triggered, &main, [&main, run] { run(main); });
        tools->addAction(a);
        return a;
    };
    add("mnuToolsLoopWizard", QObject::tr("Loop Wizard"), runLoopWizard);
    add("mnuToolsHIScoresWizard", QObject::tr("HI-Scores Wizard"), runHiScoreWizard);
    // The screen design command is added after the two wizard commands.
    RegisterScreenDesign(main, *tools);
}

}  // namespace qor::studio
