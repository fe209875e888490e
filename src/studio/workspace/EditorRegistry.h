// Editors of project entries (tile, sprite, map, TI bitmap, ...) add themselves here, so the main
// window opens them and adds their commands without knowing their classes.
#pragma once

#include <functional>

#include "core/project/Project.h"

namespace qor::studio {

class ChildWindow;
class MainWindow;

// Makes, shows and returns the editor of an entry (addChild done), or null when it cannot.
using EditorOpener = std::function<ChildWindow*(MainWindow& main, int fileNumber)>;

// A second registration of a kind replaces the first.
void RegisterEditor(FileKind kind, EditorOpener open);
const EditorOpener* FindEditor(FileKind kind);

// Called once by the main window after its own menus exist: every editor registers its opener
// and adds its menu commands here (see EditorRegistry.cpp). Each editor has one line there.
void RegisterEditors(MainWindow& main);

}  // namespace qor::studio
