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
#include <QVBoxLayout>

#include "sim/Calculator.h"
#include "sim/Keyboard.h"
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
    screen_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    screen_->setMinimumSize(160 + 12, 100 + 12);
    auto* bar = new QHBoxLayout;
    bar->addWidget(model_);
    bar->addWidget(scale_);
    bar->addWidget(pause_);
    bar->addWidget(resetButton);
    bar->addWidget(shotButton);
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
    connect(scale_, &QComboBox::currentIndexChanged, this, [this] { showPicture(); });
    connect(model_, &QComboBox::currentIndexChanged, this, [this](int i) { startModel(i == 0); });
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
    budget_.Start(*calc_);
}

void SimulatorWindow::updateMeter() {
    const auto reading = budget_.Update(*calc_);
    if (!reading) return;
    QString text = tr("CPU %1%").arg(qRound(100 * reading->load));
    if (!build_.displayMacros.empty())
        text += tr("  %1 frames/s").arg(reading->framesPerSecond, 0, 'f', 1);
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
        const sim::Fault& fault = calc_->LastFault();
        QString text = tr("The program crashed: %1").arg(ToQ(fault.Describe()));
        // Where in the QOR-Basic source: a line of the build output, double-click jumps there.
        SourceRef where;
        if (const CodeLine* at = build_.lines.Find(fault.pc - calc_->ProgramStart())) {
            where = SourceRef{at->module, at->line};
            text += tr(" in %1, line %2").arg(ToQ(at->module)).arg(at->line);
        }
        setState(text);
        mainWindow()->debugWindow()->Ekle(text, KindError, where);
        if (!where.module.empty()) mainWindow()->activateChild(mainWindow()->debugWindow());
    }
    showPicture();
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

bool SimulatorWindow::saveScreenshot() {
    const QImage img = screenImage();
    if (img.isNull()) return false;
    const std::string folder = mainWindow()->project().Settings.ProjectFolder();
    const auto path = mainWindow()->userInterface().SaveDialog(
        "Save screenshot", "PNG picture (*.png)|*.png", "screen.png", folder);
    if (!path) return false;
    QString file = ToQ(*path);
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".png");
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

std::vector<sim::KeyPosition> SimulatorWindow::matrixKeys(int qtKey) const {
    const bool ti89 = calc_->GetModel() == sim::Model::Ti89;
    if (const char* name = ModifierName(qtKey, ti89)) {
        if (const auto k = sim::MatrixKeyByName(name)) return {k->position};
    }
    return {};
}

void SimulatorWindow::keyPressEvent(QKeyEvent* e) {
    if (!calc_ || debugStopped_) return ChildWindow::keyPressEvent(e);
    std::optional<sim::ScriptedKey> key;
    if (const char* token = KeyToken(e->key()))
        key = sim::ScriptedKeyByName(token, calc_->GetModel());
    else if (e->text().size() == 1 && e->text()[0].isLetterOrNumber() &&
             e->text()[0].unicode() < 128)
        key = sim::ScriptedKeyByName(e->text().toStdString(), calc_->GetModel());
    std::vector<sim::KeyPosition> held = key ? key->held : matrixKeys(e->key());
    if (!key && held.empty()) return ChildWindow::keyPressEvent(e);
    if (key) calc_->QueueKey(key->code, {});
    if (!e->isAutoRepeat()) {
        for (const auto& p : held) calc_->KeyDown(p);
        held_.push_back({e->key(), held});
    }
    e->accept();
}

void SimulatorWindow::keyReleaseEvent(QKeyEvent* e) {
    if (!calc_ || e->isAutoRepeat()) return ChildWindow::keyReleaseEvent(e);
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (it->first != e->key()) continue;
        for (const auto& p : it->second) calc_->KeyUp(p);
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
        for (const auto& [key, positions] : held_)
            for (const auto& p : positions) calc_->KeyUp(p);
    held_.clear();
}

}  // namespace qor::studio
