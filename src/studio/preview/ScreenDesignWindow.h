// The screen design window (frmScrDesign, caption "Screen Design Editor"): what the display
// statements of the procedure around a module editor's caret would draw, shown on its slave
// screen window (caption "Screen Design").
#pragma once

#include <QPointer>

#include <array>
#include <string>

#include "core/wizards/ScreenDesign.h"
#include "studio/workspace/ChildWindow.h"

class QLabel;
class QListWidget;
class QMenu;

namespace qor::studio {

class MainWindow;
class TiBitmapEditor;

class ScreenDesignWindow : public ChildWindow {
    Q_OBJECT
public:
    explicit ScreenDesignWindow(MainWindow* main);
    ~ScreenDesignWindow() override;

    // The slave screen window (a TI-bitmap window that holds no bitmap).
    TiBitmapEditor* preview() const;
    QListWidget* list() const { return list1_; }
    // Fills the list with the display statements of the routine around caretLine (0-based) of the
    // module, then draws them all.
    void SetInfo(int fileNumber, int caretLine);
    void DrawALL();
    // Shows the statement's arguments in the labels and draws it over what the preview shows.
    void DrawItem(const std::string& statement);
    void EkranaFocus();

    // The label pairs, for tests: argument name and value.
    QLabel* nameLabel(int i) const { return siraLabel_[static_cast<size_t>(i)]; }
    QLabel* valueLabel(int i) const { return label2_[static_cast<size_t>(i)]; }
    QLabel* itemLabel() const { return lblItem_; }

    void activated() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void drawOnly();
    void drawRow(int row);
    void showLabels(const wizards::DesignItem& item);

    QListWidget* list1_;
    std::array<QLabel*, 6> siraLabel_{};
    std::array<QLabel*, 6> label2_{};
    QLabel* lblItem_;
    bool ti89() const;

    QPointer<TiBitmapEditor> preview_;
    int font_ = wizards::DefaultDesignFont;  // the font the next Locate draws in
};

// Tools > Screen Preview (F3): opens the design window for the active module editor, or runs
// SetInfo again on the one already open.
void RegisterScreenDesign(MainWindow& main, QMenu& tools);

}  // namespace qor::studio
