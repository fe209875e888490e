// The project explorer: project, five groups, one node per member file.
#pragma once

#include "studio/workspace/ChildWindow.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace qor::studio {

// Form proForm.
class ProjectExplorer : public ChildWindow {
    Q_OBJECT
public:
    enum NodeType { ProjectNode = 1, GroupNode = 2, FileNode = 3 };
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int TypeRole = Qt::UserRole + 1;

    explicit ProjectExplorer(MainWindow* main);

    // Rebuilds the tree from the file table and sets the main window's caption.
    void Update();
    // The '*' beside every member that holds unsaved changes.
    void refreshMarks();
    // Removes the selected file from the project (asks as needed).
    void removeSelected();
    // Starts editing the selected node's label, when it is a file node.
    void renameSelected();
    // Opens or activates the editor of a node, or creates a first file of a group's kind.
    void openNode(QTreeWidgetItem* item);
    // Applies a new label text to the file node; false when refused (the label is put back).
    bool renameNode(QTreeWidgetItem* item, const QString& newText);

    QTreeWidget* tree() const { return tree_; }
    QTreeWidgetItem* findNode(const QString& text) const;
    bool closableByCommand() const override { return false; }
    void activated() override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void onItemChanged(QTreeWidgetItem* item, int column);
    void onContextMenu(const QPoint& pos);
    QTreeWidget* tree_;
    QString EditedLabel;
    bool updating_ = false;
};

}  // namespace qor::studio
