// The module editor: QOR-Basic source of one project file, with colouring and the tip line.
#pragma once

#include <vector>

#include "studio/workspace/ChildWindow.h"

class QsciScintilla;
class QLineEdit;

namespace qor::studio {

class QorLexer;
class FindReplaceDialog;

// Form frmModule.
class ModuleEditor : public ChildWindow {
    Q_OBJECT
public:
    explicit ModuleEditor(MainWindow* main);
    ~ModuleEditor() override;

    int fileNumber() const override { return fileNumber_; }
    void setFileNumber(int n) { fileNumber_ = n; }
    bool isFileEditor() const override { return true; }

    // Puts text (bytes, lines separated by CR LF) into the editor without marking the entry
    // modified, and rebuilds the tip table.
    void Yukle(const std::string& text);
    std::string text() const;

    void Cut() override;
    void Copy() override;
    void Paste() override;
    bool handles(EditCommand) const override { return true; }
    void Undo() override;
    void Redo() override;
    void SelectAll() override;
    // A saved module goes back to its file; a never-saved one keeps its text in the project.
    void discardChanges() override;
    void Find();
    // The next match of the last search (F3); opens Find when nothing was searched yet.
    void FindNext();
    void Replace();

    void CaretKaydet();
    void CaretRestore();
    // Puts the editor's text into the entry (marking it modified only when it changed).
    void Dogrula();
    void IncludePreviews();

    // Caret line and column, 0-based, as the screen design window reads them.
    int caretLine() const;
    int caretColumn() const;
    // Puts the caret at the start of line (1-based) and shows it; false when there is no such line.
    bool goToLine(int line);

    // ---- Debugging marks (ModuleEditorMarks.cpp) ----
    // Breakpoints sit in the margin beside the line numbers and move with the text; lines are
    // 1-based. A click in that margin (or Debug > Toggle Breakpoint at the caret) sets or clears
    // one.
    void toggleBreakpoint(int line);
    std::vector<int> breakpointLines() const;
    void setBreakpointLines(const std::vector<int>& lines);
    // Lines whose breakpoint cannot stop (no code there): shown hollow.
    void setDisabledBreakpoints(const std::vector<int>& lines);
    // The line the program is stopped at (0: none).
    void showCurrentLine(int line);

    QsciScintilla* rtb() const { return rtb_; }
    QLineEdit* AideText() const { return aide_; }

    void activated() override;
    void deactivated() override;

    // Rebuilds the shared tip table when line may declare something (or always when force).
    void rebuildTips(const QString& line, bool force);
    // Ctrl+Space: the keywords, built-ins and project names that start with the word before the
    // caret, in Scintilla's list; false when nothing matches.
    bool showCompletions();
    void showTip();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

signals:
    // The user set or cleared a breakpoint.
    void breakpointsChanged();
    // Lines were added or removed: marks may have moved.
    void linesMoved();
    // Yukle put a new text in.
    void textLoaded();

private:
    void setUpMarks();
    void onTextChanged();
    void onCursorMoved(int line, int col);
    void updateUndoRedo();
    void hideTip();
    void releaseMenuKeys();

    QsciScintilla* rtb_;
    QorLexer* lexer_;
    QLineEdit* aide_;
    FindReplaceDialog* find_ = nullptr;
    int fileNumber_ = 0;
    bool loading_ = false;
    int lastLine_ = -1;
    int viewTop_ = 0, viewLeft_ = 0;
    int savedLine_ = 0, savedCol_ = 0, savedFirstLine_ = 0, savedFirstCol_ = 0;
};

}  // namespace qor::studio
