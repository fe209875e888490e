// Simulator window: runs the calculator in 20 ms slices on a timer and shows what the eye sees.
#include "studio/workspace/SimulatorWindow.h"

#include "debug/Debugger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <cmath>

#include "sim/Calculator.h"
#include "sim/CrashSite.h"
#include "sim/Input.h"
#include "studio/app/QtUserInterface.h"
#include "studio/workspace/MainWindow.h"

namespace qor::studio {

namespace {

constexpr int SliceMs = 20;

std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path, QString* error) {
    QFile f(ToQ(path));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QObject::tr("Can't read %1: %2").arg(ToQ(path), f.errorString());
        return std::nullopt;
    }
    const QByteArray b = f.readAll();
    return std::vector<uint8_t>(b.begin(), b.end());
}

// PC keys named as the simulator's key script names them.
const char* KeyToken(int key) {
    switch (key) {
        case Qt::Key_Up:
            return "UP";
        case Qt::Key_Down:
            return "DOWN";
        case Qt::Key_Left:
            return "LEFT";
        case Qt::Key_Right:
            return "RIGHT";
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return "ENTER";
        case Qt::Key_Escape:
            return "ESC";
        case Qt::Key_Backspace:
            return "BACKSPACE";
        case Qt::Key_Delete:
            return "CLEAR";
        case Qt::Key_F1:
            return "F1";
        case Qt::Key_F2:
            return "F2";
        case Qt::Key_F3:
            return "F3";
        case Qt::Key_F4:
            return "F4";
        case Qt::Key_F5:
            return "F5";
        case Qt::Key_F6:
            return "F6";
        case Qt::Key_F7:
            return "F7";
        case Qt::Key_F8:
            return "F8";
        default:
            return nullptr;
    }
}

// The modifier keys: Shift, Ctrl = 2nd, Alt = diamond, Meta = alpha (TI-89) or hand (TI-92 Plus).
const char* ModifierName(int key, bool ti89) {
    switch (key) {
        case Qt::Key_Shift:
            return ti89 ? "KEY89_SHIFT" : "KEY92_SHIFT";
        case Qt::Key_Control:
            return ti89 ? "KEY89_2ND" : "KEY92_2ND";
        case Qt::Key_Alt:
            return ti89 ? "KEY89_DIAMOND" : "KEY92_DIAMOND";
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
            return ti89 ? "KEY89_ALPHA" : "KEY92_HAND";
        default:
            return nullptr;
    }
}

}  // namespace

