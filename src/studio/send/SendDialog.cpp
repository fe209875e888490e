// The send dialog: cable list, progress and result; the link work runs in worker threads.
#include "studio/send/SendDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrent>

namespace qor::studio {

namespace {

constexpr const char* kSection = "Settings";
constexpr int kProgressSteps = 1000;

QString CableText(const link::Cable& c) { return QString::fromStdString(c.Label()); }

std::string CableSetting(const link::Cable& c) { return c.name + ":" + std::to_string(c.port); }

}  // namespace

SendDialog::SendDialog(std::vector<link::SendFile> files, LinkFactory makeLink,
                       SettingsStore& store, QWidget* parent)
    : QDialog(parent), files_(std::move(files)), makeLink_(std::move(makeLink)), store_(store) {
    setObjectName(QStringLiteral("SendDialog"));
    setWindowTitle(tr("Send to calculator"));
    buildForm();
    connect(&probing_, &QFutureWatcher<std::vector<link::Cable>>::finished, this,
            &SendDialog::onProbed);
    connect(&sending_, &QFutureWatcher<link::SendReport>::finished, this, &SendDialog::onSent);
    probe();
}

// Waits on both futures even after cancelling: the probe has no cancel, so closing during a probe
// blocks here until ProbeCables returns, and only then are the link members destroyed.
SendDialog::~SendDialog() {
    // A transfer still running is stopped; the worker ends before its link goes away.
    if (sendLink_ && sending_.isRunning()) sendLink_->Cancel();
    sending_.waitForFinished();
    probing_.waitForFinished();
}

// Widgets are parented to the dialog as they are made, so the dialog owns them; the layouts only
// place them.
void SendDialog::buildForm() {
    cables_ = new QComboBox(this);
    cables_->setObjectName(QStringLiteral("cboCable"));
    cables_->setMinimumContentsLength(28);
    search_ = new QPushButton(tr("Search again"), this);
    search_->setObjectName(QStringLiteral("cmdSearch"));
    auto* cableRow = new QHBoxLayout;
    cableRow->addWidget(cables_, 1);
    cableRow->addWidget(search_);

    // Joins the file names with ", ", e.g. "A", "B", "C" gives "A, B, C"; the empty check keeps a
    // comma from leading the text.
    QString names;
    for (const link::SendFile& f : files_)
        names +=
            (names.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromStdString(f.name);
    auto* filesLabel = new QLabel(names, this);
    filesLabel->setWordWrap(true);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("pbSend"));
    progress_->setRange(0, kProgressSteps);
    progress_->setValue(0);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("lblMessage"));
    message_->setWordWrap(true);
    message_->setMinimumHeight(message_->fontMetrics().height() * 3);

    auto* form = new QFormLayout;
    form->addRow(tr("Cable:"), cableRow);
    form->addRow(tr("Files:"), filesLabel);

    auto* buttons = new QDialogButtonBox(this);
    send_ = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    send_->setObjectName(QStringLiteral("cmdSend"));
    close_ = buttons->addButton(QDialogButtonBox::Close);
    close_->setObjectName(QStringLiteral("cmdClose"));
    connect(send_, &QPushButton::clicked, this, &SendDialog::startSend);
    connect(close_, &QPushButton::clicked, this, &SendDialog::reject);
    connect(search_, &QPushButton::clicked, this, &SendDialog::probe);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(progress_);
    layout->addWidget(message_);
    layout->addWidget(buttons);
}

// Both flags are cleared only in the finished handlers, so busy() stays true until the result has
// been shown.
bool SendDialog::busy() const { return probingNow_ || sendingNow_; }

// Send is enabled only when idle and the list holds a cable; Close reads "Cancel" during a send
// only, not during a probe.
void SendDialog::setBusy(bool on) {
    send_->setEnabled(!on && cables_->count() > 0);
    search_->setEnabled(!on);
    cables_->setEnabled(!on);
    close_->setText(on && sendingNow_ ? tr("Cancel") : tr("Close"));
}

// The busy check keeps a probe from starting over a running probe or send.
void SendDialog::probe() {
    if (busy()) return;
    message_->setText(tr("Looking for link cables..."));
    // Each probe gets a fresh link; its raw pointer goes to the worker while probeLink_ keeps the
    // object alive until onProbed has read the result.
    probeLink_ = makeLink_();
    probingNow_ = true;
    setBusy(true);
    link::Link* probeWith = probeLink_.get();
    probing_.setFuture(QtConcurrent::run([probeWith] { return probeWith->ProbeCables(); }));
}

