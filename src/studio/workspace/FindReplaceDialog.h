// Find and replace for the code editor, modeless, one per module window.
#pragma once

#include <QDialog>

class QsciScintilla;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QLabel;

namespace qor::studio {

class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    FindReplaceDialog(QsciScintilla* editor, QWidget* parent);
    // Shows the dialog as Find (replace=false) or Replace, with the selection as the search text.
    void showMode(bool replace);

    QLineEdit* findText() const { return findText_; }
    QLineEdit* replaceText() const { return replaceText_; }
    bool findNext();
    void replaceOne();
    int replaceAll();

private:
    QsciScintilla* editor_;
    QLineEdit* findText_;
    QLineEdit* replaceText_;
    QLabel* replaceLabel_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QPushButton* replaceButton_;
    QPushButton* replaceAllButton_;
    QLabel* result_;
};

}  // namespace qor::studio
