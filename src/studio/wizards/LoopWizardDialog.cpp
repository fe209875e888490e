// The loop wizard window and its Tools command.
#include "studio/wizards/LoopWizardDialog.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "studio/app/QtUserInterface.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ModuleEditor.h"

namespace qor::studio {

namespace {

// Object names let the controls be found by name. Parentless widgets are adopted by the page
// layout they are added to.
QLineEdit* NamedEdit(const char* name, const QString& text) {
    auto* e = new QLineEdit(text);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QComboBox* NamedCombo(const char* name, const QStringList& items = {}) {
    auto* c = new QComboBox;
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

QLabel* WrappedLabel(const QString& text) {
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    return l;
}

}  // namespace

LoopWizardDialog::LoopWizardDialog(MainWindow& main, QWidget* parent)
    : QDialog(parent), main_(main) {
    setObjectName(QStringLiteral("frmLoopWizard"));
    setWindowTitle(tr("Loop Wizard"));
    setModal(true);
    // The pages must be built first, because they create mapCombo_, loopuntil_ and the other
    // controls used below.
    tabs_ = new QTabWidget;
    tabs_->addTab(makeMapPage(), tr("Display"));
    tabs_->addTab(makeKeysPage(), tr("Keyboard"));
    tabs_->addTab(makeSpritePage(), tr("Sprites"));

    auto* generate = new QPushButton(tr("Generate"));
    generate->setObjectName(QStringLiteral("cmdGenerate"));
    generate->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(generate, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    connect(generate, &QPushButton::clicked, this, &LoopWizardDialog::generate);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);

    // The map list is filled after the pages exist. activated fires only on user choices, so
    // chooseMap is called once by hand to fill the sprite lists for the first map.
    for (const std::string& name : wizards::MapNames(main_.project()))
        mapCombo_->addItem(ToQ(name));
    connect(mapCombo_, &QComboBox::activated, this, &LoopWizardDialog::chooseMap);
    connect(loopuntil_, &QComboBox::activated, this, &LoopWizardDialog::loopConditionChosen);
    chooseMap();
}

QWidget* LoopWizardDialog::makeMapPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(WrappedLabel(
        tr("This wizard will create a new QOR-Basic module which will provide display features.")));
    mapCombo_ = NamedCombo("mapCombo");
    form->addRow(tr("Map:"), mapCombo_);
    funcText_ = NamedEdit("funcText", QString());
    form->addRow(tr("Call this procedure if there is not enough memory:"), funcText_);
    newModText_ = NamedEdit("newModText", QStringLiteral("MapDisplay"));
    form->addRow(tr("Enter the name of the new module:"), newModText_);
    txtInitMacro_ = NamedEdit("txtInitMacro", QStringLiteral("ScreenInit"));
    form->addRow(tr("Name of initialisation macro:"), txtInitMacro_);
    txtDisplay_ = NamedEdit("txtDisplay", QStringLiteral("ScreenRender"));
    form->addRow(tr("Name of display macro:"), txtDisplay_);
    QStringList until;
    // Items follow the order of LoopUntilItems; settings() casts the selected index straight to
    // LoopUntil, so the two orders must match.
    for (std::string_view item : wizards::LoopUntilItems)
        until << QString::fromLatin1(item.data(), static_cast<int>(item.size()));
    loopuntil_ = NamedCombo("loopuntil", until);
    form->addRow(tr("Loop:"), loopuntil_);
    return page;
}

QWidget* LoopWizardDialog::makeKeysPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(
        WrappedLabel(
            tr("The wizard will add some conditions to test if the user press a key. Choose "
               "which keys will be tested.")),
        0, 0, 1, 2);
    // Boxes 0 to 6 fill column 0 in rows 1 to 7, and later boxes go to column 1 on the same rows.
    // For example, k = 9 lands in row 3, column 1. The buttons sit below, at rows 8 and 9.
    for (size_t k = 0; k < keyCheck_.size(); ++k) {
        const std::string_view name = wizards::LoopKeyNames[k];
        auto* box = new QCheckBox(QString::fromLatin1(name.data(), static_cast<int>(name.size())));
        box->setObjectName(QStringLiteral("keyCheck%1").arg(k));
        keyCheck_[k] = box;
        const int column = k < 7 ? 0 : 1;
        grid->addWidget(box, 1 + static_cast<int>(k % 7), column);
    }
    auto* arrows89 = new QPushButton(tr("Select arrows"));
    arrows89->setObjectName(QStringLiteral("cmdSelArrow89"));
    auto* arrows92 = new QPushButton(tr("Select arrows"));
    arrows92->setObjectName(QStringLiteral("cmdSelarrows92"));
    auto* removeAll = new QPushButton(tr("Remove All"));
    removeAll->setObjectName(QStringLiteral("cmdRemove"));
    grid->addWidget(arrows89, 8, 0);
    grid->addWidget(arrows92, 8, 1);
    grid->addWidget(removeAll, 9, 0, 1, 2);
    grid->addWidget(
        WrappedLabel(
            tr("Note: You can add some key test manually if you forget to generate some code "
               "for that.")),
        10, 0, 1, 2);
    // Ticks four consecutive boxes starting at first. The 89 button checks boxes 0 to 3 and the 92
    // button checks boxes 7 to 10; other boxes are left as they are.
    const auto tick = [this](size_t first) {
        for (size_t k = first; k < first + 4; ++k) keyCheck_[k]->setChecked(true);
    };
    connect(arrows89, &QPushButton::clicked, this, [tick] { tick(0); });
    connect(arrows92, &QPushButton::clicked, this, [tick] { tick(7); });
    // Clears every key box, including any ticked by hand.
    connect(removeAll, &QPushButton::clicked, this, [this] {
        for (QCheckBox* box : keyCheck_) box->setChecked(false);
    });
    return page;
}

// The camera, main sprite and event choices are shown only: nothing is generated from them.
QWidget* LoopWizardDialog::makeSpritePage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // Camera and event choices have fixed items; the sprite and concerned lists start empty and
    // are filled by chooseMap.
    cameraCombo_ = NamedCombo("CameraCombo", {tr("Static"), tr("Always center"), tr("When limit"),
                                              tr("Center when limit")});
    form->addRow(tr("Camera:"), cameraCombo_);
    spriteCombo_ = NamedCombo("SpriteCombo");
    form->addRow(tr("Main Sprite:"), spriteCombo_);
    auto* events = new QGroupBox(tr("Add Event"));
    auto* eventForm = new QFormLayout(events);
    eventCombo_ =
        NamedCombo("EventCombo", {tr("Collision"), tr("Sprite- Map limits"),
                                  tr("Camera Map limits"), tr("Sprite - Display limits")});
    cmbConcerned_ = NamedCombo("cmbConcerned");
    eventForm->addRow(eventCombo_);
    eventForm->addRow(cmbConcerned_);
    eventForm->addRow(WrappedLabel(
        QStringLiteral("L'assistant peut générer le code qui détecte les collisions et "
                       "le franchissement des limites.")));
    form->addRow(events);
    return page;
}

