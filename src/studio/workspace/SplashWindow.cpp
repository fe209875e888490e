// Splash window.
#include "studio/workspace/SplashWindow.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace qor::studio {

QString SplashWindow::versionText() {
    return QStringLiteral("%1.%2.%3")
        .arg(QOR_VERSION_MAJOR)
        .arg(QOR_VERSION_MINOR)
        .arg(QOR_VERSION_PATCH);
}

SplashWindow::SplashWindow(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog { background: #202840; } QLabel { color: white; }"));
    auto* layout = new QVBoxLayout(this);
    auto add = [&](const QString& text, int pointSize, bool bold) {
        auto* l = new QLabel(text, this);
        QFont f = l->font();
        f.setPointSize(pointSize);
        f.setBold(bold);
        l->setFont(f);
        l->installEventFilter(this);
        layout->addWidget(l);
        return l;
    };
    add(QStringLiteral("QOR Studio"), 24, true);
    add(QStringLiteral("Integrated Development Kit for TI"), 12, false);
    for (const char* line :
         {"QOR-Basic compiler", "Advanced sprite editor", "Screen, Map editor", "Loop wizard"})
        add(QString::fromLatin1(line), 10, false);
    add(QStringLiteral("Preview Release"), 10, true);
    add(QStringLiteral("Version:") + ' ' + versionText(), 10, false);
    layout->setContentsMargins(30, 24, 30, 24);
    timer_.setInterval(TickMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (++ticks_ >= TicksToClose) {
            timer_.stop();
            accept();
        }
    });
    timer_.start();
}

void SplashWindow::mousePressEvent(QMouseEvent*) { accept(); }

bool SplashWindow::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        accept();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

}  // namespace qor::studio
