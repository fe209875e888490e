// The send dialog and Tools > "Send to calculator" on a fake link: cable list and the one
// remembered, progress, cancel, and the build that comes first when the files are out of date.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <chrono>
#include <filesystem>
#include <functional>

#include "FakeLink.h"
#include "core/project/ScriptedUserInterface.h"
#include "core/project/SettingsStore.h"
#include "studio/send/SendCommand.h"
#include "studio/send/SendDialog.h"
#include "studio/workspace/BuildOutputPane.h"
#include "studio/workspace/MainWindow.h"

namespace qor::studio {
namespace {

using link::Cable;
using link::FakeLink;

// The lambda keeps a reference to fake, so every link the dialog opens shares one FakeLink, and
// the test can read opened and arrived afterwards. fake must outlive anything that still holds the
// factory.
LinkFactory Factory(FakeLink& fake) {
    return [&fake] { return std::make_unique<link::SharedFakeLink>(fake); };
}

// Polls done every 10 ms, letting Qt events run in between, and gives up with false once ms
// milliseconds have passed.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QTest::qWait(10);
    }
    return true;
}

// A program and a map data file, both for the TI-89. The messages below expect them to arrive as
// game.89z and level.89z.
std::vector<link::SendFile> Files() {
    return {link::ProgramFile(CalcModel::Ti89, "game"),
            link::MapDataFile(CalcModel::Ti89, "level")};
}

TEST(SendDialog, ListsTheCablesFoundPreselectsTheLastAndSends) {
    FakeLink fake({{"SilverLink", 1}, {"SilverLink", 2}});
    MemorySettingsStore store;
    // The remembered cable is stored as kind and port joined by a colon. Here it preselects the
    // port 2 entry, even though it is second in the list.
    store.Set("Settings", SendDialog::kCableKey, "SilverLink:2");
    SendDialog dialog(Files(), Factory(fake), store);
    QSignalSpy probed(&dialog, &SendDialog::probeFinished);
    // Probing for cables runs asynchronously, so the list is read only after probeFinished.
    ASSERT_TRUE(probed.wait(10000));
    ASSERT_EQ(dialog.cableList()->count(), 2);
    EXPECT_EQ(dialog.cableList()->currentText(), "SilverLink on port 2");
    EXPECT_EQ(dialog.messageLabel()->text(), "2 cables found.");

    dialog.cableList()->setCurrentIndex(0);
    QSignalSpy sent(&dialog, &SendDialog::sendFinished);
    QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
    ASSERT_TRUE(sent.wait(10000));
    EXPECT_TRUE(sent[0][0].toBool());
    ASSERT_EQ(fake.opened.size(), 1u);
    EXPECT_EQ(fake.opened[0], (Cable{"SilverLink", 1}));
    ASSERT_EQ(fake.arrived.size(), 2u);
    EXPECT_EQ(fake.arrived[0].name, "game");
    EXPECT_EQ(dialog.progressBar()->value(), dialog.progressBar()->maximum());
    EXPECT_EQ(dialog.messageLabel()->text(),
              "game.89z, level.89z arrived in folder main of the TI-89.");
    // Sending over a different cable replaces the remembered one with that cable's kind and port.
    EXPECT_EQ(store.Get("Settings", SendDialog::kCableKey), "SilverLink:1");
}

TEST(SendDialog, WithoutACableEveryKindIsOfferedAndTheMessageSaysSo) {
    FakeLink fake;
    // With no cable found, the list offers every kind in kCableKinds marked "(not found)". Sending
    // then fails with exit code 6, and the no-cable message stays shown.
    fake.openResult = {link::LinkFailure::NoCable, "no cable found"};
    MemorySettingsStore store;
    SendDialog dialog(Files(), Factory(fake), store);
    QSignalSpy probed(&dialog, &SendDialog::probeFinished);
    ASSERT_TRUE(probed.wait(10000));
    EXPECT_EQ(dialog.messageLabel()->text(), link::kNoCableMessage);
    ASSERT_EQ(dialog.cableList()->count(), static_cast<int>(link::kCableKinds.size()));
    EXPECT_EQ(dialog.cableList()->itemText(0), "SilverLink on port 1 (not found)");
    QSignalSpy sent(&dialog, &SendDialog::sendFinished);
    QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
    ASSERT_TRUE(sent.wait(10000));
    EXPECT_FALSE(sent[0][0].toBool());
    EXPECT_EQ(dialog.lastReport()->ExitCode(), 6);
    EXPECT_EQ(dialog.messageLabel()->text(), link::kNoCableMessage);
}

