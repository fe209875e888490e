// The table of entry editors, and the one place where each editor is registered.
#include "studio/workspace/EditorRegistry.h"

#include <map>

#include "studio/editors/MapEditor.h"
#include "studio/editors/SpriteEditor.h"
#include "studio/editors/TileEditor.h"
#include "studio/preview/TiBitmapEditor.h"
#include "studio/send/SendCommand.h"
#include "studio/wizards/RegisterWizards.h"

namespace qor::studio {
namespace {

std::map<FileKind, EditorOpener>& Openers() {
    static std::map<FileKind, EditorOpener> openers;
    return openers;
}

}  // namespace

void RegisterEditor(FileKind kind, EditorOpener open) { Openers()[kind] = std::move(open); }

const EditorOpener* FindEditor(FileKind kind) {
    const auto it = Openers().find(kind);
    return it == Openers().end() ? nullptr : &it->second;
}

void RegisterEditors(MainWindow& main) {
    // One line per editor; each editor's file defines its own.
    RegisterTileEditor(main);
    RegisterWizards(main);
    RegisterScreenEditor(main);
    RegisterSpriteEditor(main);
    RegisterMapEditor(main);
    RegisterSend(main);
}

}  // namespace qor::studio