wizards::LoopWizardSettings LoopWizardDialog::settings() const {
    wizards::LoopWizardSettings s;
    // Uses the map's shown name; with no maps this is an empty string.
    s.mapName = FromQ(mapCombo_->currentText());
    s.moduleName = FromQ(newModText_->text());
    s.initMacro = FromQ(txtInitMacro_->text());
    s.displayMacro = FromQ(txtDisplay_->text());
    s.until = static_cast<wizards::LoopUntil>(loopuntil_->currentIndex());
    // keys[k] corresponds to box k, which is labelled with LoopKeyNames[k].
    for (size_t k = 0; k < keyCheck_.size(); ++k) s.keys[k] = keyCheck_[k]->isChecked();
    return s;
}

void LoopWizardDialog::chooseMap() {
    // Both lists are rebuilt on every map choice. "No One" is always item 0 of cmbConcerned_, so
    // placement names start at index 1 there but at 0 in spriteCombo_.
    spriteCombo_->clear();
    cmbConcerned_->clear();
    cmbConcerned_->addItem(tr("No One"));
    const wizards::MapPlacements p =
        wizards::ReadPlacements(main_.project(), FromQ(mapCombo_->currentText()));
    for (const std::string& name : p.names) {
        cmbConcerned_->addItem(ToQ(name));
        spriteCombo_->addItem(ToQ(name));
    }
    // A non-empty missingSprite text is shown as an error, but the names that were read are still
    // listed.
    if (!p.missingSprite.empty())
        main_.userInterface().MsgBox(p.missingSprite, MessageIcon::Error, "QOR");
    if (spriteCombo_->count() > 0) spriteCombo_->setCurrentIndex(0);
    cmbConcerned_->setCurrentIndex(0);
}

void LoopWizardDialog::loopConditionChosen(int index) {
    // Only a warning: the Always choice stays selected.
    if (index == static_cast<int>(wizards::LoopUntil::Always))
        main_.userInterface().MsgBox(wizards::AlwaysWarning, MessageIcon::Warning,
                                     wizards::AlwaysWarningTitle);
}

void LoopWizardDialog::generate() {
    const wizards::LoopWizardSettings s = settings();
    const wizards::LoopWizardOutcome out =
        wizards::GenerateLoopModule(main_.project(), main_.userInterface(), s);
    // When the generator leaves the window open, nothing else happens and the user can change the
    // settings.
    if (!out.closeWindow) return;
    accept();
    // The module is opened only when generation completed; the explorer is refreshed whenever the
    // window closes.
    if (out.done) {
        ModuleEditor* editor = main_.OpenNewModuleWindow();
        ProjectFile& entry = main_.project().File(out.moduleEntry);
        editor->setCaption(ToQ(entry.Name));
        entry.IsOpen = true;
        editor->setFileNumber(out.moduleEntry);
        editor->Yukle(entry.Text);
        // caretRow is 1-based and the editor's row is 0-based; caretRow 5 puts the cursor on row
        // 4, column 2.
        editor->rtb()->setCursorPosition(out.caretRow - 1, 2);
        editor->rtb()->ensureCursorVisible();
    }
    main_.workspace().hooks.RefreshExplorer();
}

void runLoopWizard(MainWindow& main) {
    // Without a map the wizard does not open. A Yes answer triggers the New Map command if the
    // main window has it.
    if (!main.projectHasKind(FileKind::Map)) {
        if (main.userInterface().Question(wizards::NoMapQuestion, "QOR") == Answer::Yes) {
            if (QAction* newMap = main.action(QStringLiteral("mnuNewMap"))) newMap->trigger();
        }
        return;
    }
    LoopWizardDialog dialog(main, &main);
    dialog.exec();
}

}  // namespace qor::studio
