// The high-score wizard window and its Tools command.
#include "studio/wizards/HiScoreWizardDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "studio/app/QtUserInterface.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ModuleEditor.h"

namespace qor::studio {

HiScoreWizardDialog::HiScoreWizardDialog(MainWindow& main, QWidget* parent)
    : QDialog(parent), main_(main) {
    // The object name and the control names below match the form and control names used by the
    // wizard.
    setObjectName(QStringLiteral("frmHiScore"));
    setWindowTitle(tr("High-Score Wizard"));
    setModal(true);
    // Start values come from default HiScoreSettings. The score type is fixed to Long (index 1)
    // and does not come from start.
    const wizards::HiScoreSettings start;
    auto edit = [](const char* name, const std::string& text) {
        // Edits are made without a parent and are reparented when the layout is installed on the
        // dialog.
        auto* e = new QLineEdit(ToQ(text));
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    itemNum_ = edit("ItemNum", start.items);
    check1_ = new QCheckBox(tr("Use GrayScale Display"));
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setChecked(start.gray);
    text1_ = edit("Text1", start.notEntered);
    text2_ = edit("Text2", start.congrats);
    text3_ = edit("Text3", start.ask);
    text6_ = edit("Text6", start.title);
    combo1_ = new QComboBox;
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->addItems({QStringLiteral("Integer"), QStringLiteral("Long")});
    combo1_->setCurrentIndex(1);
    text4_ = edit("Text4", start.names);
    text5_ = edit("Text5", start.scores);

    auto* intro = new QLabel(
        tr("This wizard will help you to create a High-Scores table in your program. It will "
           "create a new module with usefull procedures and functions to add and display these "
           "items."));
    intro->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(tr("Number of High-Score Items"), itemNum_);
    form->addRow(check1_);
    form->addRow(tr("Not a new hi-score message:"), text1_);
    form->addRow(tr("New HI-Score message:"), text2_);
    form->addRow(tr("Name request text:"), text3_);
    form->addRow(tr("Table title:"), text6_);
    form->addRow(tr("Score item type:"), combo1_);
    form->addRow(tr("Public variable name for the string:"), text4_);
    form->addRow(tr("Public variable name for the score:"), text5_);

    auto* createButton = new QPushButton(tr("Create!!"));
    createButton->setObjectName(QStringLiteral("cmdCreate"));
    createButton->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(createButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    connect(createButton, &QPushButton::clicked, this, &HiScoreWizardDialog::create);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Reads each control as it is now; the item count stays the text typed and is not checked here.
wizards::HiScoreSettings HiScoreWizardDialog::settings() const {
    wizards::HiScoreSettings s;
    s.items = FromQ(itemNum_->text());
    s.gray = check1_->isChecked();
    s.notEntered = FromQ(text1_->text());
    s.congrats = FromQ(text2_->text());
    s.ask = FromQ(text3_->text());
    s.title = FromQ(text6_->text());
    // Index 0 is Integer and any other index is Long, matching the two combo items added in the
    // constructor.
    s.type = combo1_->currentIndex() == 0 ? wizards::ScoreType::Integer : wizards::ScoreType::Long;
    s.names = FromQ(text4_->text());
    s.scores = FromQ(text5_->text());
    return s;
}

void HiScoreWizardDialog::create() {
    UserInterface& ui = main_.userInterface();
    // The module is built in the project from the current settings; the result says whether it was
    // refused, created, or neither.
    const wizards::HiScoreResult r = wizards::CreateHiScoreModule(main_.project(), ui, settings());
    if (r.outcome == wizards::HiScoreOutcome::Refused) return;
    // Any outcome other than Refused closes the window, but only Created goes on to open an
    // editor.
    accept();
    if (r.outcome != wizards::HiScoreOutcome::Created) return;
    ModuleEditor* editor = main_.OpenNewModuleWindow();
    // The entry is marked open before its text is loaded into the new editor, and the explorer is
    // refreshed afterwards to show the added module.
    ProjectFile& entry = main_.project().File(r.moduleEntry);
    editor->setCaption(ToQ(entry.Name));
    entry.IsOpen = true;
    editor->setFileNumber(r.moduleEntry);
    editor->Yukle(entry.Text);
    main_.workspace().hooks.RefreshExplorer();
    // The confirmation appears after the wizard has closed.
    ui.MsgBox(wizards::HiScoreCreatedMessage, MessageIcon::Information, "QOR");
}

// Runs modally on the stack with the main window as parent; the dialog is destroyed when exec
// returns.
void runHiScoreWizard(MainWindow& main) {
    HiScoreWizardDialog dialog(main, &main);
    dialog.exec();
}

}  // namespace qor::studio
