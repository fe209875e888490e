// Child-window helpers: the caption lives on the sub-window frame.
#include "studio/workspace/ChildWindow.h"

#include <QMdiSubWindow>

namespace qor::studio {

QMdiSubWindow* ChildWindow::frame() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
    return nullptr;
}

QString ChildWindow::caption() const {
    if (QMdiSubWindow* f = frame()) return f->windowTitle();
    return windowTitle();
}

void ChildWindow::setCaption(const QString& caption) {
    setWindowTitle(caption);
    if (QMdiSubWindow* f = frame()) f->setWindowTitle(caption);
}

}  // namespace qor::studio
