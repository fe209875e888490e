// BitmapImportDialog (frmImport, caption "Bitmap Import"): turns a PC picture into a four-grey
// TiBitmap with the Darkness and Contrast sliders, previewed on a Screen control.
#pragma once

#include <QDialog>
#include <QImage>

#include "core/graphics/BitmapImport.h"
#include "core/graphics/ToolState.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSlider;

namespace qor::studio {

class MainWindow;
class Screen;

class BitmapImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit BitmapImportDialog(MainWindow& main);
    ~BitmapImportDialog() override;

    // Tools > Import bitmap: the window, modal.
    static void run(MainWindow& main);

    // "Browse ...": the open dialog, then loadPicture.
    void browse();
    // Loads a picture file; one QImage cannot read changes nothing and says so. True when loaded.
    bool loadPicture(const QString& path);
    void convert();
    // "Save TiBitmap": the new entry's FileNumber, or 0.
    int saveTiBitmap();

    Screen* screen() const { return screen1_; }
    QRadioButton* option89() const { return option1_; }
    QRadioButton* option92() const { return option2_; }
    QCheckBox* stretch() const { return chkStretch_; }
    QSlider* darkness() const { return scrl_; }
    QSlider* contrast() const { return scrl2_; }
    QLineEdit* nameEdit() const { return txtName_; }
    const TiBitmapData& result() const { return result_; }
    graphics::ImportSettings settings() const;

private:
    void chooseModel(int model);

    MainWindow& main_;
    QImage source_;
    graphics::RgbPicture picture_;
    TiBitmapData result_;
    QLabel* pic1_;
    Screen* screen1_;
    QRadioButton* option1_;
    QRadioButton* option2_;
    QCheckBox* chkStretch_;
    QSlider* scrl_;
    QSlider* scrl2_;
    QLineEdit* txtName_;
    QProgressBar* progress_;
    graphics::Tool savedTool_ = graphics::Tool::None;
};

// The picture's pixels as 0xRRGGBB, row after row.
graphics::RgbPicture RgbOf(const QImage& image);

}  // namespace qor::studio
