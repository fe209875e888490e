// The send command: when it is enabled, when it builds first, and which files the dialog gets.
#include "studio/send/SendCommand.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <system_error>

#include "core/project/FileIO.h"
#include "link/tilibs/TiLink.h"
#include "studio/workspace/MainWindow.h"

namespace qor::studio {

namespace {

namespace fs = std::filesystem;

// Compares titles with the & mnemonic removed, so "&Tools" and "Tools" both match.
QMenu* ToolsMenu(MainWindow& main) {
    for (QAction* a : main.menuBar()->actions())
        if (a->menu() && a->text().remove(QLatin1Char('&')) == QLatin1String("Tools"))
            return a->menu();
    return nullptr;
}

// Puts action on the tool bar right after the Run command's button.
void PlaceBesideRun(MainWindow& main, QAction* action) {
    // Without the tool bar nothing is placed. If Run is missing or its button is last, the action
    // goes at the end; otherwise it is inserted before the action that follows Run.
    auto* bar = main.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    QAction* run = main.action(QStringLiteral("mnuRunStart"));
    if (!bar) return;
    const QList<QAction*> actions = bar->actions();
    const qsizetype at = actions.indexOf(run);
    if (at >= 0 && at + 1 < actions.size()) {
        bar->insertAction(actions[at + 1], action);
    } else {
        bar->addAction(action);
    }
}

// The program files a build of the project would have written, by their names.
std::vector<fs::path> ProgramFilesOnDisk(const Project& project) {
    // Looks in the project folder for the on-calc name with each wanted model's extension. exists
    // with an error code returns false instead of throwing, so a folder that cannot be read finds
    // nothing.
    std::vector<fs::path> found;
    const ProjectSettings& s = project.Settings;
    const fs::path folder = s.ProjectFolder();
    std::error_code ec;
    const std::pair<bool, CalcModel> models[] = {{s.CompFor89 == 1, CalcModel::Ti89},
                                                 {s.CompFor92 == 1, CalcModel::Ti92Plus}};
    for (const auto& [wanted, model] : models) {
        const fs::path p = folder / (s.OnCalcName + std::string(FileExtension(model)));
        if (wanted && fs::exists(p, ec)) found.push_back(p);
    }
    return found;
}

}  // namespace

SendCommand::SendCommand(MainWindow& main)
    : QObject(&main), main_(main), makeLink_([] { return link::MakeTiLink(); }) {
    setObjectName(QStringLiteral("SendCommand"));
    action_ = new QAction(tr("Send to calculator"), &main);
    action_->setObjectName(QStringLiteral("mnuToolsSend"));
    action_->setIcon(QIcon::fromTheme(QStringLiteral("document-send"),
                                      main.style()->standardIcon(QStyle::SP_ArrowUp)));
    action_->setToolTip(tr("Send the built program to the calculator on the link cable"));
    connect(action_, &QAction::triggered, this, &SendCommand::run);
    if (QMenu* tools = ToolsMenu(main)) tools->addAction(action_);
    PlaceBesideRun(main, action_);
    connect(&main.buildRunner(), &BuildRunner::finished, this, &SendCommand::onBuilt);
    // Building, saving and opening projects all change what can be sent; a look each second
    // keeps the button right without hooks in each of them.
    poll_ = new QTimer(this);
    poll_->setInterval(1000);
    connect(poll_, &QTimer::timeout, this, &SendCommand::refresh);
    poll_->start();
    refresh();
}

// Program paths come first, 89 then 92, each only when it is non-empty; then every data file of
// both models. Without a successful build the list is empty.
std::vector<std::string> SendCommand::builtPaths() const {
    std::vector<std::string> paths;
    if (!last_) return paths;
    for (const auto* group : {&last_->program89, &last_->program92})
        if (!group->empty()) paths.push_back(*group);
    for (const auto* group : {&last_->data89, &last_->data92})
        paths.insert(paths.end(), group->begin(), group->end());
    return paths;
}

void SendCommand::refresh() {
    const Project& project = main_.project();
    // Disabled while compiling or when the project has no path. Otherwise it is enabled if a file
    // from the last successful build of this same project exists, or if a program file is found by
    // name in the project folder.
    bool can = !main_.buildRunner().Compiling() && !project.Settings.ProjectPath.empty();
    if (can) {
        std::error_code ec;
        bool built = false;
        if (last_ && lastProject_ == project.Settings.ProjectPath)
            for (const std::string& p : builtPaths()) built = built || fs::exists(p, ec);
        can = built || !ProgramFilesOnDisk(project).empty();
    }
    action_->setEnabled(can);
}

// Current means the last build is for this project, the project is unmodified, every built file
// has a readable time, and neither the project nor any source is newer than the oldest built file.
// With built files at 10 and 12 and a source saved at 11, 11 > 10 makes the build stale. Sources
// whose time cannot be read are skipped.
bool SendCommand::buildIsCurrent() {
    const Project& project = main_.project();
    if (!last_ || lastProject_ != project.Settings.ProjectPath || main_.projectModified())
        return false;
    const std::vector<std::string> built = builtPaths();
    if (built.empty()) return false;
    std::error_code ec;
    fs::file_time_type oldest = fs::file_time_type::max();
    for (const std::string& p : built) {
        const auto t = fs::last_write_time(p, ec);
        if (ec) return false;
        oldest = std::min(oldest, t);
    }
    std::vector<std::string> sources{project.Settings.ProjectPath};
    for (int i = 1; i <= MaxFiles; ++i)
        if (!project.File(i).IsFree() && !project.File(i).FullPath.empty())
            sources.push_back(project.File(i).FullPath);
    for (const std::string& s : sources) {
        const auto t = fs::last_write_time(s, ec);
        if (!ec && t > oldest) return false;
    }
    return true;
}

void SendCommand::run() {
    // An open dialog is brought forward instead of opening a second one.
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    if (main_.buildRunner().Compiling()) return;
    if (buildIsCurrent()) {
        openDialog();
        return;
    }
    // The flag is set before compile, so onBuilt sees it even if the build finishes at once.
    sendAfterBuild_ = true;
    main_.compile();
    if (!main_.buildRunner().Compiling()) {
        sendAfterBuild_ = false;  // the build did not start; the status bar says why
        return;
    }
    main_.status(1, tr("Building before sending..."));
}

void SendCommand::onBuilt(const BuildResult& result) {
    if (result.ok) {
        // Only a successful build is remembered, together with the project it was for; a failure
        // forgets the previous one, so an older build is not sent.
        last_ = result;
        lastProject_ = main_.project().Settings.ProjectPath;
    } else {
        last_.reset();
    }
    refresh();
    if (!sendAfterBuild_) return;
    sendAfterBuild_ = false;
    if (!result.ok) {
        main_.status(1, tr("Not sent: the build failed."));
        return;
    }
    // No dialog is opened while the main window is closing.
    if (!main_.isClosing()) openDialog();
}

void SendCommand::openDialog() {
    std::vector<link::SendFile> files;
    // A file that cannot be read stops the whole send with an error box, and no dialog opens with
    // only some of the files.
    for (const std::string& path : builtPaths()) {
        auto bytes = ReadWholeFile(path);
        if (!bytes) {
            main_.userInterface().MsgBox(path + ": " + bytes.Message(), MessageIcon::Error);
            return;
        }
        files.push_back({fs::path(path).filename().string(), std::move(*bytes)});
    }
    auto* dialog = new SendDialog(std::move(files), makeLink_, main_.settingsStore(), &main_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    // When a send finishes, the dialog's last report, if there is one, goes to the status bar.
    connect(dialog, &SendDialog::sendFinished, this, [this, dialog] {
        if (dialog->lastReport())
            main_.status(1, QString::fromStdString(dialog->lastReport()->message));
    });
    dialog_ = dialog;
    dialog->show();
}

// The command is parented to main, which owns it and deletes it.
void RegisterSend(MainWindow& main) { new SendCommand(main); }

}  // namespace qor::studio
