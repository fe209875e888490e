// Tools > "Send to calculator" and its tool-bar button beside Run: enabled once the project has
// been built; when the build is out of date it builds first, then opens the send dialog on the
// files the build wrote.
#pragma once

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

#include "studio/send/SendDialog.h"
#include "studio/workspace/BuildRunner.h"

class QAction;
class QTimer;

namespace qor::studio {

class MainWindow;

class SendCommand : public QObject {
    Q_OBJECT
public:
    explicit SendCommand(MainWindow& main);

    QAction* action() const { return action_; }
    // Tests hand in a fake link; the default talks to real cables.
    void setLinkFactory(LinkFactory make) { makeLink_ = std::move(make); }
    // The dialog open now, if any.
    SendDialog* dialog() const { return dialog_; }

    // The command: builds when needed, then opens the dialog.
    void run();
    // True when the files of the last build are newer than the project and all its members and
    // nothing is left unsaved.
    bool buildIsCurrent();
    // Enables the command when the project has program files to send.
    void refresh();

private:
    void onBuilt(const BuildResult& result);
    void openDialog();
    std::vector<std::string> builtPaths() const;

    MainWindow& main_;
    QAction* action_;
    QTimer* poll_;
    LinkFactory makeLink_;
    std::optional<BuildResult> last_;
    std::string lastProject_;  // the project file the last build was made from
    bool sendAfterBuild_ = false;
    QPointer<SendDialog> dialog_;
};

// Adds the command to the Tools menu and the tool bar; one line in the editor registry.
void RegisterSend(MainWindow& main);

}  // namespace qor::studio
