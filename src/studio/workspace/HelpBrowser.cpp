// Documentation browser on QTextBrowser.
#include "studio/workspace/HelpBrowser.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

#include "studio/app/DataFolders.h"
#include "studio/workspace/MainWindow.h"

namespace qor::studio {

HelpBrowser::HelpBrowser(MainWindow* main) : ChildWindow(main) {
    setWindowTitle(QStringLiteral("Browser"));
    wb_ = new QTextBrowser(this);
    wb_->setObjectName(QStringLiteral("Wb"));
    wb_->setOpenExternalLinks(true);
    resize(720, 520);
}

QString HelpBrowser::DocsFolder() { return DataFolder(QStringLiteral("docs")); }

void HelpBrowser::gotoUrl(const QString& address) {
    const QUrl url = QUrl::fromUserInput(address, QDir::currentPath(), QUrl::AssumeLocalFile);
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        wb_->setPlainText(
            tr("The documentation page %1 is missing from this installation.").arg(address));
        return;
    }
    const QTextDocument::ResourceType type = address.endsWith(QLatin1String(".md"))
                                                 ? QTextDocument::MarkdownResource
                                                 : QTextDocument::HtmlResource;
    wb_->setSource(url, type);
}

void HelpBrowser::activated() { mainWindow()->clearToolboxTarget(); }

void HelpBrowser::resizeEvent(QResizeEvent* e) {
    ChildWindow::resizeEvent(e);
    wb_->setGeometry(rect());
}

}  // namespace qor::studio
