// The options dialog: tile size, removal confirmation, start-up flags and the external emulator.
#pragma once

#include <QDialog>

#include "studio/app/StudioSettings.h"

class QRadioButton;
class QCheckBox;
class QLineEdit;

namespace qor::studio {

// Form frmOptions.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(const StudioOptions& options, QWidget* parent = nullptr);
    // The options as the controls show them; a tile size without a selected choice is kept.
    StudioOptions options() const;

    QRadioButton* TileSizeOptAuto;
    QRadioButton* TileSizeOpt8;
    QRadioButton* TileSizeOpt16;
    QRadioButton* TileSizeOpt32;
    QCheckBox* AskRemovCheck;
    QCheckBox* SplashWindow;
    QCheckBox* TipOfDay;
    QLineEdit* EmulatorCommand;
    QLineEdit* ProjectsFolder;

private:
    QWidget* generalPage();
    QWidget* editorPage();
    StudioOptions start_;
};

}  // namespace qor::studio
