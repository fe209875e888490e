// The project properties dialog: name, calculator file name, comment and target models.
#pragma once

#include <QDialog>

namespace qor {
class Project;
class UserInterface;
}  // namespace qor

class QLineEdit;
class QCheckBox;

namespace qor::studio {

// Form proProp.
class ProjectPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    ProjectPropertiesDialog(Project& project, UserInterface* ui, QWidget* parent = nullptr);

    QLineEdit* pn_text() const { return pn_; }
    QLineEdit* fn_text() const { return fn_; }
    QLineEdit* pc_text() const { return pc_; }
    QCheckBox* ch89() const { return ch89_; }
    QCheckBox* ch92() const { return ch92_; }
    // "OK": stores and closes, or shows why not and stays open. Returns whether it closed.
    bool ok();

private:
    Project& project_;
    UserInterface* ui_;
    QLineEdit* pn_;
    QLineEdit* fn_;
    QLineEdit* pc_;
    QCheckBox* ch89_;
    QCheckBox* ch92_;
};

}  // namespace qor::studio