void SendDialog::onProbed() {
    const std::vector<link::Cable> found = probing_.result();
    probeLink_.reset();
    probingNow_ = false;
    cables_->clear();
    for (const link::Cable& c : found)
        cables_->addItem(CableText(c), QString::fromStdString(CableSetting(c)));
    // The fallback entries all use port 1, so they have the same "name:port" form as found cables
    // and a saved choice can still match one of them.
    if (found.empty()) {
        // A serial cable may not show in a probe: every kind stays on offer.
        for (const link::CableKind& kind : link::kCableKinds) {
            const link::Cable c{std::string(kind.name), 1};
            cables_->addItem(CableText(c) + tr(" (not found)"),
                             QString::fromStdString(CableSetting(c)));
        }
        message_->setText(QString::fromUtf8(link::kNoCableMessage));
    } else {
        message_->setText(found.size() == 1 ? tr("One cable found.")
                                            : tr("%1 cables found.").arg(found.size()));
    }
    // The saved choice is matched against the item data, so it is restored only when the same
    // cable and port are listed; otherwise the first item stays selected.
    if (const auto last = store_.Get(kSection, kCableKey)) {
        const int at = cables_->findData(QString::fromStdString(*last));
        if (at >= 0) cables_->setCurrentIndex(at);
    }
    setBusy(false);
    emit probeFinished();
    // A Close pressed during the probe was held until now. Calling the base reject skips the
    // override, which would otherwise check the busy flags again.
    if (closeWhenDone_) QDialog::reject();
}

void SendDialog::startSend() {
    if (busy() || cables_->count() == 0) return;
    // The item data is "name:port"; it is saved before sending, so a failed send still becomes the
    // next preselection.
    const std::string chosen = cables_->currentData().toString().toStdString();
    store_.Set(kSection, kCableKey, chosen);
    link::SendRequest request;
    request.files = files_;
    // For "SilverLink:1", rfind finds the colon at 10, giving cable "SilverLink" and port 1. With
    // no colon, substr takes the whole string and the port defaults to 1.
    const std::size_t colon = chosen.rfind(':');
    request.cable = chosen.substr(0, colon);
    request.port = colon == std::string::npos ? 1 : std::atoi(chosen.c_str() + colon + 1);
    sendLink_ = makeLink_();
    report_.reset();
    progress_->setValue(0);

    // The sender reports from its thread; the widgets change on this one.
    link::SendObserver observer;
    // Observer calls run on the worker thread. Each one queues a lambda to this thread, and the
    // QPointer check drops it if the dialog has been destroyed in the meantime.
    QPointer<SendDialog> self(this);
    observer.step = [self](const std::string& text) {
        QMetaObject::invokeMethod(
            self,
            [self, t = QString::fromStdString(text)] {
                if (self) self->message_->setText(t);
            },
            Qt::QueuedConnection);
    };
    observer.progress = [self](int index, int count, long done, long total) {
        QMetaObject::invokeMethod(
            self,
            [=] {
                if (self) self->showProgress(index, count, done, total);
            },
            Qt::QueuedConnection);
    };
    // The request and observer are copied into the worker lambda; only the link is shared, through
    // sendLink_, which onSent resets after reading the result.
    link::Link* sendWith = sendLink_.get();
    sendingNow_ = true;
    sending_.setFuture(QtConcurrent::run([sendWith, request, observer] {
        return link::SendToCalculator(*sendWith, request, observer);
    }));
    // setBusy runs after sendingNow_ is set, so the Close button turns into Cancel.
    setBusy(true);
}

// Maps file index plus the fraction of the current file onto 0..kProgressSteps. For example, index
// 1 of 4 with 50 of 200 bytes gives (1 + 0.25) / 4 × 1000 = 312. Progress arriving after onSent is
// ignored because sendingNow_ is false by then.
void SendDialog::showProgress(int index, int count, long done, long total) {
    if (count <= 0 || !sendingNow_) return;
    const double inFile = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0;
    progress_->setValue(static_cast<int>((index + inFile) / count * kProgressSteps));
}

void SendDialog::onSent() {
    report_ = sending_.result();
    sendLink_.reset();
    sendingNow_ = false;
    // The bar is filled only on success; a failed or cancelled send leaves it where the last
    // progress left it.
    if (report_->Ok()) progress_->setValue(kProgressSteps);
    message_->setText(QString::fromStdString(report_->message));
    setBusy(false);
    emit sendFinished(report_->Ok());
}

void SendDialog::reject() {
    if (sendingNow_) {
        // The first Close cancels; the dialog stays to show how the transfer ended.
        if (sendLink_) sendLink_->Cancel();
        message_->setText(tr("Cancelling..."));
        return;
    }
    if (probingNow_) {
        closeWhenDone_ = true;
        return;
    }
    QDialog::reject();
}

}  // namespace qor::studio
