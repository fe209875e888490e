// The bitmap import window: QImage decodes, graphics::ConvertPicture converts, the Screen shows.
#include "studio/editors/BitmapImportDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "studio/app/QtUserInterface.h"
#include "studio/editors/ToolBox.h"
#include "studio/preview/Screen.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ProjectExplorer.h"

namespace qor::studio {

namespace {

// Fixed size of the source picture box; loadPicture paints into a pixmap of exactly this size, so
// a larger picture is cut at its right and bottom.
constexpr QSize kPictureBox(250, 140);

QSlider* MakeSlider(QWidget* parent, const char* name, int low, int high, int value) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(low, high);
    s->setValue(value);
    return s;
}

}  // namespace

// Converting to Format_RGB32 first lets every scanline be read as QRgb words whatever the file's
// format; the mask drops the top byte, leaving 0xRRGGBB. Pixels are stored row after row at y *
// width + x, so (x 3, y 2) in a 10-wide image lands at index 23.
graphics::RgbPicture RgbOf(const QImage& image) {
    graphics::RgbPicture p;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    p.width = rgb.width();
    p.height = rgb.height();
    // One entry per pixel; the product is taken in size_t.
    p.rgb.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (int y = 0; y < p.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < p.width; ++x)
            p.rgb[static_cast<size_t>(y * p.width + x)] = line[x] & 0xFFFFFF;
    }
    return p;
}

