// Module editor window: keeps its entry's Text current and shows the signature tip line.
#include "studio/workspace/ModuleEditor.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>

#include "core/editing/TipTable.h"
#include "core/project/FileIO.h"
#include "core/project/Project.h"
#include "core/project/ProjectIO.h"
#include "studio/app/QtUserInterface.h"
#include "studio/workspace/FindReplaceDialog.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/QorLexer.h"

namespace qor::studio {

// Builds the editor, its tip line and their signal links, sizes the window, then loads an empty
// text through Yukle so the tip table is built before any file number is set.
ModuleEditor::ModuleEditor(MainWindow* main) : ChildWindow(main) {
    rtb_ = new QsciScintilla(this);
    rtb_->setObjectName(QStringLiteral("rtb"));
    // Text is handled as bytes, not UTF-8, and new lines are written as CR LF, matching the text
    // Yukle receives.
    rtb_->setUtf8(false);
    rtb_->setEolMode(QsciScintilla::EolWindows);
    lexer_ = new QorLexer(rtb_);
    rtb_->setLexer(lexer_);
    // The line-number margin is wide enough for the text "00000", i.e. five digits.
    rtb_->setMarginWidth(0, QStringLiteral("00000"));
    rtb_->setMarginLineNumbers(0, true);
    setUpMarks();
    rtb_->setEdgeMode(QsciScintilla::EdgeLine);
    rtb_->setTabWidth(4);
    rtb_->setAutoIndent(main->options().AutoIndent);
    // Done here and again on each activation, so shortcuts the main window gains later are freed
    // as well.
    releaseMenuKeys();
    // Activating the window puts the caret in the text.
    setFocusProxy(rtb_);
    // The component's own menu is turned off; eventFilter shows the main window's edit menu
    // instead.
    rtb_->setContextMenuPolicy(Qt::NoContextMenu);
    rtb_->installEventFilter(this);
    // Both widgets are filtered because Ctrl+Space and context-menu events can reach either the
    // editor or its viewport.
    rtb_->viewport()->installEventFilter(this);

    aide_ = new QLineEdit(this);
    aide_->setObjectName(QStringLiteral("AideText"));
    aide_->setReadOnly(true);
    // NoFocus keeps the caret in the editor while the tip line is shown.
    aide_->setFocusPolicy(Qt::NoFocus);
    aide_->setStyleSheet(QStringLiteral("QLineEdit { background: #ffffe1; color: #804000; }"));
    // Stays hidden until showTip finds a signature for the caret.
    aide_->hide();

    connect(rtb_, &QsciScintilla::textChanged, this, &ModuleEditor::onTextChanged);
    connect(rtb_, &QsciScintilla::cursorPositionChanged, this, &ModuleEditor::onCursorMoved);
    // A selection change goes straight to showTip, which hides the tip while text is selected.
    connect(rtb_, &QsciScintilla::selectionChanged, this, &ModuleEditor::showTip);
    // A typed character has moved the caret by now; other changes are looked at once they settle.
    connect(rtb_, &QsciScintilla::SCN_CHARADDED, this, [this](int ch) {
        int line = 0, col = 0;
        rtb_->getCursorPosition(&line, &col);
        // After Enter the caret is already on the new line, so line - 1 is the finished line;
        // lastLine_ takes the new line so onCursorMoved does not rebuild the table for it again.
        if ((ch == '\n' || ch == '\r') && line > 0) {
            rebuildTips(rtb_->text(line - 1), false);
            lastLine_ = line;
        }
        showTip();
    });
    // Scrolling hides the tip; typing may report a scroll without moving the view.
    connect(rtb_, &QsciScintilla::SCN_UPDATEUI, this, [this](int) {
        const int first = rtb_->firstVisibleLine();
        const int x = static_cast<int>(rtb_->SendScintilla(QsciScintilla::SCI_GETXOFFSET));
        // Only a real change of the top line or the horizontal offset hides the tip; the stored
        // values are refreshed on every update.
        if (first != viewTop_ || x != viewLeft_) hideTip();
        viewTop_ = first;
        viewLeft_ = x;
    });

    const QSize stored = main->moduleWindowSize();
    // The default is given in twips: with TwipsPerPixel at 15 it becomes 633 by 533 pixels.
    resize(stored.isValid() ? stored : QSize(9500 / TwipsPerPixel, 8000 / TwipsPerPixel));
    Yukle(std::string());
}

ModuleEditor::~ModuleEditor() {
    // The editor outlives this part of the window while QWidget deletes its children.
    rtb_->disconnect(this);
}

void ModuleEditor::Yukle(const std::string& text) {
    // loading_ makes onTextChanged return early, so setText neither marks the entry modified nor
    // copies the text back.
    loading_ = true;
    rtb_->setText(ToQ(text));
    loading_ = false;
    lastLine_ = 0;
    // Forced: the whole text is new, so there is no single line to test.
    rebuildTips(QString(), true);
    updateUndoRedo();
    emit textLoaded();
}

std::string ModuleEditor::text() const { return FromQ(rtb_->text()); }

void ModuleEditor::Cut() { rtb_->cut(); }
void ModuleEditor::Copy() { rtb_->copy(); }
void ModuleEditor::Paste() { rtb_->paste(); }
void ModuleEditor::Undo() { rtb_->undo(); }
void ModuleEditor::Redo() { rtb_->redo(); }
void ModuleEditor::SelectAll() { rtb_->setSelection(0, 0, 1000000, 1000000); }

void ModuleEditor::Find() {
    // Created once and reused, so FindNext can repeat the last search.
    if (!find_) find_ = new FindReplaceDialog(rtb_, this);
    find_->showMode(false);
}

void ModuleEditor::FindNext() {
    // With no dialog or an empty search text there is nothing to repeat, so Find is shown instead.
    if (!find_ || find_->findText()->text().isEmpty()) return Find();
    find_->findNext();
}

void ModuleEditor::Replace() {
    if (!find_) find_ = new FindReplaceDialog(rtb_, this);
    find_->showMode(true);
}

void ModuleEditor::CaretKaydet() {
    // One saved position only: a second CaretKaydet overwrites the first; the vertical and
    // horizontal scroll are kept along with the caret.
    rtb_->getCursorPosition(&savedLine_, &savedCol_);
    savedFirstLine_ = rtb_->firstVisibleLine();
    savedFirstCol_ = static_cast<int>(rtb_->SendScintilla(QsciScintilla::SCI_GETXOFFSET));
}

void ModuleEditor::CaretRestore() {
    rtb_->setCursorPosition(savedLine_, savedCol_);
    rtb_->setFirstVisibleLine(savedFirstLine_);
    rtb_->SendScintilla(QsciScintilla::SCI_SETXOFFSET, static_cast<unsigned long>(savedFirstCol_));
}

void ModuleEditor::Dogrula() {
    Project& p = mainWindow()->project();
    // Number 0 (the default) or anything outside 1..MaxFiles means the editor has no project
    // entry, and its text stays in the widget only.
    if (fileNumber_ < 1 || fileNumber_ > MaxFiles) return;
    ProjectFile& f = p.File(fileNumber_);
    if (f.IsFree()) return;
    const std::string t = text();
    // Unchanged text leaves the Modified flag and the mark as they are.
    if (f.Text != t) {
        f.Text = t;
        f.Modified = true;
        updateModifiedMark();
    }
}

void ModuleEditor::discardChanges() {
    Project& p = mainWindow()->project();
    if (fileNumber_ < 1 || fileNumber_ > MaxFiles || p.File(fileNumber_).IsFree()) return;
    ProjectFile& f = p.File(fileNumber_);
    // Only a module with a file on disk can go back; if the read fails, the text and flags are
    // left alone.
    if (!f.Saved || f.FullPath.empty()) return;
    auto bytes = ReadWholeFile(f.FullPath);
    if (!bytes) return;
    f.Text = ReadModule(*bytes);
    f.Modified = false;
    // Yukle reloads the editor without marking the entry modified again.
    Yukle(f.Text);
    updateModifiedMark();
}

void ModuleEditor::IncludePreviews() { mainWindow()->tips().IncludePreviews(); }

int ModuleEditor::caretLine() const {
    int line = 0, col = 0;
    rtb_->getCursorPosition(&line, &col);
    return line;
}

int ModuleEditor::caretColumn() const {
    int line = 0, col = 0;
    rtb_->getCursorPosition(&line, &col);
    return col;
}

bool ModuleEditor::goToLine(int line) {
    // Lines are 1-based here and 0-based in the editor.
    if (line < 1 || line > rtb_->lines()) return false;
    rtb_->setCursorPosition(line - 1, 0);
    rtb_->ensureLineVisible(line - 1);
    QString text = rtb_->text(line - 1);
    while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
    rtb_->setSelection(line - 1, 0, line - 1, static_cast<int>(text.size()));
    rtb_->setFocus();
    return true;
}

void ModuleEditor::onTextChanged() {
    if (loading_) return;
    Project& p = mainWindow()->project();
    if (fileNumber_ >= 1 && fileNumber_ <= MaxFiles && !p.File(fileNumber_).IsFree()) {
        ProjectFile& f = p.File(fileNumber_);
        // The mark is refreshed only on the first change after a clean state, not on every
        // keystroke.
        const bool wasModified = f.Modified;
        f.Text = text();
        f.Modified = true;
        if (!wasModified) updateModifiedMark();
    }
    updateUndoRedo();
    // Deferred through the event queue, so showTip reads the caret after the edit has placed it.
    QTimer::singleShot(0, this, &ModuleEditor::showTip);
}

void ModuleEditor::onCursorMoved(int line, int /*col*/) {
    // Leaving a line (Enter included) is when a finished header line gets into the tip table.
    if (lastLine_ >= 0 && line != lastLine_ && lastLine_ < rtb_->lines())
        rebuildTips(rtb_->text(lastLine_), false);
    lastLine_ = line;
    showTip();
}

void ModuleEditor::updateUndoRedo() {
    // Only the active child drives the main window's Undo and Redo actions.
    if (mainWindow()->activeChild() == this)
        mainWindow()->setUndoRedoEnabled(rtb_->isUndoAvailable(), rtb_->isRedoAvailable());
}

void ModuleEditor::rebuildTips(const QString& line, bool force) {
    // With text selected the tip is hidden and the table is not rebuilt.
    if (rtb_->hasSelectedText()) {
        hideTip();
        return;
    }
    // LineMayDeclare keeps an ordinary line from triggering a full rebuild each time the caret
    // leaves it.
    if (!force && !editing::LineMayDeclare(FromQ(line))) return;
    editing::TipTable& tips = mainWindow()->tips();
    // The shared table is rebuilt from scratch: previews first, then every project entry.
    tips.Clear();
    tips.IncludePreviews();
    tips.CollectFromProject(mainWindow()->project());
    // This editor's text may be ahead of its entry while it loads.
    if (fileNumber_ == 0) tips.CollectFromText(text());
}

void ModuleEditor::hideTip() {
    aide_->clear();
    aide_->hide();
}

void ModuleEditor::showTip() {
    int line = 0, col = 0;
    rtb_->getCursorPosition(&line, &col);
    // Column 0 has nothing before the caret, so there is no tip.
    if (rtb_->hasSelectedText() || line < 0 || col == 0) {
        hideTip();
        return;
    }
    const std::string sig =
        editing::TipForCaret(mainWindow()->tips(), FromQ(rtb_->text(line)), col);
    if (sig.empty()) {
        hideTip();
        return;
    }
    aide_->setText(ToQ(sig));
    // Each visible line counts as 250 twips below a 500-twip top: with the caret on the third
    // visible line and TwipsPerPixel at 15, top is (2 * 250 + 500) / 15 = 66 pixels.
    const int top = ((line - rtb_->firstVisibleLine()) * 250 + 500) / TwipsPerPixel;
    const int left = 400 / TwipsPerPixel;
    // The tip spans the editor's width less its left offset and 20 pixels, but never less than 100
    // pixels.
    aide_->setGeometry(left, top, std::max(100, width() - left - 20), aide_->sizeHint().height());
    aide_->show();
    aide_->raise();
}

// The editor component binds keys of its own (Ctrl+T swaps lines, Ctrl+L cuts one) and claims
// them before the menus see them: every key a main-window command shows goes to that command.
void ModuleEditor::releaseMenuKeys() {
    const QList<QsciCommand*>& commands = rtb_->standardCommands()->commands();
    for (const QAction* a : mainWindow()->findChildren<QAction*>())
        for (const QKeySequence& keys : a->shortcuts()) {
            if (keys.isEmpty()) continue;
            // Only the first key of each sequence is compared, so for a two-stroke shortcut only
            // its first stroke is freed.
            const int key = keys[0].toCombined();
            for (QsciCommand* c : commands) {
                // The primary and the alternate key are checked separately; a cleared key stays
                // cleared, so repeated calls only free more keys.
                if (c->key() == key) c->setKey(0);
                if (c->alternateKey() == key) c->setAlternateKey(0);
            }
        }
}

void ModuleEditor::activated() {
    releaseMenuKeys();
    mainWindow()->setModuleEditActions(true);
    updateUndoRedo();
    // Status pane 1 names the module being edited; pane 2 is cleared.
    mainWindow()->status(1, QStringLiteral("Editing ") + caption());
    mainWindow()->status(2, QString());
}

void ModuleEditor::deactivated() {
    hideTip();
    mainWindow()->setModuleEditActions(false);
}

void ModuleEditor::resizeEvent(QResizeEvent* e) {
    ChildWindow::resizeEvent(e);
    // The editor fills the whole window; the tip line floats above it.
    rtb_->setGeometry(rect());
    // The edge column is the width less 400 twips, counted in 'M' widths, but at least 10; max(1,
    // ...) avoids a division by zero, e.g. 615 pixels at 15 twips per pixel with an 8-pixel M
    // gives (615 - 26) / 8 = 73.
    rtb_->setEdgeColumn(std::max(10, (width() - 400 / TwipsPerPixel) /
                                         std::max(1, rtb_->fontMetrics().horizontalAdvance('M'))));
}

void ModuleEditor::closeEvent(QCloseEvent* e) {
    // The entry gets the final text before the window goes away.
    Dogrula();
    mainWindow()->setUndoRedoEnabled(false, false);
    mainWindow()->setScreenPreviewEnabled(false);
    Project& p = mainWindow()->project();
    if (fileNumber_ >= 1 && fileNumber_ <= MaxFiles) p.File(fileNumber_).IsOpen = false;
    const QWidget* outer = frame() ? static_cast<const QWidget*>(frame()) : this;
    // The outer frame's size is remembered only when both sides exceed 400 twips, so a minimised
    // or tiny window does not become the size for new ones.
    if (outer->width() * TwipsPerPixel > 400 && outer->height() * TwipsPerPixel > 400)
        mainWindow()->setModuleWindowSize(outer->size());
    e->accept();
}

bool ModuleEditor::showCompletions() {
    int line = 0, col = 0;
    rtb_->getCursorPosition(&line, &col);
    const QString before = rtb_->text(line).left(col);
    int start = static_cast<int>(before.size());
    while (start > 0 && (before[start - 1].isLetterOrNumber() || before[start - 1] == '_')) --start;
    // Forced, so the list includes declarations made since the last rebuild.
    rebuildTips(QString(), true);
    const std::vector<std::string> words = editing::Completions(
        mainWindow()->tips(), mainWindow()->project(), FromQ(before.mid(start)));
    if (words.empty()) return false;
    std::string list;
    // Scintilla's list takes the words separated by spaces.
    for (const std::string& w : words) list += (list.empty() ? "" : " ") + w;
    rtb_->SendScintilla(QsciScintilla::SCI_AUTOCSETIGNORECASE, 1UL);
    // The prefix length tells Scintilla how many typed characters a chosen word replaces.
    rtb_->SendScintilla(QsciScintilla::SCI_AUTOCSHOW,
                        static_cast<unsigned long>(before.size() - start), list.c_str());
    return true;
}

bool ModuleEditor::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier)) {
            showCompletions();
            // The key is consumed even when showCompletions finds nothing, so the editor never
            // inserts it.
            return true;
        }
    }
    if (e->type() == QEvent::ContextMenu) {
        // The main window's edit menu opens where the click or key asked for it, and the event
        // goes no further.
        mainWindow()->editMenu()->exec(static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
    }
    return ChildWindow::eventFilter(o, e);
}

}  // namespace qor::studio
