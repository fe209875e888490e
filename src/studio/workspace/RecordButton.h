// The simulator window's Record button: while it is down, the running screen goes into an
// animated GIF, written when it is released or the program is replaced.
#pragma once

#include <QPushButton>

#include <functional>
#include <optional>

#include "sim/Recorder.h"

namespace qor::studio {

class MainWindow;

class RecordButton : public QPushButton {
    Q_OBJECT
public:
    // calculator() gives the running calculator, or null when none runs.
    RecordButton(MainWindow* main, std::function<const sim::Calculator*()> calculator,
                 QWidget* parent);

    // Starts recording into path (the button's own press asks where first).
    bool startTo(const QString& path);
    // After each run of the calculator: takes a picture when one is due.
    void capture();
    // Writes the file, if recording; the button comes up.
    void stop();
    bool recording() const { return recorder_.has_value(); }
    int frames() const { return recorder_ ? recorder_->Frames() : 0; }

private:
    void onToggled(bool down);

    MainWindow* main_;
    std::function<const sim::Calculator*()> calculator_;
    std::optional<sim::ScreenRecorder> recorder_;
    QString path_;
};

}  // namespace qor::studio
