// Record: the file is chosen when the button goes down and written when it comes up.
#include "studio/workspace/RecordButton.h"

#include <QFileInfo>
#include <QSignalBlocker>

#include "sim/Calculator.h"
#include "studio/app/QtUserInterface.h"
#include "studio/workspace/MainWindow.h"

namespace qor::studio {

RecordButton::RecordButton(MainWindow* main, std::function<const sim::Calculator*()> calculator,
                           QWidget* parent)
    : QPushButton(tr("Record"), parent), main_(main), calculator_(std::move(calculator)) {
    setObjectName(QStringLiteral("Record"));
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(tr("Records the screen as an animated GIF until pressed again"));
    connect(this, &QPushButton::toggled, this, &RecordButton::onToggled);
}

void RecordButton::onToggled(bool down) {
    if (!down) return stop();
    if (recorder_) return;
    const auto path = main_->userInterface().SaveDialog(
        "Save recording", "Animated GIF (*.gif)|*.gif", "recording.gif",
        main_->project().Settings.ProjectFolder());
    QString file = path ? ToQ(*path) : QString();
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".gif");
    if (file.isEmpty() || !startTo(file)) {
        const QSignalBlocker block(this);
        setChecked(false);
    }
}

bool RecordButton::startTo(const QString& path) {
    const sim::Calculator* calc = calculator_();
    if (!calc || recorder_) return false;
    recorder_.emplace(*calc, 2);
    recorder_->Capture(*calc);
    path_ = path;
    const QSignalBlocker block(this);
    setChecked(true);
    setText(tr("Stop recording"));
    main_->status(2, tr("Recording the screen to %1").arg(path_));
    return true;
}

void RecordButton::capture() {
    const sim::Calculator* calc = calculator_();
    if (recorder_ && calc && calc->SimulatedSeconds() >= recorder_->NextCapture())
        recorder_->Capture(*calc);
}

void RecordButton::stop() {
    {
        const QSignalBlocker block(this);
        setChecked(false);
        setText(tr("Record"));
    }
    if (!recorder_) return;
    if (const sim::Calculator* calc = calculator_()) recorder_->Capture(*calc);
    const int frames = recorder_->Frames();
    const Status saved = recorder_->Save(FromQ(path_));
    recorder_.reset();
    if (!saved) {
        main_->userInterface().MsgBox(saved.Message(), MessageIcon::Error, "QOR");
        return;
    }
    main_->status(2, tr("Recording saved: %1 (%2 pictures)").arg(path_).arg(frames));
}

}  // namespace qor::studio
