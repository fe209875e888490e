// The screen design window (frmScrDesign, caption "Screen Design Editor") and its preview screen
// (the slave screen window, caption "Screen Design"): what the display statements of the
// procedure around a module editor's caret would draw.
#pragma once

#include <QPointer>

#include <array>
#include <string>

#include "core/wizards/ScreenDesign.h"
#include "studio/workspace/ChildWindow.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QRadioButton;

namespace qor::studio {

class MainWindow;
class Screen;
class ScreenDesignWindow;

// The preview: a Screen the user cannot draw on, the model choice and "Large View".
class ScreenDesignPreview : public ChildWindow {
    Q_OBJECT
public:
    ScreenDesignPreview(MainWindow* main, ScreenDesignWindow* design);
    Screen* screen() const { return screen_; }
    bool ti89() const;
    // Ayarla: applies the model and the view size, then redraws the design window's statements.
    void Ayarla();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    Screen* screen_;
    QRadioButton* ti89_;
    QRadioButton* ti92_;
    QCheckBox* largeView_;
    QPointer<ScreenDesignWindow> design_;
};

class ScreenDesignWindow : public ChildWindow {
    Q_OBJECT
public:
    explicit ScreenDesignWindow(MainWindow* main);
    ~ScreenDesignWindow() override;

    ScreenDesignPreview* preview() const { return preview_; }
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

private:
    void drawOnly();
    void showLabels(const wizards::DesignItem& item);

    QListWidget* list1_;
    std::array<QLabel*, 6> siraLabel_{};
    std::array<QLabel*, 6> label2_{};
    QLabel* lblItem_;
    QPointer<ScreenDesignPreview> preview_;
};

// Tools > Screen Preview (F3): opens the design window for the active module editor, or runs
// SetInfo again on the one already open.
void RegisterScreenDesign(MainWindow& main, QMenu& tools);

}  // namespace qor::studio
