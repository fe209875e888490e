// The screen design window and its preview screen.
#include "studio/preview/ScreenDesignWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "studio/app/QtUserInterface.h"
#include "studio/preview/Screen.h"
#include "studio/preview/TiBitmapEditor.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ModuleEditor.h"

namespace qor::studio {

// ---- Design window ----

ScreenDesignWindow::ScreenDesignWindow(MainWindow* main) : ChildWindow(main) {
    setObjectName(QStringLiteral("frmScrDesign"));
    list1_ = new QListWidget;
    list1_->setObjectName(QStringLiteral("List1"));
    lblItem_ = new QLabel;
    lblItem_->setObjectName(QStringLiteral("lbl_item"));
    auto* labels = new QGridLayout;
    // Six name/value label pairs, one grid row each, start hidden; showLabels later shows only as
    // many pairs as the planned statement has labels.
    for (int i = 0; i < 6; ++i) {
        siraLabel_[static_cast<size_t>(i)] = new QLabel;
        label2_[static_cast<size_t>(i)] = new QLabel;
        siraLabel_[static_cast<size_t>(i)]->setObjectName(QStringLiteral("SiraLabel%1").arg(i));
        label2_[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Label2_%1").arg(i));
        labels->addWidget(siraLabel_[static_cast<size_t>(i)], i, 0);
        labels->addWidget(label2_[static_cast<size_t>(i)], i, 1);
        siraLabel_[static_cast<size_t>(i)]->hide();
        label2_[static_cast<size_t>(i)]->hide();
    }
    auto* drawAll = new QPushButton(tr("Draw All"));
    drawAll->setObjectName(QStringLiteral("cmdDrawAll"));
    auto* only = new QPushButton(tr("Only"));
    only->setObjectName(QStringLiteral("cmdOnly"));
    auto* close = new QPushButton(tr("Close"));
    close->setObjectName(QStringLiteral("cmdClose"));
    auto* buttons = new QHBoxLayout;
    for (auto* b : {drawAll, only, close}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list1_);
    layout->addWidget(lblItem_);
    layout->addLayout(labels);
    layout->addLayout(buttons);
    connect(drawAll, &QPushButton::clicked, this, &ScreenDesignWindow::DrawALL);
    connect(only, &QPushButton::clicked, this, &ScreenDesignWindow::drawOnly);
    // The button closes the MDI frame that holds this window; when there is no frame it does
    // nothing.
    connect(close, &QPushButton::clicked, this, [this] {
        if (frame()) frame()->close();
    });
    // Clicking a row draws that statement alone, without clearing, over what the preview already
    // shows, in the font the rows above it leave.
    connect(list1_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { drawRow(list1_->row(item)); });
    resize(314, 333);  // 4710 x 5000 twips

    // File number 0 makes a slave preview that holds no bitmap; it is added to the main window
    // before Ayarla, so its frame exists to be sized.
    preview_ = new TiBitmapEditor(main, 0);
    main->addChild(preview_, QStringLiteral("Screen Design"));
    preview_->screen()->setAllowUserDraw(false);
    preview_->Ayarla();  // now that it has its frame, which takes the screen's size
    // Placed at 1000 x 500 twips, using the 15 twips per pixel of the resize above: 1000 / 15 = 66
    // and 500 / 15 = 33 pixels.
    if (QMdiSubWindow* f = preview_->frame()) f->move(1000 / 15, 500 / 15);
    // A slave screen redraws the statements when its model or view changes (after its own
    // Ayarla, which it connected first), and closing it closes this window.
    for (QAbstractButton* option : {static_cast<QAbstractButton*>(preview_->option89()),
                                    static_cast<QAbstractButton*>(preview_->option92()),
                                    static_cast<QAbstractButton*>(preview_->largeView())})
        connect(option, &QAbstractButton::toggled, this, [this] { DrawALL(); });
    // Watching the slave's frame lets eventFilter close this window when the slave is closed.
    if (QMdiSubWindow* f = preview_->frame()) f->installEventFilter(this);
}

// Only a Close event on the slave's current frame acts here; every event still goes on to the base
// filter afterwards.
bool ScreenDesignWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Close && preview_ && watched == preview_->frame() && frame())
        frame()->close();
    return ChildWindow::eventFilter(watched, e);
}

TiBitmapEditor* ScreenDesignWindow::preview() const { return preview_; }

// True when the TI89 option is checked, and also when the slave is gone (preview_ is a QPointer,
// null once the slave is deleted), so planning still gets a model.
bool ScreenDesignWindow::ti89() const { return !preview_ || preview_->option89()->isChecked(); }

ScreenDesignWindow::~ScreenDesignWindow() = default;

// The open editor's text replaces the stored file text, so statements not yet saved are previewed
// too.
void ScreenDesignWindow::SetInfo(int fileNumber, int caretLine) {
    MainWindow* main = mainWindow();
    std::string text = main->project().File(fileNumber).Text;
    if (ModuleEditor* editor = main->moduleEditorFor(fileNumber)) text = editor->text();
    list1_->clear();
    for (const std::string& statement : wizards::DisplayStatements(text, caretLine))
        list1_->addItem(ToQ(statement));
    DrawALL();
}

