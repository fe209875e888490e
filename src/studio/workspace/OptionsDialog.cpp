// Options dialog. The controls with no option behind them are shown as the original tool had them.
#include "studio/workspace/OptionsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "studio/app/QtUserInterface.h"

namespace qor::studio {

OptionsDialog::OptionsDialog(const StudioOptions& options, QWidget* parent) : QDialog(parent), start_(options) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    auto* tabs = new QTabWidget(this);
    tabs->addTab(generalPage(), tr("General"));
    tabs->addTab(editorPage(), tr("Editor and compiler"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    for (QRadioButton* r : {TileSizeOptAuto, TileSizeOpt8, TileSizeOpt16, TileSizeOpt32}) r->setChecked(false);
    AskRemovCheck->setChecked(options.AskRemovingFiles);
    SplashWindow->setChecked(options.ShowSplashWindow);
    TipOfDay->setChecked(options.ShowTipOfDay);
    switch (options.DefaultTileSize) {
        case 0: TileSizeOptAuto->setChecked(true); break;
        case 8: TileSizeOpt8->setChecked(true); break;
        case 16: TileSizeOpt16->setChecked(true); break;
        case 32: TileSizeOpt32->setChecked(true); break;
        default: break;
    }
    EmulatorCommand->setText(ToQ(options.EmulatorCommand));
    ProjectsFolder->setText(ToQ(options.ProjectsFolder));
}

QWidget* OptionsDialog::generalPage() {
    auto* page = new QWidget(this);
    auto* tile = new QGroupBox(QStringLiteral("Tile size"), page);
    TileSizeOptAuto = new QRadioButton(QStringLiteral("Automatic: A new tile will be sized as the last edited one"), tile);
    TileSizeOpt8 = new QRadioButton(QStringLiteral("8x8"), tile);
    TileSizeOpt16 = new QRadioButton(QStringLiteral("16x16"), tile);
    TileSizeOpt32 = new QRadioButton(QStringLiteral("32x32"), tile);
    auto* group = new QButtonGroup(tile);
    auto* tl = new QVBoxLayout(tile);
    auto* sizes = new QHBoxLayout;
    for (QRadioButton* r : {TileSizeOpt8, TileSizeOpt16, TileSizeOpt32}) sizes->addWidget(r);
    tl->addWidget(TileSizeOptAuto);
    tl->addLayout(sizes);
    for (QRadioButton* r : {TileSizeOptAuto, TileSizeOpt8, TileSizeOpt16, TileSizeOpt32}) group->addButton(r);

    auto* startup = new QGroupBox(QStringLiteral("Startup"), page);
    auto* sl = new QVBoxLayout(startup);
    auto* empty = new QRadioButton(QStringLiteral("Empty project"), startup);
    empty->setChecked(true);
    auto* last = new QRadioButton(QStringLiteral("Last project"), startup);
    auto* specified = new QRadioButton(QStringLiteral("Specified project"), startup);
    last->setEnabled(false);
    specified->setEnabled(false);
    auto* pathRow = new QHBoxLayout;
    auto* path = new QLineEdit(startup);
    path->setEnabled(false);
    auto* browse = new QPushButton(QStringLiteral("..."), startup);
    browse->setEnabled(false);
    pathRow->addWidget(path);
    pathRow->addWidget(browse);
    SplashWindow = new QCheckBox(QStringLiteral("Show splash window"), startup);
    TipOfDay = new QCheckBox(QStringLiteral("Show Tip of the day"), startup);
    for (QWidget* w : std::initializer_list<QWidget*>{empty, last, specified}) sl->addWidget(w);
    sl->addLayout(pathRow);
    sl->addWidget(SplashWindow);
    sl->addWidget(TipOfDay);

    AskRemovCheck = new QCheckBox(QStringLiteral("Ask confirmation when removing files"), page);
    auto* run = new QGroupBox(tr("Running"), page);
    auto* rl = new QFormLayout(run);
    EmulatorCommand = new QLineEdit(run);
    EmulatorCommand->setPlaceholderText(tr("empty: the built-in simulator"));
    rl->addRow(tr("External emulator command:"), EmulatorCommand);
    ProjectsFolder = new QLineEdit(run);
    ProjectsFolder->setPlaceholderText(tr("empty: ~/QOR Projects"));
    rl->addRow(tr("Folder for new projects:"), ProjectsFolder);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(tile);
    layout->addWidget(startup);
    layout->addWidget(AskRemovCheck);
    layout->addWidget(run);
    return page;
}

QWidget* OptionsDialog::editorPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* size = new QGroupBox(QStringLiteral("Size changing"), page);
    auto* zl = new QVBoxLayout(size);
    auto* keep = new QRadioButton(QStringLiteral("Keep same resolution"), size);
    keep->setEnabled(false);
    auto* dont = new QRadioButton(QStringLiteral("Don't keep same resolution"), size);
    dont->setChecked(true);
    zl->addWidget(keep);
    zl->addWidget(dont);
    layout->addWidget(size);
    for (const char* text : {"Auto Indent", "Allow implicit declaration of variables",
                             "Suggest constant for never modified variables", "Don't compile a never-called function"})
        layout->addWidget(new QCheckBox(QString::fromLatin1(text), page));
    auto* replaceRow = new QHBoxLayout;
    replaceRow->addWidget(new QCheckBox(QStringLiteral("Replace function call when it is called less than"), page));
    auto* times = new QSpinBox(page);
    times->setValue(1);
    replaceRow->addWidget(times);
    replaceRow->addWidget(new QLabel(QStringLiteral("times"), page));
    layout->addLayout(replaceRow);
    auto* lenRow = new QHBoxLayout;
    lenRow->addWidget(new QLabel(QStringLiteral("Default lenght of no-initialised strings:"), page));
    auto* len = new QSpinBox(page);
    len->setRange(1, 255);
    len->setValue(50);
    lenRow->addWidget(len);
    layout->addLayout(lenRow);
    layout->addStretch();
    return page;
}

StudioOptions OptionsDialog::options() const {
    StudioOptions o = start_;
    if (TileSizeOptAuto->isChecked()) o.DefaultTileSize = 0;
    else if (TileSizeOpt8->isChecked()) o.DefaultTileSize = 8;
    else if (TileSizeOpt16->isChecked()) o.DefaultTileSize = 16;
    else if (TileSizeOpt32->isChecked()) o.DefaultTileSize = 32;
    o.AskRemovingFiles = AskRemovCheck->isChecked();
    o.ShowSplashWindow = SplashWindow->isChecked();
    o.ShowTipOfDay = TipOfDay->isChecked();
    o.EmulatorCommand = FromQ(EmulatorCommand->text().trimmed());
    o.ProjectsFolder = FromQ(ProjectsFolder->text().trimmed());
    return o;
}

}  // namespace qor::studio