SimulatorWindow::SimulatorWindow(MainWindow* main) : ChildWindow(main) {
    setWindowTitle(QStringLiteral("Simulator"));
    setFocusPolicy(Qt::StrongFocus);
    screen_ = new QLabel(this);
    screen_->setObjectName(QStringLiteral("Screen"));
    screen_->setAlignment(Qt::AlignCenter);
    screen_->setStyleSheet(
        QStringLiteral("QLabel { background: #7f8c7a; border: 6px solid #2a2a30; }"));
    state_ = new QLabel(this);
    meter_ = new QLabel(this);
    meter_->setObjectName(QStringLiteral("Meter"));
    meter_->setToolTip(
        tr("The share of the calculator's 12 MHz the program uses (waiting is free), and the "
           "frames per second of the map display"));
    model_ = new QComboBox(this);
    model_->addItems({QStringLiteral("TI-89"), QStringLiteral("TI-92 Plus")});
    model_->setFocusPolicy(Qt::NoFocus);
    scale_ = new QComboBox(this);
    // "Fit": the largest whole scale the window holds, so pixels stay square and sharp.
    scale_->addItems({tr("Fit"), QStringLiteral("1x"), QStringLiteral("2x"), QStringLiteral("3x"),
                      QStringLiteral("4x")});
    scale_->setFocusPolicy(Qt::NoFocus);
    pause_ = new QPushButton(tr("Pause"), this);
    pause_->setCheckable(true);
    pause_->setFocusPolicy(Qt::NoFocus);
    auto* resetButton = new QPushButton(tr("Reset"), this);
    resetButton->setFocusPolicy(Qt::NoFocus);
    record_ = new RecordButton(
        main, [this] { return calc_.get(); }, this);
    // Blending the last dozen refreshes shows the LCD's slow response, but leaves a trail
    // behind anything that moves; one grey cycle gives the same greys and a sharp picture.
    blur_ = new QCheckBox(tr("LCD blur"), this);
    blur_->setObjectName(QStringLiteral("Blur"));
    blur_->setFocusPolicy(Qt::NoFocus);
    auto* shotButton = new QPushButton(tr("Screenshot..."), this);
    shotButton->setObjectName(QStringLiteral("Screenshot"));
    shotButton->setFocusPolicy(Qt::NoFocus);
    auto* replayButton = new QPushButton(tr("Save Replay..."), this);
    replayButton->setObjectName(QStringLiteral("SaveReplay"));
    replayButton->setToolTip(
        tr("Saves the keys given so far with their times, for qor run --keys"));
    replayButton->setFocusPolicy(Qt::NoFocus);
    screen_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    screen_->setMinimumSize(160 + 12, 100 + 12);
    auto* bar = new QHBoxLayout;
    bar->addWidget(model_);
    bar->addWidget(scale_);
    bar->addWidget(pause_);
    bar->addWidget(resetButton);
    bar->addWidget(shotButton);
    bar->addWidget(replayButton);
    bar->addWidget(record_);
    bar->addWidget(blur_);
    bar->addStretch();
    // The meter shares the status line, where it has room at any width.
    auto* status = new QHBoxLayout;
    status->addWidget(state_, 1);
    status->addWidget(meter_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(screen_, 1);
    layout->addLayout(status);
    connect(pause_, &QPushButton::toggled, this, &SimulatorWindow::setPaused);
    connect(resetButton, &QPushButton::clicked, this, &SimulatorWindow::reset);
    connect(shotButton, &QPushButton::clicked, this, &SimulatorWindow::saveScreenshot);
    connect(replayButton, &QPushButton::clicked, this, &SimulatorWindow::saveReplay);
    connect(scale_, &QComboBox::currentIndexChanged, this, [this] { showPicture(); });
    connect(model_, &QComboBox::currentIndexChanged, this, [this](int i) { startModel(i == 0); });
    hostClock_.start();
    timer_.setInterval(SliceMs);
    connect(&timer_, &QTimer::timeout, this, &SimulatorWindow::tick);
    // Room for the whole TI-92 Plus screen at twice its size (so Fit shows 2x for either
    // model), the button row and the status line.
    screen_->setMinimumSize(2 * 240 + 12, 2 * 128 + 12);
    resize(layout->sizeHint());
    screen_->setMinimumSize(160 + 12, 100 + 12);
}

SimulatorWindow::~SimulatorWindow() {
    record_->stop();
    timer_.stop();
}

SimulatorWindow* SimulatorWindow::open(MainWindow* main, const BuildResult& build, bool model89) {
    SimulatorWindow* w = nullptr;
    for (ChildWindow* c : main->childWindows())
        if (auto* s = qobject_cast<SimulatorWindow*>(c)) w = s;
    if (!w) {
        w = new SimulatorWindow(main);
        const QSize wanted = w->size();
        main->addChild(w, QStringLiteral("Simulator"));
        // The frame's title bar and borders come on top of the room the window asked for.
        if (QMdiSubWindow* f = w->frame()) {
            f->resize(f->size() + wanted - w->size());
            main->keepInside(f);
        }
    }
    main->activateChild(w);
    w->load(build, model89);
    w->setFocus();
    return w;
}

bool SimulatorWindow::load(const BuildResult& build, bool model89) {
    build_ = build;
    if (model89 && build.program89.empty()) model89 = false;
    if (!model89 && build.program92.empty()) model89 = true;
    const QSignalBlocker block(model_);
    model_->setCurrentIndex(model89 ? 0 : 1);
    return startModel(model89);
}

bool SimulatorWindow::startModel(bool model89) {
    record_->stop();
    timer_.stop();
    if (debugger_) {
        setDebugger(nullptr);
        emit debuggingEnded();
    }
    releaseAll();
    calc_.reset();
    const std::string& program = model89 ? build_.program89 : build_.program92;
    if (program.empty()) {
        setState(tr("No %1 program was built: see Compile for in the project properties.")
                     .arg(model89 ? QStringLiteral("TI-89") : QStringLiteral("TI-92 Plus")));
        screen_->clear();
        return false;
    }
    calc_ = std::make_unique<sim::Calculator>(model89 ? sim::Model::Ti89 : sim::Model::Ti92Plus);
    QString error;
    for (const std::string& dataFile : model89 ? build_.data89 : build_.data92) {
        const auto bytes = ReadBytes(dataFile, &error);
        if (!bytes) break;
        if (const Status s = calc_->AddDataFile(*bytes); !s.Ok())
            error = ToQ(dataFile + ": " + s.Message());
    }
    if (error.isEmpty()) {
        if (const auto bytes = ReadBytes(program, &error)) {
            if (const Status s = calc_->LoadProgram(*bytes); !s.Ok())
                error = ToQ(program + ": " + s.Message());
        }
    }
    if (!error.isEmpty()) {
        calc_.reset();
        setState(error);
        return false;
    }
    setState(tr("Running %1").arg(ToQ(program)));
    startMeter();
    showPicture();
    if (!paused_) timer_.start();
    return true;
}

void SimulatorWindow::setPaused(bool paused) {
    const bool was = paused_;
    paused_ = paused;
    if (pause_->isChecked() != paused) pause_->setChecked(paused);
    if (paused) {
        timer_.stop();
        if (!was && isRunningProgram()) {
            runningText_ = state_->text();
            setState(tr("Paused"));
        }
    } else if (calc_ && isRunningProgram() && !debugStopped_) {
        if (was && state_->text() == tr("Paused")) setState(runningText_);
        timer_.start();
    }
}

void SimulatorWindow::reset() {
    if (!calc_) return;
    releaseAll();
    calc_->Reset();
    startMeter();
    setState(tr("Reset"));
    showPicture();
    if (!paused_) timer_.start();
}

bool SimulatorWindow::isRunningProgram() const {
    if (!calc_) return false;
    const sim::RunState s = calc_->State();
    return s == sim::RunState::Running || s == sim::RunState::WaitingForKey;
}

QString SimulatorWindow::stateText() const { return state_->text(); }

QString SimulatorWindow::meterText() const { return meter_->text(); }

void SimulatorWindow::startMeter() {
    meter_->clear();
    if (!calc_) return;
    if (!build_.displayMacros.empty()) calc_->WatchAddress(build_.displayMacros.front());
    if (!build_.lines.Empty()) calc_->SetOwnCode(build_.lines.CodeEnd());
    budget_.Start(*calc_, hostSeconds());
}

void SimulatorWindow::updateMeter() {
    const auto reading = budget_.Update(*calc_, hostSeconds());
    if (!reading) return;
    QString text = tr("CPU %1%").arg(qRound(100 * reading->load));
    if (!build_.displayMacros.empty())
        text += tr("  %1 frames/s").arg(reading->framesPerSecond, 0, 'f', 1);
    // Slices are run on a timer: a host too slow for them runs the calculator slower than real.
    if (reading->speed > 0 && reading->speed < 0.95)
        text += tr("  running at %1x the calculator's speed").arg(reading->speed, 0, 'f', 1);
    meter_->setText(text);
}

void SimulatorWindow::setState(const QString& text) {
    state_->setText(text);
    mainWindow()->echo(QStringLiteral("Simulator: ") + text);
}

void SimulatorWindow::setDebugger(debug::Debugger* debugger) {
    debugger_ = debugger;
    debugStopped_ = false;
}

void SimulatorWindow::resumeDebugging() {
    if (!debugger_ || !debugStopped_) return;
    debugStopped_ = false;
    setState(runningText_);
    if (!paused_ && isRunningProgram()) timer_.start();
}

void SimulatorWindow::tick() {
    if (!calc_) return;
    if (debugger_) {
        const debug::StopReason reason = debugger_->Run(SliceMs);
        if (reason != debug::StopReason::None && reason != debug::StopReason::Ended) {
            timer_.stop();
            releaseAll();
            debugStopped_ = true;
            runningText_ = state_->text();
            const debug::Location& at = debugger_->Where();
            setState(tr("Stopped at %1, line %2").arg(ToQ(at.module)).arg(at.line));
            showPicture();
            emit debuggerStopped(reason);
            return;
        }
    }
    const sim::RunState s = debugger_ ? calc_->State() : calc_->Run(SliceMs);
    record_->capture();
    updateMeter();
    if (s == sim::RunState::Returned) {
        timer_.stop();
        calc_->Settle();
        setState(tr("The program has ended."));
    } else if (s == sim::RunState::Crashed) {
        timer_.stop();
        reportCrash();
    }
    showPicture();
}

// The fault in the status line and the Debug pane, with the source line it happened in; outside
// the program's code, the last line that ran; then the calls that led there. A double click on a
// line jumps to its source.
void SimulatorWindow::reportCrash() {
    const sim::Fault& fault = calc_->LastFault();
    const sim::CrashSite site = sim::FindCrashSite(*calc_, build_.lines);
    QString text = tr("The program crashed: %1").arg(ToQ(fault.Describe()));
    SourceRef where;
    if (site.at != nullptr) {
        where = SourceRef{site.at->module, site.at->line};
        text += tr(" in %1, line %2").arg(ToQ(site.at->module)).arg(site.at->line);
    } else if (site.lastRan != nullptr) {
        where = SourceRef{site.lastRan->module, site.lastRan->line};
        text += tr("; the last line that ran: %1")
                    .arg(ToQ(sim::DescribeLine(build_.lines, *site.lastRan)));
    }
    setState(text);
    BuildOutputPane* debug = mainWindow()->debugWindow();
    debug->Ekle(tr("Simulator: Save Replay... keeps the keys that led to this crash, with their "
                   "times; qor run --keys @FILE runs to the same crash."),
                KindNote);
    debug->Ekle(text, KindError, where);
    for (const CodeLine* call : site.calls) {
        debug->Ekle(tr("  called from %1").arg(ToQ(sim::DescribeLine(build_.lines, *call))),
                    KindError, SourceRef{call->module, call->line});
    }
    if (!where.module.empty()) mainWindow()->activateChild(debug);
}

QImage SimulatorWindow::screenImage() const {
    if (!calc_) return {};
    const std::vector<uint8_t> grey =
        calc_->Picture(blur_->isChecked() ? sim::Display::kEyeFrames : sim::Display::kGreyCycle);
    const int w = calc_->ScreenWidth();
    const int h = calc_->ScreenHeight();
    if (static_cast<int>(grey.size()) < w * h) return {};
    QImage img(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) std::copy_n(grey.data() + y * w, w, img.scanLine(y));
    const int factor = scaleFactor();
    return img.scaled(w * factor, h * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

int SimulatorWindow::scaleFactor() const {
    if (scale_->currentIndex() > 0) return scale_->currentIndex();
    if (!calc_) return 1;
    const QRect room = screen_->contentsRect();
    return std::max(
        1, std::min(room.width() / calc_->ScreenWidth(), room.height() / calc_->ScreenHeight()));
}

std::optional<QString> SimulatorWindow::askSavePath(const std::string& title,
                                                    const std::string& filter,
                                                    const std::string& name,
                                                    const std::string& extension) {
    const std::string folder = mainWindow()->project().Settings.ProjectFolder();
    const auto path =
        mainWindow()->userInterface().SaveDialog(title, filter, name + "." + extension, folder);
    if (!path) return std::nullopt;
    QString file = ToQ(*path);
    if (QFileInfo(file).suffix().isEmpty()) file += ToQ("." + extension);
    return file;
}

bool SimulatorWindow::saveScreenshot() {
    const QImage img = screenImage();
    if (img.isNull()) return false;
    const auto path = askSavePath("Save screenshot", "PNG picture (*.png)|*.png", "screen", "png");
    if (!path) return false;
    const QString& file = *path;
    if (!img.save(file, "PNG")) {
        mainWindow()->userInterface().MsgBox("Can't save the screenshot " + FromQ(file),
                                             MessageIcon::Error, "QOR");
        return false;
    }
    mainWindow()->status(2, tr("Screenshot saved: %1").arg(file));
    return true;
}

void SimulatorWindow::resizeEvent(QResizeEvent* e) {
    ChildWindow::resizeEvent(e);
    showPicture();
}

void SimulatorWindow::showPicture() {
    const QImage img = screenImage();
    if (!img.isNull()) screen_->setPixmap(QPixmap::fromImage(img));
}

std::string SimulatorWindow::keyName(const QKeyEvent* e) const {
    const bool ti89 = calc_->GetModel() == sim::Model::Ti89;
    if (const char* name = ModifierName(e->key(), ti89)) return name;
    if (const char* token = KeyToken(e->key())) return token;
    if (e->text().size() == 1 && e->text()[0].isLetterOrNumber() && e->text()[0].unicode() < 128)
        return e->text().toStdString();
    return {};
}

// Keys go to the calculator as it runs them: a key press is the key for the key waits and its
// matrix keys held until the release; an automatic repeat is one more key for the waits.
void SimulatorWindow::keyPressEvent(QKeyEvent* e) {
    if (!calc_ || debugStopped_) return ChildWindow::keyPressEvent(e);
    const std::string name = keyName(e);
    if (name.empty()) return ChildWindow::keyPressEvent(e);
    if (e->isAutoRepeat()) {
        calc_->Repeat(name);
    } else if (const uint32_t press = calc_->Press(name)) {
        held_.push_back({e->key(), press});
    }
    e->accept();
}

void SimulatorWindow::keyReleaseEvent(QKeyEvent* e) {
    if (!calc_ || e->isAutoRepeat()) return ChildWindow::keyReleaseEvent(e);
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (it->first != e->key()) continue;
        calc_->Release(it->second);
        held_.erase(it);
        e->accept();
        return;
    }
    ChildWindow::keyReleaseEvent(e);
}

void SimulatorWindow::focusOutEvent(QFocusEvent* e) {
    // A key released while another window had the focus must not stay held.
    releaseAll();
    ChildWindow::focusOutEvent(e);
}

void SimulatorWindow::releaseAll() {
    if (calc_)
        for (const auto& [key, press] : held_) calc_->Release(press);
    held_.clear();
}

QString SimulatorWindow::replayScript() const {
    if (!calc_) return {};
    return ToQ(sim::WriteKeyScript(calc_->InputTaken(), calc_->Cycles()));
}

bool SimulatorWindow::saveReplay() {
    if (!calc_) return false;
    const std::string script = replayScript().toStdString() + "\n";
    const auto path = askSavePath("Save replay", "Key script (*.keys)|*.keys", "replay", "keys");
    if (!path) return false;
    const QString& file = *path;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(script.data(), static_cast<qint64>(script.size())) !=
            static_cast<qint64>(script.size()) ||
        !out.commit()) {
        mainWindow()->userInterface().MsgBox("Can't save the replay " + FromQ(file),
                                             MessageIcon::Error, "QOR");
        return false;
    }
    // The command that runs it again: this model, long enough to reach the present moment.
    const QString command = tr("qor run \"%1\" --model %2 --keys @\"%3\" --timeout %4")
                                .arg(ToQ(mainWindow()->project().Settings.ProjectPath),
                                     calc_->GetModel() == sim::Model::Ti89 ? QStringLiteral("89")
                                                                           : QStringLiteral("92p"),
                                     file)
                                .arg(std::ceil(calc_->SimulatedSeconds()) + 1);
    mainWindow()->debugWindow()->Ekle(tr("Replay saved: %1").arg(command), KindNote);
    mainWindow()->status(2, tr("Replay saved: %1").arg(file));
    return true;
}

double SimulatorWindow::hostSeconds() const {
    return static_cast<double>(hostClock_.nsecsElapsed()) / 1e9;
}

}  // namespace qor::studio
