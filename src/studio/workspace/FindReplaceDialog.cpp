// Find and replace over QScintilla's own search.
#include "studio/workspace/FindReplaceDialog.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qor::studio {

// The replace controls always exist; showMode hides them for Find. Find Next is the default
// button, so Return searches.
FindReplaceDialog::FindReplaceDialog(QsciScintilla* editor, QWidget* parent)
    : QDialog(parent), editor_(editor) {
    auto* grid = new QGridLayout(this);
    findText_ = new QLineEdit(this);
    replaceText_ = new QLineEdit(this);
    replaceLabel_ = new QLabel(tr("Replace with:"), this);
    matchCase_ = new QCheckBox(tr("Match case"), this);
    wholeWord_ = new QCheckBox(tr("Whole word"), this);
    auto* next = new QPushButton(tr("Find Next"), this);
    replaceButton_ = new QPushButton(tr("Replace"), this);
    replaceAllButton_ = new QPushButton(tr("Replace All"), this);
    auto* close = new QPushButton(tr("Close"), this);
    result_ = new QLabel(this);
    grid->addWidget(new QLabel(tr("Find what:"), this), 0, 0);
    grid->addWidget(findText_, 0, 1);
    grid->addWidget(next, 0, 2);
    grid->addWidget(replaceLabel_, 1, 0);
    grid->addWidget(replaceText_, 1, 1);
    grid->addWidget(replaceButton_, 1, 2);
    grid->addWidget(matchCase_, 2, 0);
    grid->addWidget(wholeWord_, 2, 1);
    grid->addWidget(replaceAllButton_, 2, 2);
    grid->addWidget(result_, 3, 0, 1, 2);
    grid->addWidget(close, 3, 2);
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(replaceButton_, &QPushButton::clicked, this, &FindReplaceDialog::replaceOne);
    connect(replaceAllButton_, &QPushButton::clicked, this,
            [this] { result_->setText(tr("%1 replaced").arg(replaceAll())); });
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

void FindReplaceDialog::showMode(bool replace) {
    setWindowTitle(replace ? tr("Replace") : tr("Find"));
    replaceLabel_->setVisible(replace);
    replaceText_->setVisible(replace);
    replaceButton_->setVisible(replace);
    replaceAllButton_->setVisible(replace);
    // A selection within one line becomes the search text; a selection over several lines leaves
    // the field as it was.
    if (editor_->hasSelectedText() && !editor_->selectedText().contains('\n'))
        findText_->setText(editor_->selectedText());
    result_->clear();
    show();
    raise();
    findText_->setFocus();
    findText_->selectAll();
}

bool FindReplaceDialog::findNext() {
    if (findText_->text().isEmpty()) return false;
    // No regular expression, case and whole word from the boxes, wrapping at the end; each call
    // searches on from the current position, so repeated clicks walk through the matches.
    const bool found = editor_->findFirst(findText_->text(), false, matchCase_->isChecked(),
                                          wholeWord_->isChecked(), true);
    result_->setText(found ? QString() : tr("Not found"));
    return found;
}

void FindReplaceDialog::replaceOne() {
    const Qt::CaseSensitivity cs =
        matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The selection is replaced only when it is a match, as the previous Find Next leaves it; a
    // first click only finds.
    if (editor_->hasSelectedText() && editor_->selectedText().compare(findText_->text(), cs) == 0)
        editor_->replaceSelectedText(replaceText_->text());
    findNext();
}

int FindReplaceDialog::replaceAll() {
    if (findText_->text().isEmpty()) return 0;
    int count = 0;
    editor_->beginUndoAction();
    // Searching from the start without wrapping replaces each match once and stops at the end of
    // the text; the undo action pair lets one Undo take back every replacement.
    editor_->setCursorPosition(0, 0);
    bool found = editor_->findFirst(findText_->text(), false, matchCase_->isChecked(),
                                    wholeWord_->isChecked(), false, true, 0, 0);
    while (found) {
        editor_->replace(replaceText_->text());
        ++count;
        // findNext repeats the last search, continuing after the text just replaced.
        found = editor_->findNext();
    }
    editor_->endUndoAction();
    return count;
}

}  // namespace qor::studio
