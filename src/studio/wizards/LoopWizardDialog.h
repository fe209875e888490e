// The loop wizard window (frmLoopWizard): a map, three names, a loop condition and key tests.
#pragma once

#include <QDialog>

#include <array>

#include "core/wizards/LoopWizard.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qor::studio {

class MainWindow;

class LoopWizardDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoopWizardDialog(MainWindow& main, QWidget* parent = nullptr);

    // The settings the controls hold now.
    wizards::LoopWizardSettings settings() const;
    // Map choice: fills the sprite lists from the map's placements.
    void chooseMap();
    // Generate: adds the entries and opens the new module; the window closes unless refused.
    void generate();

private:
    QWidget* makeMapPage();
    QWidget* makeKeysPage();
    QWidget* makeSpritePage();
    void loopConditionChosen(int index);

    MainWindow& main_;
    QTabWidget* tabs_;
    QComboBox* mapCombo_;
    QLineEdit* funcText_;
    QLineEdit* newModText_;
    QLineEdit* txtInitMacro_;
    QLineEdit* txtDisplay_;
    QComboBox* loopuntil_;
    std::array<QCheckBox*, wizards::LoopKeyNames.size()> keyCheck_{};
    QComboBox* cameraCombo_;
    QComboBox* spriteCombo_;
    QComboBox* eventCombo_;
    QComboBox* cmbConcerned_;
};

// Tools > Loop Wizard: the wizard, or the question about adding a map when the project has none.
void runLoopWizard(MainWindow& main);

}  // namespace qor::studio
