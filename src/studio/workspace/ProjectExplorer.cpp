// Project explorer: tree rebuild, opening, renaming carried into sprites and maps, removal.
#include "studio/workspace/ProjectExplorer.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>

#include "core/project/Project.h"
#include "core/project/ProjectEdits.h"
#include "studio/app/QtUserInterface.h"
#include "studio/workspace/MainWindow.h"

namespace qor::studio {

namespace {

struct Group {
    const char* key;
    const char* text;
    FileKind kind;
};
// Order of the groups under the project node.
constexpr Group kGroups[] = {
    {"Mo", "Modules", FileKind::Module},     {"Ti", "Tiles", FileKind::Tile},
    {"Sp", "Sprites", FileKind::Sprite},     {"Ma", "Maps", FileKind::Map},
    {"Tb", "TiBitmaps", FileKind::TiBitmap},
};

QIcon KindIcon(FileKind kind) {
    QStyle* s = QApplication::style();
    if (kind == FileKind::Module) return s->standardIcon(QStyle::SP_FileIcon);
    if (kind == FileKind::Tile) return s->standardIcon(QStyle::SP_DialogApplyButton);
    if (kind == FileKind::Sprite) return s->standardIcon(QStyle::SP_MediaPlay);
    if (kind == FileKind::Map) return s->standardIcon(QStyle::SP_DriveNetIcon);
    return s->standardIcon(QStyle::SP_DesktopIcon);
}

}  // namespace

ProjectExplorer::ProjectExplorer(MainWindow* main) : ChildWindow(main) {
    setWindowTitle(QStringLiteral("Project Explorer"));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("TreeView1"));
    setFocusProxy(tree_);
    tree_->header()->hide();
    // Column 1 holds the '*' of a modified member, so the name itself stays editable.
    tree_->setColumnCount(2);
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tree_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { openNode(item); });
    tree_->installEventFilter(this);
    connect(tree_, &QTreeWidget::itemChanged, this, &ProjectExplorer::onItemChanged);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && item->data(0, TypeRole).toInt() == FileNode) EditedLabel = item->text(0);
    });
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, &ProjectExplorer::onContextMenu);
    resize(3000 / TwipsPerPixel, 5000 / TwipsPerPixel);
}

void ProjectExplorer::Update() {
    updating_ = true;
    const Project& p = mainWindow()->project();
    mainWindow()->setWindowTitle(ToQ(p.Settings.ProjectName) + QStringLiteral(" - QOR Studio"));
    tree_->clear();
    auto* root = new QTreeWidgetItem(tree_, {ToQ(p.Settings.ProjectName)});
    root->setData(0, KeyRole, QStringLiteral("P"));
    root->setData(0, TypeRole, ProjectNode);
    root->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DirHomeIcon));
    QTreeWidgetItem* groups[5];
    for (int g = 0; g < 5; ++g) {
        groups[g] = new QTreeWidgetItem(root, {QString::fromLatin1(kGroups[g].text)});
        groups[g]->setData(0, KeyRole, QString::fromLatin1(kGroups[g].key));
        groups[g]->setData(0, TypeRole, GroupNode);
        groups[g]->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    }
    root->setExpanded(true);
    QTreeWidgetItem* last = root;
    for (int i = 1; i <= MaxFiles; ++i) {
        const ProjectFile& f = p.File(i);
        if (f.IsFree()) continue;
        for (int g = 0; g < 5; ++g) {
            if (f.Kind != kGroups[g].kind) continue;
            auto* node = new QTreeWidgetItem(groups[g], {ToQ(f.Name)});
            node->setData(0, KeyRole, ToQ(f.Name));
            node->setData(0, TypeRole, FileNode);
            node->setIcon(0, KindIcon(f.Kind));
            node->setFlags(node->flags() | Qt::ItemIsEditable);
            last = node;
        }
    }
    tree_->scrollToItem(last);
    updating_ = false;
    refreshMarks();
}

void ProjectExplorer::refreshMarks() {
    const Project& p = mainWindow()->project();
    QList<ChildWindow*> windows = mainWindow()->childWindows();
    updating_ = true;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        if ((*it)->data(0, TypeRole).toInt() != FileNode) continue;
        const int n = p.FindByName(FromQ((*it)->data(0, KeyRole).toString()));
        bool modified = n != 0 && p.File(n).Modified;
        for (ChildWindow* w : windows)
            modified = modified || (n != 0 && w->fileNumber() == n && w->isModified());
        const QString mark = modified ? QStringLiteral("*") : QString();
        if ((*it)->text(1) != mark) (*it)->setText(1, mark);
    }
    updating_ = false;
}

QTreeWidgetItem* ProjectExplorer::findNode(const QString& text) const {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, TypeRole).toInt() == FileNode && (*it)->text(0) == text) return *it;
    return nullptr;
}

