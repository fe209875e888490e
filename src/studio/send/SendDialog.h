// The "Send to calculator" dialog: the cables found, the one used last preselected (kept in the
// settings store), a progress bar, and the sender's message at the end. Probing and sending run
// off the user-interface thread; Cancel stops a transfer.
#pragma once

#include <QDialog>
#include <QFutureWatcher>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/project/SettingsStore.h"
#include "link/SendFiles.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace qor::studio {

// Makes the link each probe and each send uses (the real one, or a fake in tests).
using LinkFactory = std::function<std::unique_ptr<link::Link>()>;

class SendDialog : public QDialog {
    Q_OBJECT
public:
    // The settings key, in section "Settings", of the cable used last ("SilverLink:1").
    static constexpr const char* kCableKey = "SendCable";

    SendDialog(std::vector<link::SendFile> files, LinkFactory makeLink, SettingsStore& store,
               QWidget* parent = nullptr);
    ~SendDialog() override;

    QComboBox* cableList() const { return cables_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* sendButton() const { return send_; }
    // True from the start of a probe or a send until its result is shown.
    bool busy() const;
    // The report of the last send, once one has ended.
    const std::optional<link::SendReport>& lastReport() const { return report_; }

    // Looks for cables again (runs at once when the dialog is made).
    void probe();
    // Sends the files over the cable chosen.
    void startSend();

signals:
    void probeFinished();
    void sendFinished(bool ok);

protected:
    void reject() override;

private:
    void buildForm();
    void onProbed();
    void onSent();
    void setBusy(bool on);
    void showProgress(int index, int count, long done, long total);

    std::vector<link::SendFile> files_;
    LinkFactory makeLink_;
    SettingsStore& store_;
    std::unique_ptr<link::Link> probeLink_;
    std::unique_ptr<link::Link> sendLink_;
    QFutureWatcher<std::vector<link::Cable>> probing_;
    QFutureWatcher<link::SendReport> sending_;
    std::optional<link::SendReport> report_;
    // From the start of a probe or send until its result has been shown.
    bool probingNow_ = false;
    bool sendingNow_ = false;
    bool closeWhenDone_ = false;

    QComboBox* cables_;
    QLabel* message_;
    QProgressBar* progress_;
    QPushButton* search_;
    QPushButton* send_;
    QPushButton* close_;
};

}  // namespace qor::studio
