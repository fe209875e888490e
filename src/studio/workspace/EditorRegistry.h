// Editors of project entries (tile, sprite, map, TI bitmap, ...) add themselves here, so the main
// window opens them and adds their commands without knowing their classes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qor::studio {

class ChildWindow;
class MainWindow;

// Makes, shows and returns the editor of an entry (addChild done), or null when it cannot.
using EditorOpener = std::function<ChildWindow*(MainWindow& main, int fileNumber)>;

// kind: a ProjectFile::Kind string (kinds::Tile, ...). A second registration replaces the first.
void RegisterEditor(std::string kind, EditorOpener open);
const EditorOpener* FindEditor(std::string_view kind);

// Called once by the main window after its own menus exist: every editor registers its opener
// and adds its menu commands here (see EditorRegistry.cpp). Each editor has one line there.
void RegisterEditors(MainWindow& main);

}  // namespace qor::studio
