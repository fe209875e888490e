// Output window and the thread-safe adapter that feeds it.
#include "studio/workspace/BuildOutputPane.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QListWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "studio/app/QtUserInterface.h"
#include "studio/workspace/MainWindow.h"

namespace qor::studio {

namespace {
// Location data is stored on column 0 of each row under these roles.
constexpr int ModuleRole = Qt::UserRole;
constexpr int LineRole = Qt::UserRole + 1;
constexpr int KindRole = Qt::UserRole + 2;
}  // namespace

// debug_ is hidden and not placed in the layout; here it is only cleared along with the list.
BuildOutputPane::BuildOutputPane(MainWindow* main) : ChildWindow(main) {
    setWindowTitle(QStringLiteral("Debug"));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("WarningList"));
    setFocusProxy(list_);
    list_->setColumnCount(2);
    list_->setHeaderLabels({tr("Message"), tr("Where")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(9.75);
    list_->setFont(mono);
    debug_ = new QListWidget(this);
    debug_->setObjectName(QStringLiteral("debugList"));
    debug_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &BuildOutputPane::onDoubleClicked);
    resize(640, 220);
}

void BuildOutputPane::Ekle(const QString& text, int kind, const SourceRef& where) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, text);
    // Rows without a module get no location roles, so double-clicking them does nothing.
    if (!where.module.empty()) {
        const QString module = ToQ(where.module);
        item->setText(
            1, where.line > 0 ? QStringLiteral("%1:%2").arg(module).arg(where.line) : module);
        item->setData(0, ModuleRole, module);
        item->setData(0, LineRole, where.line);
    }
    item->setData(0, KindRole, kind);
    list_->scrollToItem(item);
    // Each message is also passed to the main window's echo.
    mainWindow()->echo(text);
}

void BuildOutputPane::Clear() {
    list_->clear();
    debug_->clear();
}

// Returns the message column of every row, in the order added.
QStringList BuildOutputPane::lines() const {
    QStringList out;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) out << list_->topLevelItem(i)->text(0);
    return out;
}

void BuildOutputPane::activated() { mainWindow()->clearToolboxTarget(); }

void BuildOutputPane::onDoubleClicked(QTreeWidgetItem* item) {
    const QString module = item->data(0, ModuleRole).toString();
    const int line = item->data(0, LineRole).toInt();
    // A source is requested only when the row has both a module and a line above 0.
    if (!module.isEmpty() && line > 0) emit sourceRequested(module, line);
}

// DebugOutput may be called from any thread. Each call queues its work on main_'s thread, and
// calls from one thread run in the order they were posted.
void DebugOutput::Clear() {
    QMetaObject::invokeMethod(
        main_, [m = main_] { m->debugWindow()->Clear(); }, Qt::QueuedConnection);
}

// The text is converted and the location copied on the calling thread, so the queued call does not
// depend on the caller's arguments.
void DebugOutput::Ekle(const std::string& text, int kind, const SourceRef& where) {
    QMetaObject::invokeMethod(
        main_, [m = main_, t = ToQ(text), kind, where] { m->debugWindow()->Ekle(t, kind, where); },
        Qt::QueuedConnection);
}

void DebugOutput::Status(int panel, const std::string& text) {
    QMetaObject::invokeMethod(
        main_, [m = main_, panel, t = ToQ(text)] { m->status(panel, t); }, Qt::QueuedConnection);
}

}  // namespace qor::studio
