// Child-window helpers: the caption lives on the sub-window frame, with Qt's [*] modified mark.
#include "studio/workspace/ChildWindow.h"

#include <QMdiSubWindow>

#include <utility>

#include "studio/workspace/MainWindow.h"

namespace qor::studio {

namespace {
const QString kMark = QStringLiteral("[*]");
}

// Walks up the whole parent chain, since the child may sit inside other widgets below the
// QMdiSubWindow; null when no ancestor is one.
QMdiSubWindow* ChildWindow::frame() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
    return nullptr;
}

QString ChildWindow::caption() const {
    QString title = frame() ? frame()->windowTitle() : windowTitle();
    // Only a trailing mark is removed: "Module1[*]" gives "Module1".
    if (title.endsWith(kMark)) title.chop(kMark.size());
    return title;
}

void ChildWindow::setCaption(const QString& caption) {
    const QString editing = QStringLiteral("Editing ");
    // Computed before the title changes, because it compares the status text against the old
    // caption.
    const bool named =
        main_->activeChild() == this && main_->statusText(1) == editing + this->caption();
    setWindowTitle(caption + kMark);
    if (QMdiSubWindow* f = frame()) f->setWindowTitle(caption + kMark);
    updateModifiedMark();
    // The status bar names the active window: it follows a rename (a wizard names its module
    // after opening it).
    if (named) main_->status(1, editing + caption);
}

bool ChildWindow::isModified() const {
    const int n = fileNumber();
    // Windows that are not file editors, and entry numbers outside 1..MaxFiles, never count as
    // modified.
    if (!isFileEditor() || n < 1 || n > MaxFiles) return false;
    // std::as_const picks the const overload of project() for this read.
    const ProjectFile& f = std::as_const(main_->project()).File(n);
    return !f.IsFree() && f.Modified;
}

bool ChildWindow::save() {
    const int n = fileNumber();
    if (!isFileEditor() || n < 1 || n > MaxFiles) return false;
    // Any outcome other than Saved, such as a cancelled file dialog, gives false.
    return main_->saveOneFile(n) == SaveOutcome::Saved;
}

void ChildWindow::commandStateChanged() {
    if (main_->activeChild() == this) main_->updateEditCommands();
}

void ChildWindow::updateModifiedMark() {
    const bool modified = isModified();
    setWindowModified(modified);
    if (QMdiSubWindow* f = frame()) f->setWindowModified(modified);
    // The main window is told on every call, whether or not the state actually changed.
    main_->modifiedStateChanged();
}

}  // namespace qor::studio
