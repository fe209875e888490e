// The simulator window: a built program running on the simulated calculator, the PC keyboard
// standing in for the calculator's keys.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/BudgetMeter.h"
#include "studio/workspace/BuildRunner.h"
#include "studio/workspace/ChildWindow.h"
#include "studio/workspace/RecordButton.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace qor::sim {
class Calculator;
}  // namespace qor::sim
namespace qor::debug {
class Debugger;
enum class StopReason;
}  // namespace qor::debug

namespace qor::studio {

// Form frmSimulator.
class SimulatorWindow : public ChildWindow {
    Q_OBJECT
public:
    // Opens (or reuses) the window on the programs of a build; model89 picks the TI-89 first.
    static SimulatorWindow* open(MainWindow* main, const BuildResult& build, bool model89);
    explicit SimulatorWindow(MainWindow* main);
    ~SimulatorWindow() override;

    // Loads the program of the chosen model and starts it; false with a message in the window
    // when there is none or it cannot be loaded.
    bool load(const BuildResult& build, bool model89);
    void setPaused(bool paused);
    void reset();
    bool isRunningProgram() const;
    // The screen as shown (scaled).
    QImage screenImage() const;
    QString stateText() const;
    // The budget meter: CPU load against 12 MHz and, for a program that calls a map display
    // macro, frames per second; empty until a second of calculator time has run.
    QString meterText() const;
    // Asks where, then writes the screen as shown to a PNG file; false when cancelled or failed.
    bool saveScreenshot();
    // The keys given since the program started, with their calculator times, as the key script
    // that `qor run --keys` replays the run with.
    QString replayScript() const;
    // Asks where, then writes replayScript() to a file; false when cancelled or failed.
    bool saveReplay();
    // Pixels per calculator pixel: the chosen scale, or the largest whole one that fits.
    int scaleFactor() const;
    sim::Calculator* calculator() const { return calc_.get(); }
    RecordButton* recordButton() const { return record_; }
    const BuildResult& build() const { return build_; }

    // Debugging: the program runs through debugger (nullptr: plainly). A stop holds the
    // program, and keys go to it only while it runs; resumeDebugging goes on as the debugger was
    // told. A new program or model ends the session (debuggingEnded).
    void setDebugger(debug::Debugger* debugger);
    debug::Debugger* debugger() const { return debugger_; }
    bool stoppedInDebugger() const { return debugStopped_; }
    void resumeDebugging();

signals:
    void debuggerStopped(qor::debug::StopReason reason);
    void debuggingEnded();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void tick();
    // The status line under the screen.
    void setState(const QString& text);
    void showPicture();
    bool startModel(bool model89);
    // The key script name of a PC key (A, ENTER, KEY89_SHIFT, ...); empty for other keys.
    std::string keyName(const QKeyEvent* e) const;
    void releaseAll();
    void reportCrash();
    // Asks where to save (in the project's folder first); the path, with the extension added
    // when it has none.
    std::optional<QString> askSavePath(const std::string& title, const std::string& filter,
                                       const std::string& name, const std::string& extension);
    double hostSeconds() const;
    // Starts the meter over on the running calculator (a new program, a reset).
    void startMeter();
    void updateMeter();

    BuildResult build_;
    std::unique_ptr<sim::Calculator> calc_;
    QTimer timer_;
    QLabel* screen_;
    QLabel* state_;
    QLabel* meter_;
    sim::BudgetMeter budget_;
    QElapsedTimer hostClock_;  // for the speed against real time
    QComboBox* model_;
    QComboBox* scale_;
    QPushButton* pause_;
    RecordButton* record_;
    QCheckBox* blur_;
    bool paused_ = false;
    QString runningText_;                         // the status line to show again when a pause ends
    std::vector<std::pair<int, uint32_t>> held_;  // PC key and its press on the calculator
    debug::Debugger* debugger_ = nullptr;
    bool debugStopped_ = false;
};

}  // namespace qor::studio
