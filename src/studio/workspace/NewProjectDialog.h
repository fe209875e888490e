// The New project dialog: name, folder below the projects folder, calculators.
#pragma once

#include <QDialog>

#include "core/project/ProjectEdits.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace qor::studio {

class NewProjectDialog : public QDialog {
    Q_OBJECT
public:
    NewProjectDialog(const QString& projectsFolder, QWidget* parent = nullptr);
    NewProjectRequest request() const;

    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* folderEdit() const { return folder_; }

private:
    QLineEdit* name_;
    QLineEdit* folder_;
    QLabel* where_;
    QCheckBox* for89_;
    QCheckBox* for92_;
    bool folderEdited_ = false;
};

}  // namespace qor::studio