// Builds and wires the controls, parks the tool box's tool, then runs one conversion so the
// preview shows a result even before any picture is loaded.
BitmapImportDialog::BitmapImportDialog(MainWindow& main) : QDialog(&main), main_(main) {
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(tr("Bitmap Import"));
    pic1_ = new QLabel(this);
    pic1_->setObjectName(QStringLiteral("pic1"));
    pic1_->setFixedSize(kPictureBox);
    pic1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pic1_->setFrameShape(QFrame::Box);
    screen1_ = new Screen(this);
    screen1_->setViewSize(1);
    screen1_->setAllowUserDraw(false);

    option1_ = new QRadioButton(tr("TI89"), this);
    option1_->setObjectName(QStringLiteral("Option1"));
    option2_ = new QRadioButton(tr("TI92+ / V200"), this);
    option2_->setObjectName(QStringLiteral("Option2"));
    // TI89 starts checked, so settings() reports ImportTi89 until the other button is chosen.
    option1_->setChecked(true);
    chkStretch_ = new QCheckBox(tr("Stretch"), this);
    chkStretch_->setObjectName(QStringLiteral("chkStretch"));
    chkStretch_->setChecked(true);
    // Darkness runs 0 to 256 from the middle value 128; contrast runs -64 to 64 from 0. Both reach
    // ImportSettings unchanged through settings().
    scrl_ = MakeSlider(this, "scrl", 0, 256, 128);
    scrl2_ = MakeSlider(this, "scrl2", -64, 64, 0);
    txtName_ = new QLineEdit(this);
    txtName_->setObjectName(QStringLiteral("txtName"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setTextVisible(false);
    progress_->setValue(0);
    auto* browse = new QPushButton(tr("Browse ..."), this);
    auto* convertButton = new QPushButton(tr("Convert"), this);
    auto* save = new QPushButton(tr("Save TiBitmap"), this);
    save->setObjectName(QStringLiteral("cmdSave"));
    auto* close = new QPushButton(tr("Close"), this);

    auto* pictures = new QHBoxLayout;
    pictures->addWidget(pic1_, 0, Qt::AlignTop);
    pictures->addWidget(screen1_, 0, Qt::AlignTop);
    pictures->addStretch();
    auto* form = new QGridLayout;
    form->addWidget(option1_, 0, 0);
    form->addWidget(option2_, 0, 1);
    form->addWidget(chkStretch_, 0, 2);
    form->addWidget(new QLabel(tr("Darkness"), this), 1, 0);
    form->addWidget(scrl_, 1, 1, 1, 2);
    form->addWidget(new QLabel(tr("Contrast"), this), 2, 0);
    form->addWidget(scrl2_, 2, 1, 1, 2);
    form->addWidget(new QLabel(tr("TiBitmap name:"), this), 3, 0);
    form->addWidget(txtName_, 3, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {browse, convertButton, save, close}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(pictures);
    layout->addLayout(form);
    layout->addWidget(progress_);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &BitmapImportDialog::browse);
    connect(convertButton, &QPushButton::clicked, this, &BitmapImportDialog::convert);
    connect(save, &QPushButton::clicked, this, [this] { saveTiBitmap(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkStretch_, &QCheckBox::clicked, this, &BitmapImportDialog::convert);
    // Only the first button's toggled signal is watched: the two radio buttons exclude each other,
    // so every switch toggles it; checked gives model 0, unchecked model 1.
    connect(option1_, &QRadioButton::toggled, this, [this](bool on) { chooseModel(on ? 0 : 1); });
    // The conversion takes well under a frame, so the preview follows the slider as it moves.
    connect(scrl_, &QSlider::valueChanged, this, &BitmapImportDialog::convert);
    connect(scrl2_, &QSlider::valueChanged, this, &BitmapImportDialog::convert);
    // Save is enabled only while the name box holds text; it starts disabled just below, and
    // loadPicture's setText enables it through this signal.
    connect(txtName_, &QLineEdit::textChanged, this,
            [save](const QString& t) { save->setEnabled(!t.isEmpty()); });
    save->setEnabled(false);

    // While the dialog lives, the tool box's tool is set to None and the previous tool kept in
    // savedTool_; the destructor puts it back. Nothing happens when no tool box exists yet.
    if (ToolBox* box = ToolBox::existing(main_)) {
        savedTool_ = box->state().CurrentTool;
        box->state().CurrentTool = graphics::Tool::None;
    }
    main_.status(1, tr("Bitmap Import"));
    main_.status(2, QString());
    // The first conversion runs on an empty picture_, so the preview starts from whatever
    // ConvertPicture makes of no pixels.
    convert();
}

BitmapImportDialog::~BitmapImportDialog() {
    if (ToolBox* box = ToolBox::existing(main_)) box->state().CurrentTool = savedTool_;
}

// The dialog lives on the stack, so when exec() returns the destructor runs at once and the saved
// tool is restored.
void BitmapImportDialog::run(MainWindow& main) {
    BitmapImportDialog dialog(main);
    dialog.exec();
}

// Reads the controls afresh on each call, so convert and saveTiBitmap always use what is on
// screen.
graphics::ImportSettings BitmapImportDialog::settings() const {
    graphics::ImportSettings s;
    s.model = option1_->isChecked() ? graphics::ImportTi89 : graphics::ImportTi92;
    s.darkness = scrl_->value();
    s.contrast = scrl2_->value();
    s.stretch = chkStretch_->isChecked();
    return s;
}

void BitmapImportDialog::browse() {
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open..."), QString(), tr("Images (*.bmp *.jpg *.jpeg *.png *.gif)"));
    if (!path.isEmpty()) loadPicture(path);
}

// On failure source_, picture_, the preview and the name box keep their previous contents; only
// the status text changes.
bool BitmapImportDialog::loadPicture(const QString& path) {
    QImage image(path);
    if (image.isNull()) {
        main_.status(2, tr("Unable to read the picture ") + QFileInfo(path).fileName());
        return false;
    }
    source_ = image;
    picture_ = RgbOf(image);
    // The box shows the picture at its natural size, cut at the box's edges.
    QPixmap shown(kPictureBox);
    shown.fill(Qt::white);
    QPainter(&shown).drawImage(0, 0, image);
    pic1_->setPixmap(shown);
    // completeBaseName drops only the last extension, so "sky.night.png" proposes the name
    // "sky.night".
    txtName_->setText(QFileInfo(path).completeBaseName());
    convert();
    return true;
}

void BitmapImportDialog::chooseModel(int model) {
    screen1_->setCalcSize(model);
    convert();
}

void BitmapImportDialog::convert() {
    const graphics::ImportSettings s = settings();
    // The bar's range is the chosen model's import width, and the callback reports progress
    // against it; resetting to 0 afterwards means the bar moves only during a conversion.
    progress_->setRange(0, graphics::ImportWidth(s.model));
    result_ =
        graphics::ConvertPicture(picture_, s, [this](int done, int) { progress_->setValue(done); });
    screen1_->PutBitmap(result_, 1, 1);
    progress_->setValue(0);
}

// Returns 0 without touching the project when the name is empty or AddImportedBitmap returns 0;
// only on success are the explorer and the tile lists refreshed so other editors see the new
// bitmap.
int BitmapImportDialog::saveTiBitmap() {
    const std::string name = FromQ(txtName_->text());
    if (name.empty()) return 0;
    // The model is read at save time; it matches the shown result because switching the model
    // converts again through chooseModel.
    const int n = graphics::AddImportedBitmap(main_.project(), main_.userInterface(), name, result_,
                                              settings().model);
    if (n == 0) return 0;
    main_.explorer()->Update();
    main_.refreshTileLists();
    return n;
}

}  // namespace qor::studio
