// The browser window: the documentation that ships with the program.
#pragma once

#include "studio/workspace/ChildWindow.h"

class QTextBrowser;

namespace qor::studio {

// Form frmBrowser.
class HelpBrowser : public ChildWindow {
    Q_OBJECT
public:
    explicit HelpBrowser(MainWindow* main);
    // Shows a local file (Markdown or HTML); outside links open in the user's browser.
    void gotoUrl(const QString& address);
    QTextBrowser* Wb() const { return wb_; }
    void activated() override;
    // The bundled documentation folder.
    static QString DocsFolder();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QTextBrowser* wb_;
};

}  // namespace qor::studio