TEST(SendDialog, CloseDuringATransferCancelsItAndShowsHowItEnded) {
    FakeLink fake({{"SilverLink", 1}});
    // The Hang answer stops the fake from answering partway through "game", which keeps the
    // transfer running until it is cancelled.
    fake.answers["game"] = FakeLink::Answer::Hang;
    MemorySettingsStore store;
    SendDialog dialog(Files(), Factory(fake), store);
    dialog.show();
    QSignalSpy probed(&dialog, &SendDialog::probeFinished);
    ASSERT_TRUE(probed.wait(10000));
    QSignalSpy sent(&dialog, &SendDialog::sendFinished);
    QTest::mouseClick(dialog.sendButton(), Qt::LeftButton);
    // Half of the program is reported before the fake stops answering.
    ASSERT_TRUE(WaitFor([&] { return dialog.progressBar()->value() > 0; }));
    // While a transfer runs, the close button reads Cancel and Send is disabled. A first click
    // aborts and leaves the dialog open with the button reading Close; only a second click hides
    // it.
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("cmdClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Cancel");
    EXPECT_FALSE(dialog.sendButton()->isEnabled());
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(sent.wait(10000));
    EXPECT_FALSE(sent[0][0].toBool());
    EXPECT_EQ(dialog.messageLabel()->text(), "The transfer was aborted: game.89z did not arrive.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(close->text(), "Close");
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

// The real build chain on the example project, and a fake calculator at the end of the cable.
TEST(SendCommand, BuildsFirstThenSendsTheBuiltFilesAndSeesWhenTheyGoStale) {
    // The example files are copied to a temporary directory, so the build output and the bumped
    // timestamp below leave the source tree alone.
    QTemporaryDir dir;
    const QDir example(QStringLiteral(QOR_SOURCE_DIR "/examples/demo"));
    for (const QString& f : example.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(example.filePath(f), dir.filePath(f)));
    MemorySettingsStore store;
    ScriptedUserInterface ui;
    MainWindow main(&store);
    main.setUserInterface(&ui);
    main.openPath(dir.filePath("demo.qpr"));
    // The failure message reads messages[0] only when the assertion fails, that is, when the list
    // is not empty.
    ASSERT_TRUE(ui.messages.empty()) << ui.messages[0].text;

    auto* command = main.findChild<SendCommand*>();
    ASSERT_NE(command, nullptr);
    FakeLink fake({{"SilverLink", 1}});
    // A TI-92 Plus family calculator, so the build's .9xz files are the ones sent.
    fake.calculator = {CalcModel::Ti92Plus, "Voyage 200"};
    command->setLinkFactory(Factory(fake));
    // In the Tools menu, and on the tool bar right after Run.
    QAction* send = main.action(QStringLiteral("mnuToolsSend"));
    ASSERT_EQ(send, command->action());
    EXPECT_EQ(send->text(), "Send to calculator");
    auto* bar = main.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    const auto onBar = bar->actions();
    const qsizetype run = onBar.indexOf(main.action(QStringLiteral("mnuRunStart")));
    ASSERT_GE(run, 0);
    ASSERT_LT(run + 1, onBar.size());
    EXPECT_EQ(onBar[run + 1], send);
    // Nothing built yet: the command waits for a build.
    command->refresh();
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(command->buildIsCurrent());

    QSignalSpy built(&main, &MainWindow::buildFinished);
    main.compile();
    // The build runs asynchronously. buildFinished's first argument tells whether it succeeded,
    // and the debug window's lines explain a failure.
    ASSERT_TRUE(built.wait(120000));
    ASSERT_TRUE(built[0][0].toBool()) << main.debugWindow()->lines().join('\n').toStdString();
    command->refresh();
    EXPECT_TRUE(send->isEnabled());
    EXPECT_TRUE(command->buildIsCurrent());

    // Up to date: the dialog opens at once.
    send->trigger();
    // With a current build, triggering opens the dialog at once and starts no compile.
    EXPECT_FALSE(main.buildRunner().Compiling());
    ASSERT_NE(command->dialog(), nullptr);
    command->dialog()->close();
    // The command's dialog pointer clears only after the event loop has run, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return command->dialog() == nullptr; }));

    // A member saved after the build makes it stale: sending builds again first.
    const auto member = std::filesystem::path(dir.filePath("Main.qor").toStdString());
    // Moving the member's modification time an hour later makes it newer than the build output,
    // which is what makes buildIsCurrent false.
    std::filesystem::last_write_time(
        member, std::filesystem::last_write_time(member) + std::chrono::hours(1));
    EXPECT_FALSE(command->buildIsCurrent());
    send->trigger();
    // A stale build makes the trigger compile first. The dialog appears only after buildFinished.
    EXPECT_TRUE(main.buildRunner().Compiling());
    EXPECT_EQ(command->dialog(), nullptr);
    ASSERT_TRUE(built.wait(120000));
    ASSERT_TRUE(WaitFor([&] { return command->dialog() != nullptr; }));
    SendDialog* dialog = command->dialog();
    // The dialog may still be probing for cables; a send is started only once the probe has
    // finished.
    if (dialog->busy()) {
        QSignalSpy probed(dialog, &SendDialog::probeFinished);
        ASSERT_TRUE(probed.wait(10000));
    }
    QSignalSpy sent(dialog, &SendDialog::sendFinished);
    dialog->startSend();
    ASSERT_TRUE(sent.wait(10000));
    ASSERT_TRUE(sent[0][0].toBool()) << dialog->messageLabel()->text().toStdString();
    // The Voyage 200 got the .9xz program the build wrote, then its map files.
    const std::string name = main.project().Settings.OnCalcName;
    ASSERT_FALSE(fake.arrived.empty());
    EXPECT_EQ(fake.arrived[0].name, name);
    EXPECT_EQ(fake.arrived[0].type, kTypeAsm);
    const auto& report = *dialog->lastReport();
    EXPECT_EQ(report.sent.front(), name + ".9xz");
    EXPECT_EQ(report.sent.size(), fake.arrived.size());
    for (const std::string& file : report.sent) {
        EXPECT_TRUE(file.ends_with(".9xz")) << file;
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString::fromStdString(file)))) << file;
    }
    // Status bar field 1 repeats the report's message.
    EXPECT_EQ(main.statusText(1).toStdString(), report.message);
    dialog->close();
}

}  // namespace
}  // namespace qor::studio
