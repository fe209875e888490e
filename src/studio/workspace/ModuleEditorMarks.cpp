// The module editor's debugging marks: breakpoints in the symbol margin, disabled ones hollow,
// the line where the program stopped with an arrow and a background.
#include <Qsci/qsciscintilla.h>

#include "studio/workspace/ModuleEditor.h"

namespace qor::studio {
namespace {

// Marker numbers also serve as bit positions in the masks below, e.g. kBreak is bit value 2.
enum Marker { kBreak = 1, kBreakOff = 2, kCurrent = 3, kCurrentLine = 4 };
// Margin 0 holds the line numbers; the markers get margin 1.
constexpr int kMarginSymbols = 1;

}  // namespace

void ModuleEditor::setUpMarks() {
    rtb_->setMarginType(kMarginSymbols, QsciScintilla::SymbolMargin);
    rtb_->setMarginWidth(kMarginSymbols, 16);
    rtb_->setMarginSensitivity(kMarginSymbols, true);
    // The mask holds bits 1, 2 and 3 (value 14); kCurrentLine's bit 4 is left out, so that marker
    // shows as a line background instead of in the margin.
    rtb_->setMarginMarkerMask(kMarginSymbols, (1 << kBreak) | (1 << kBreakOff) | (1 << kCurrent));
    rtb_->markerDefine(QsciScintilla::Circle, kBreak);
    rtb_->setMarkerBackgroundColor(QColor(0xC0, 0x20, 0x20), kBreak);
    rtb_->setMarkerForegroundColor(QColor(0x80, 0x10, 0x10), kBreak);
    rtb_->markerDefine(QsciScintilla::Circle, kBreakOff);
    rtb_->setMarkerBackgroundColor(QColor(0xF0, 0xF0, 0xF0), kBreakOff);
    rtb_->setMarkerForegroundColor(QColor(0xC0, 0x20, 0x20), kBreakOff);
    rtb_->markerDefine(QsciScintilla::RightArrow, kCurrent);
    rtb_->setMarkerBackgroundColor(QColor(0xF0, 0xC0, 0x00), kCurrent);
    rtb_->markerDefine(QsciScintilla::Background, kCurrentLine);
    rtb_->setMarkerBackgroundColor(QColor(0xFF, 0xF2, 0xA8), kCurrentLine);
    connect(rtb_, &QsciScintilla::linesChanged, this, &ModuleEditor::linesMoved);
    connect(rtb_, &QsciScintilla::marginClicked, this,
            [this](int margin, int line, Qt::KeyboardModifiers) {
                // A click on a line number toggles too; Scintilla's line is 0-based, hence + 1.
                if (margin == kMarginSymbols || margin == 0) toggleBreakpoint(line + 1);
            });
}

void ModuleEditor::toggleBreakpoint(int line) {
    if (line < 1 || line > rtb_->lines()) return;
    const unsigned mask = rtb_->markersAtLine(line - 1);
    // Either kind counts as a breakpoint, and both are removed, so clicking a hollow one clears
    // it.
    if (mask & ((1u << kBreak) | (1u << kBreakOff))) {
        rtb_->markerDelete(line - 1, kBreak);
        rtb_->markerDelete(line - 1, kBreakOff);
    } else {
        rtb_->markerAdd(line - 1, kBreak);
    }
    emit breakpointsChanged();
}

std::vector<int> ModuleEditor::breakpointLines() const {
    std::vector<int> lines;
    const unsigned mask = (1u << kBreak) | (1u << kBreakOff);
    // Each search starts past the last hit, so lines come back in ascending order and once each,
    // even when a line carries both markers.
    for (int l = rtb_->markerFindNext(0, mask); l >= 0; l = rtb_->markerFindNext(l + 1, mask))
        lines.push_back(l + 1);
    return lines;
}

void ModuleEditor::setBreakpointLines(const std::vector<int>& lines) {
    // Replaces every breakpoint; lines outside the text are skipped, and all new ones start
    // filled.
    rtb_->markerDeleteAll(kBreak);
    rtb_->markerDeleteAll(kBreakOff);
    for (const int l : lines)
        if (l >= 1 && l <= rtb_->lines()) rtb_->markerAdd(l - 1, kBreak);
}

void ModuleEditor::setDisabledBreakpoints(const std::vector<int>& lines) {
    for (const int l : breakpointLines()) {
        const bool off = std::find(lines.begin(), lines.end(), l) != lines.end();
        rtb_->markerDelete(l - 1, off ? kBreak : kBreakOff);
        if (!(rtb_->markersAtLine(l - 1) & (1u << (off ? kBreakOff : kBreak))))
            rtb_->markerAdd(l - 1, off ? kBreakOff : kBreak);
    }
}

void ModuleEditor::showCurrentLine(int line) {
    // Only one line is current at a time, and 0 or an out-of-range line just clears it.
    rtb_->markerDeleteAll(kCurrent);
    rtb_->markerDeleteAll(kCurrentLine);
    if (line < 1 || line > rtb_->lines()) return;
    rtb_->markerAdd(line - 1, kCurrent);
    rtb_->markerAdd(line - 1, kCurrentLine);
    // goToLine also selects the line and gives the editor focus.
    goToLine(line);
}

}  // namespace qor::studio
