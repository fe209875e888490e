// New project dialog: the folder follows the name until the user edits it.
#include "studio/workspace/NewProjectDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "studio/app/QtUserInterface.h"

namespace qor::studio {

NewProjectDialog::NewProjectDialog(const QString& projectsFolder, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("NewProject"));
    setWindowTitle(tr("New project"));
    name_ = new QLineEdit(QStringLiteral("MyProject"), this);
    name_->setObjectName(QStringLiteral("ProjectName"));
    // Typing right away replaces the default name.
    name_->selectAll();
    // The folder starts equal to the name.
    folder_ = new QLineEdit(name_->text(), this);
    folder_->setObjectName(QStringLiteral("ProjectFolder"));
    where_ = new QLabel(this);
    for89_ = new QCheckBox(QStringLiteral("TI-89"), this);
    for92_ = new QCheckBox(QStringLiteral("TI-92 Plus / Voyage 200"), this);
    for89_->setChecked(true);
    for92_->setChecked(true);
    // A full path is taken as it is; a name goes below the projects folder.
    auto updateWhere = [this, projectsFolder] {
        const QString folder = folder_->text().trimmed();
        // The label shows where the project will go, e.g. folder "Demo" under projects folder P
        // reads "Saved in P/Demo".
        where_->setText(
            tr("Saved in %1")
                .arg(QDir::isAbsolutePath(folder) ? folder : projectsFolder + '/' + folder));
    };
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The name is copied into the folder until the user has typed in the folder box.
        if (!folderEdited_) folder_->setText(text);
    });
    // textEdited fires only on user edits, not on setText, so copying the name over does not set
    // the flag.
    connect(folder_, &QLineEdit::textEdited, this, [this] { folderEdited_ = true; });
    // textChanged fires for both kinds of change, so the label follows the name too.
    connect(folder_, &QLineEdit::textChanged, this, updateWhere);
    // Called once so the label is filled before any edit.
    updateWhere();

    auto* models = new QHBoxLayout;
    models->addWidget(for89_);
    models->addWidget(for92_);
    auto* form = new QFormLayout;
    form->addRow(tr("Name:"), name_);
    form->addRow(tr("Folder:"), folder_);
    form->addRow(QString(), where_);
    form->addRow(tr("Build for:"), models);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    name_->setFocus();
}

NewProjectRequest NewProjectDialog::request() const {
    // Both texts are trimmed; the folder may still be a bare name or a full path, and this dialog
    // leaves that choice to the caller.
    return NewProjectRequest{FromQ(name_->text().trimmed()), FromQ(folder_->text().trimmed()),
                             for89_->isChecked(), for92_->isChecked()};
}

}  // namespace qor::studio
