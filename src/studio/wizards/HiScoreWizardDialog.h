// The high-score wizard window (frmHiScore): table size, display, score type, names and texts.
#pragma once

#include <QDialog>

#include "core/wizards/HiScoreWizard.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace qor::studio {

class MainWindow;

class HiScoreWizardDialog : public QDialog {
    Q_OBJECT
public:
    explicit HiScoreWizardDialog(MainWindow& main, QWidget* parent = nullptr);

    wizards::HiScoreSettings settings() const;
    // Create!!: adds the HIScore module and opens it; the window closes unless refused.
    void create();

private:
    MainWindow& main_;
    QLineEdit* itemNum_;
    QCheckBox* check1_;
    QLineEdit* text1_;
    QLineEdit* text2_;
    QLineEdit* text3_;
    QLineEdit* text6_;
    QComboBox* combo1_;
    QLineEdit* text4_;
    QLineEdit* text5_;
};

// Tools > HI-Scores Wizard.
void runHiScoreWizard(MainWindow& main);

}  // namespace qor::studio