// Each full redraw starts from a clear screen and the default font, so the font left by an earlier
// draw does not carry over.
void ScreenDesignWindow::DrawALL() {
    if (!preview_) return;
    preview_->screen()->Clear();
    font_ = wizards::DefaultDesignFont;
    for (int i = 0; i < list1_->count(); ++i) DrawItem(FromQ(list1_->item(i)->text()));
}

// The Only button: just the current row on a cleared screen; with no current row nothing changes.
void ScreenDesignWindow::drawOnly() {
    if (!preview_ || !list1_->currentItem()) return;
    preview_->screen()->Clear();
    drawRow(list1_->currentRow());
}

// One statement drawn in the font the Font lines above it chose.
void ScreenDesignWindow::drawRow(int row) {
    // Rows out of range, including -1, do nothing. The rows above are planned but not drawn, only
    // to carry the font forward: for row 2, FontAfter runs on row 0 and then on row 1, starting
    // from DefaultDesignFont.
    if (!preview_ || row < 0 || row >= list1_->count()) return;
    font_ = wizards::DefaultDesignFont;
    for (int i = 0; i < row; ++i)
        font_ = wizards::FontAfter(wizards::PlanDesignItem(mainWindow()->project(),
                                                           FromQ(list1_->item(i)->text()), ti89()),
                                   font_);
    DrawItem(FromQ(list1_->item(row)->text()));
}

// Pair i is shown only when i is below the item's label count, so a seventh label or any later one
// is not shown; a warning turns the value red.
void ScreenDesignWindow::showLabels(const wizards::DesignItem& item) {
    for (size_t i = 0; i < siraLabel_.size(); ++i) {
        const bool used = i < item.labels.size();
        siraLabel_[i]->setVisible(used);
        label2_[i]->setVisible(used);
        if (!used) continue;
        siraLabel_[i]->setText(ToQ(item.labels[i].name));
        // The block that stands for a variable's text shows as one in the label too.
        label2_[i]->setText(
            ToQ(item.labels[i].value).replace(QChar(wizards::UnknownTextGlyph), QChar(0x25A0)));
        label2_[i]->setStyleSheet(item.labels[i].warning ? QStringLiteral("color: red")
                                                         : QStringLiteral("color: black"));
    }
    lblItem_->setText(ToQ(item.statement));
}

// Plans the statement for the model chosen on the slave, fills the labels, then draws into the
// screen's picture. Nothing is cleared here, so each call draws over what is already shown.
void ScreenDesignWindow::DrawItem(const std::string& statement) {
    if (!preview_) return;
    const Project& project = mainWindow()->project();
    const wizards::DesignItem item = wizards::PlanDesignItem(project, statement, ti89());
    showLabels(item);
    Screen* screen = preview_->screen();
    wizards::DrawDesignItem(screen->picture(), project, item, font_);
    screen->previewChanged();
}

// Brings the slave screen forward, so after Screen Preview it is the preview, not the statement
// list, that is active.
void ScreenDesignWindow::EkranaFocus() {
    if (preview_) mainWindow()->activateChild(preview_);
}

void ScreenDesignWindow::activated() {
    mainWindow()->status(1, caption() + tr(" allows you to preview your program"));
}

void ScreenDesignWindow::closeEvent(QCloseEvent* e) {
    // Closing this window closes the slave with it, when the slave still has its frame.
    if (preview_ && preview_->frame()) preview_->frame()->close();
    ChildWindow::closeEvent(e);
}

// ---- Tools > Screen Preview ----

namespace {

// Only one design window is kept: an open one is reused. A new one is placed just to the right of
// its slave's frame, with the top edges level.
ScreenDesignWindow* OpenDesignWindow(MainWindow& main) {
    for (ChildWindow* w : main.childWindows())
        if (auto* d = qobject_cast<ScreenDesignWindow*>(w)) return d;
    auto* design = new ScreenDesignWindow(&main);
    main.addChild(design, QStringLiteral("Screen Design Editor"));
    if (QMdiSubWindow* f = design->frame(); f && design->preview() && design->preview()->frame()) {
        const QRect preview = design->preview()->frame()->geometry();
        f->move(preview.right() + 1, preview.top());
    }
    return design;
}

// F3 does nothing unless the active child is a module editor on a project file (file number not
// 0). The file number and caret line are taken from the editor before the design window opens.
void ScreenPreview(MainWindow& main) {
    auto* editor = qobject_cast<ModuleEditor*>(main.activeChild());
    if (!editor || editor->fileNumber() == 0) return;
    const int fileNumber = editor->fileNumber();
    const int line = editor->caretLine();
    ScreenDesignWindow* design = OpenDesignWindow(main);
    design->SetInfo(fileNumber, line);
    main.activateChild(design);
    design->EkranaFocus();
}

}  // namespace

// The action starts disabled, so F3 runs ScreenPreview only once other code enables it; the lambda
// keeps a reference to main, which owns the action.
void RegisterScreenDesign(MainWindow& main, QMenu& tools) {
    auto* a = new QAction(QObject::tr("Screen Preview"), &main);
    a->setObjectName(QStringLiteral("mnuToolsScreenPreview"));
    a->setShortcut(QKeySequence(Qt::Key_F3));
    a->setEnabled(false);
    QObject::connect(a, &QAction::triggered, &main, [&main] { ScreenPreview(main); });
    tools.addAction(a);
}

}  // namespace qor::studio
