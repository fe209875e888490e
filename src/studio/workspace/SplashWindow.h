// The splash window: version and feature lines; closes on a click or at its timer's third tick.
#pragma once

#include <QDialog>
#include <QTimer>

namespace qor::studio {

// Form frmSplash.
class SplashWindow : public QDialog {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);
    static constexpr int TickMs = 700;
    static constexpr int TicksToClose = 3;
    QTimer* timer() { return &timer_; }
    int ticks() const { return ticks_; }
    // "major.minor.revision"
    static QString versionText();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QTimer timer_;
    int ticks_ = 0;
};

}  // namespace qor::studio
