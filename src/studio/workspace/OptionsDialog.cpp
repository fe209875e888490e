// Options dialog. Controls with no option behind them are kept, so the dialog looks as users know
// it.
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

OptionsDialog::OptionsDialog(const StudioOptions& options, QWidget* parent)
    : QDialog(parent), start_(options) {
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

    // All four start cleared: a DefaultTileSize other than 0, 8, 16 or 32 leaves none checked, and
    // options() then keeps the starting value.
    for (QRadioButton* r : {TileSizeOptAuto, TileSizeOpt8, TileSizeOpt16, TileSizeOpt32})
        r->setChecked(false);
    AskRemovCheck->setChecked(options.AskRemovingFiles);
    SplashWindow->setChecked(options.ShowSplashWindow);
    TipOfDay->setChecked(options.ShowTipOfDay);
    AutoIndent->setChecked(options.AutoIndent);
    (options.OpenLastProject ? StartLast : StartEmpty)->setChecked(true);
    switch (options.DefaultTileSize) {
        case 0:
            TileSizeOptAuto->setChecked(true);
            break;
        case 8:
            TileSizeOpt8->setChecked(true);
            break;
        case 16:
            TileSizeOpt16->setChecked(true);
            break;
        case 32:
            TileSizeOpt32->setChecked(true);
            break;
        default:
            break;
    }
    EmulatorCommand->setText(ToQ(options.EmulatorCommand));
    ProjectsFolder->setText(ToQ(options.ProjectsFolder));
}

QWidget* OptionsDialog::generalPage() {
    auto* page = new QWidget(this);
    auto* tile = new QGroupBox(QStringLiteral("Tile size"), page);
    TileSizeOptAuto = new QRadioButton(
        QStringLiteral("Automatic: A new tile will be sized as the last edited one"), tile);
    TileSizeOpt8 = new QRadioButton(QStringLiteral("8x8"), tile);
    TileSizeOpt16 = new QRadioButton(QStringLiteral("16x16"), tile);
    TileSizeOpt32 = new QRadioButton(QStringLiteral("32x32"), tile);
    // The group makes the four buttons one exclusive choice, even though they sit in two different
    // layouts.
    auto* group = new QButtonGroup(tile);
    auto* tl = new QVBoxLayout(tile);
    auto* sizes = new QHBoxLayout;
    for (QRadioButton* r : {TileSizeOpt8, TileSizeOpt16, TileSizeOpt32}) sizes->addWidget(r);
    tl->addWidget(TileSizeOptAuto);
    tl->addLayout(sizes);
    for (QRadioButton* r : {TileSizeOptAuto, TileSizeOpt8, TileSizeOpt16, TileSizeOpt32})
        group->addButton(r);

    auto* startup = new QGroupBox(QStringLiteral("Startup"), page);
    auto* sl = new QVBoxLayout(startup);
    StartEmpty = new QRadioButton(QStringLiteral("Empty project"), startup);
    StartLast = new QRadioButton(QStringLiteral("Last project"), startup);
    SplashWindow = new QCheckBox(QStringLiteral("Show splash window"), startup);
    // Kept in the settings for other versions; this one has no tips of the day to show.
    TipOfDay = new QCheckBox(QStringLiteral("Show Tip of the day"), startup);
    // Hidden and never added to a layout, but options() still writes its state back, so
    // ShowTipOfDay keeps its stored value.
    TipOfDay->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{StartEmpty, StartLast, SplashWindow})
        sl->addWidget(w);

    AskRemovCheck = new QCheckBox(QStringLiteral("Ask confirmation when removing files"), page);
    auto* run = new QGroupBox(tr("Running"), page);
    auto* rl = new QFormLayout(run);
    EmulatorCommand = new QLineEdit(run);
    // The placeholder shows what an empty field means; runProgram opens the built-in simulator
    // when the command is empty.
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
    // Only what this version does: the compiler options of older versions had no effect.
    AutoIndent = new QCheckBox(QStringLiteral("Auto Indent"), page);
    layout->addWidget(AutoIndent);
    layout->addStretch();
    return page;
}

StudioOptions OptionsDialog::options() const {
    // Starts from the options the dialog opened with and overwrites only what the controls show.
    StudioOptions o = start_;
    // With no tile button checked, the chain sets nothing and the starting size is kept.
    if (TileSizeOptAuto->isChecked())
        o.DefaultTileSize = 0;
    else if (TileSizeOpt8->isChecked())
        o.DefaultTileSize = 8;
    else if (TileSizeOpt16->isChecked())
        o.DefaultTileSize = 16;
    else if (TileSizeOpt32->isChecked())
        o.DefaultTileSize = 32;
    o.AskRemovingFiles = AskRemovCheck->isChecked();
    o.ShowSplashWindow = SplashWindow->isChecked();
    o.ShowTipOfDay = TipOfDay->isChecked();
    o.AutoIndent = AutoIndent->isChecked();
    o.OpenLastProject = StartLast->isChecked();
    // Text is trimmed, so a command of spaces only becomes empty and runProgram opens the built-in
    // simulator.
    o.EmulatorCommand = FromQ(EmulatorCommand->text().trimmed());
    // An empty folder is stored as empty; this dialog does not put a default folder in its place.
    o.ProjectsFolder = FromQ(ProjectsFolder->text().trimmed());
    return o;
}

}  // namespace qor::studio
