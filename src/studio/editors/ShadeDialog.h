// The shade dialog (form frmOmbre, caption "Shade"): one neighbourhood rule applied to a tile,
// shown before and after; presets "Ombre" (drop shadow) and "Contour" (outline).
#pragma once

#include <QDialog>

#include <array>

#include "core/graphics/ShadeFilter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace qor::studio {

class TileControl;

class ShadeDialog : public QDialog {
    Q_OBJECT
public:
    explicit ShadeDialog(const TileData& source, QWidget* parent = nullptr);

    // The source with the rule applied (what "Apply" gives to the editor).
    const TileData& result() const { return result_; }
    const graphics::ShadeRule& rule() const { return rule_; }

    // Chooses a preset as the list does.
    void choosePreset(const QString& name);
    QComboBox* presets() const { return combo_; }
    QCheckBox* neighbour(int direction) const {
        return neighbours_[static_cast<size_t>(direction)];
    }
    // Colour boxes 0 to 4: A, N, B1, B2, B3.
    QLabel* colorBox(int i) const { return colors_[static_cast<size_t>(i)]; }
    TileControl* before() const { return before_; }
    TileControl* after() const { return after_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* makeRule();
    QWidget* makePreviews();
    void userChange();
    void paintColorBoxes();
    void recompute();
    int16_t& colorOf(int box);

    TileData source_;
    TileData result_;
    graphics::ShadeRule rule_;
    bool loading_ = false;
    QComboBox* combo_;
    std::array<QCheckBox*, 8> neighbours_{};
    std::array<QLabel*, 5> colors_{};
    TileControl* before_;
    TileControl* after_;
};

}  // namespace qor::studio
