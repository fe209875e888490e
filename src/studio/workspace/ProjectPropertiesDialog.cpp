// Project properties: the 8-character limit of the calculator name is checked on OK.
#include "studio/workspace/ProjectPropertiesDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/project/Project.h"
#include "core/project/ProjectIO.h"
#include "studio/app/QtUserInterface.h"

namespace qor::studio {

ProjectPropertiesDialog::ProjectPropertiesDialog(Project& project, UserInterface* ui,
                                                 QWidget* parent)
    : QDialog(parent), project_(project), ui_(ui) {
    setObjectName(QStringLiteral("proProp"));
    setWindowTitle(QStringLiteral("Project properties"));
    pn_ = new QLineEdit(ToQ(project.Settings.ProjectName), this);
    pn_->setObjectName(QStringLiteral("pn_text"));
    fn_ = new QLineEdit(ToQ(project.Settings.OnCalcName), this);
    fn_->setObjectName(QStringLiteral("fn_text"));
    // Typing stops at 8 characters; a longer value set from elsewhere is refused on OK.
    fn_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".{0,8}")), fn_));
    pc_ = new QLineEdit(ToQ(project.Settings.ProjectComment), this);
    pc_->setObjectName(QStringLiteral("pc_text"));
    ch89_ = new QCheckBox(QStringLiteral("TI 89"), this);
    ch89_->setObjectName(QStringLiteral("ch89"));
    ch89_->setChecked(project.Settings.CompFor89 != 0);
    ch92_ = new QCheckBox(QStringLiteral("TI92+"), this);
    ch92_->setObjectName(QStringLiteral("ch92"));
    ch92_->setChecked(project.Settings.CompFor92 != 0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Project name:"), pn_);
    form->addRow(QStringLiteral("File name on calculator:"), fn_);
    form->addRow(QStringLiteral("Publishing comment:"), pc_);
    auto* targets = new QGroupBox(QStringLiteral("Compile for"), this);
    auto* tl = new QHBoxLayout(targets);
    tl->addWidget(ch89_);
    tl->addWidget(ch92_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { ok(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(targets);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool ProjectPropertiesDialog::ok() {
    const std::string onCalc = FromQ(fn_->text());
    if (onCalc.size() >= 9) {
        ui_->MsgBox("No more than 8 characters for file name on calculator",
                    MessageIcon::Information, "QOR");
        return false;
    }
    // The program files are named after it in the project folder.
    if (const Status s = CheckMemberFileName(onCalc); !s.Ok()) {
        ui_->MsgBox(s.Message(), MessageIcon::Information, "QOR");
        return false;
    }
    if (const Status s = CheckProgramName(onCalc); !s.Ok()) {
        ui_->MsgBox(s.Message(), MessageIcon::Information, "QOR");
        return false;
    }
    project_.Settings.ProjectName = FromQ(pn_->text());
    project_.Settings.ProjectComment = FromQ(pc_->text());
    project_.Settings.OnCalcName = onCalc;
    project_.Settings.CompFor89 = ch89_->isChecked() ? 1 : 0;
    project_.Settings.CompFor92 = ch92_->isChecked() ? 1 : 0;
    accept();
    return true;
}

}  // namespace qor::studio
