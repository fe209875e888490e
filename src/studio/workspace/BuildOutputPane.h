// The build output window: one line per message, with where it comes from beside it.
#pragma once

#include "core/project/UserInterface.h"
#include "studio/workspace/ChildWindow.h"

class QTreeWidget;
class QTreeWidgetItem;
class QListWidget;

namespace qor::studio {

// Form frmDebug.
class BuildOutputPane : public ChildWindow {
    Q_OBJECT
public:
    explicit BuildOutputPane(MainWindow* main);

    // Appends a line; where names the module and line when known.
    void Ekle(const QString& text, int kind, const SourceRef& where = {});
    void Clear();

    QTreeWidget* WarningList() const { return list_; }
    QListWidget* debugList() const { return debug_; }
    QStringList lines() const;
    void activated() override;

signals:
    // A line that names a place was double-clicked.
    void sourceRequested(const QString& module, int line);

private:
    void onDoubleClicked(QTreeWidgetItem* item);
    QTreeWidget* list_;
    QListWidget* debug_;
};

// BuildOutput for builds off the user-interface thread: every call is queued to the window's
// thread, so lines arrive in order and widgets are only touched there.
class DebugOutput : public BuildOutput {
public:
    explicit DebugOutput(MainWindow* main) : main_(main) {}
    void Clear() override;
    void Ekle(const std::string& text, int kind, const SourceRef& where) override;
    void Status(int panel, const std::string& text) override;

private:
    MainWindow* main_;  // outlives every build: it waits for a running one when it closes
};

}  // namespace qor::studio