void ProjectExplorer::openNode(QTreeWidgetItem* item) {
    if (!item) return;
    const int type = item->data(0, TypeRole).toInt();
    if (type == ProjectNode) {
        mainWindow()->properties();
        return;
    }
    if (type == GroupNode) {
        const QString key = item->data(0, KeyRole).toString();
        if (key == QLatin1String("Mo") && !mainWindow()->projectHasKind(FileKind::Module))
            mainWindow()->newModule();
        // Tiles, sprites and TiBitmaps are created by their editors' own commands.
        return;
    }
    if (type != FileNode) return;
    const int n = mainWindow()->project().FindByName(FromQ(item->text(0)));
    if (n != 0) mainWindow()->openEditor(n);
}

void ProjectExplorer::renameSelected() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item || item->data(0, TypeRole).toInt() != FileNode) return;
    EditedLabel = item->text(0);
    tree_->editItem(item, 0);
}

void ProjectExplorer::onItemChanged(QTreeWidgetItem* item, int column) {
    if (updating_ || column != 0 || item->data(0, TypeRole).toInt() != FileNode) return;
    const QString newText = item->text(0);
    if (newText == item->data(0, KeyRole).toString()) return;
    renameNode(item, newText);
}

bool ProjectExplorer::renameNode(QTreeWidgetItem* item, const QString& newText) {
    Project& p = mainWindow()->project();
    const QString old = item->data(0, KeyRole).toString();
    auto putBack = [&] {
        updating_ = true;
        item->setText(0, old);
        updating_ = false;
    };
    if (newText == old) return false;
    const RenameCheck check = CheckRename(p, FromQ(old), FromQ(newText));
    if (!check.Ok()) {
        if (!check.message.empty())
            mainWindow()->userInterface().MsgBox(check.message, MessageIcon::None, "QOR");
        putBack();
        return false;
    }
    RenameMember(p, FromQ(old), FromQ(newText));  // the tile and sprite lists follow its event
    updating_ = true;
    item->setText(0, newText);
    item->setData(0, KeyRole, newText);
    updating_ = false;
    mainWindow()->renameWindows(old, newText);
    EditedLabel = newText;
    openNode(item);
    return true;
}

void ProjectExplorer::removeSelected() {
    QTreeWidgetItem* item = tree_->currentItem();
    Project& p = mainWindow()->project();
    const int n = item && item->data(0, TypeRole).toInt() == FileNode
                      ? p.FindByName(FromQ(item->data(0, KeyRole).toString()))
                      : 0;
    if (n == 0) {
        Update();
        mainWindow()->refreshTileLists();
        return;
    }
    UserInterface& ui = mainWindow()->userInterface();
    const std::string user = FirstSpriteUsingTile(p, p.File(n).Name);
    if (!user.empty() &&
        ui.Question("The sprite " + user + " uses this tile. Are you sure to remove it?", "QOR") !=
            Answer::Yes)
        return;
    if (p.File(n).Modified && mainWindow()->options().AskRemovingFiles) {
        mainWindow()->storeEditorText(n);
        const Answer a = ui.Question(
            p.File(n).Name + " has been modified. Do you want to save changes?", "QOR", true);
        if (a == Answer::Cancel) return;
        if (a == Answer::Yes) mainWindow()->saveOneFile(n);
    }
    const QString name = ToQ(p.File(n).Name);
    mainWindow()->closeWindowsCaptioned(name);
    // The explorer and the tile lists follow the removal's event.
    const RemoveEffects effects = RemoveMember(p, n);
    for (const std::string& gone : effects.removedWith)
        mainWindow()->closeWindowsCaptioned(ToQ(gone));
    if (!effects.stillReferring.empty()) {
        std::string users;
        for (const std::string& u : effects.stillReferring)
            users += (users.empty() ? "" : ", ") + u;
        ui.MsgBox(
            FromQ(name) + " is still named by " + users + ": those references no longer resolve.",
            MessageIcon::Warning, "QOR");
    }
}

void ProjectExplorer::onContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = tree_->itemAt(pos);
    if (item) tree_->setCurrentItem(item);
    const bool onFile = item && item->data(0, TypeRole).toInt() == FileNode;
    mainWindow()->showExplorerMenu(tree_->viewport()->mapToGlobal(pos), onFile);
}

void ProjectExplorer::activated() {
    mainWindow()->clearToolboxTarget();
    mainWindow()->status(1, QStringLiteral("Project Explorer"));
    mainWindow()->status(2, QStringLiteral("Double click a file to edit it"));
}

bool ProjectExplorer::eventFilter(QObject* o, QEvent* e) {
    // Enter opens the current node as a double click does (F2 renames; the label editor keeps
    // its own keys).
    if (o == tree_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openNode(tree_->currentItem());
            return true;
        }
    }
    return ChildWindow::eventFilter(o, e);
}

void ProjectExplorer::resizeEvent(QResizeEvent* e) {
    ChildWindow::resizeEvent(e);
    tree_->setGeometry(rect());
}

}  // namespace qor::studio
