// Base of every child window of the main window. The main window routes the edit commands to the
// active child through the virtual methods below, without knowing the child's class.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QMdiSubWindow;

namespace qor::studio {

class MainWindow;

enum class EditCommand { Cut, Copy, Paste, Undo, Redo, SelectAll };
inline constexpr EditCommand AllEditCommands[] = {EditCommand::Cut,   EditCommand::Copy,
                                                  EditCommand::Paste, EditCommand::Undo,
                                                  EditCommand::Redo,  EditCommand::SelectAll};

// What an edit command does in a window now: whether it can be done, and its menu text (empty:
// the command's usual text, such as "&Copy").
struct CommandState {
    bool enabled = false;
    QString text;
};

class ChildWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChildWindow(MainWindow* main, QWidget* parent = nullptr)
        : QWidget(parent), main_(main) {}

    // The class name, as the main window routes by it.
    QString typeName() const {
        return QString::fromLatin1(metaObject()->className()).section("::", -1);
    }
    // The entry shown, or 0.
    virtual int fileNumber() const { return 0; }
    // True for the editors of a project file (module, tile, sprite, map, screen).
    virtual bool isFileEditor() const { return false; }

    // Which edit commands this window takes; the main window routes only those.
    virtual bool handles(EditCommand) const { return false; }
    // The state of each edit command while this window is active; the main window's menu items
    // and tool-bar buttons follow it. A window that answers nothing (the default) enables the
    // commands itself when it is activated.
    virtual std::optional<CommandState> commandState(EditCommand) const { return std::nullopt; }
    // The answers of commandState may have changed: the main window asks again when this window
    // is the active one.
    void commandStateChanged();
    // Edit commands; a window without one ignores it.
    virtual void Cut() {}
    virtual void Copy() {}
    virtual void Paste() {}
    virtual void Undo() {}
    virtual void Redo() {}
    virtual void SelectAll() {}
    // Called when the window becomes the active child and when it stops being it.
    virtual void activated() {}
    virtual void deactivated() {}
    // RefreshTileLists and RefreshSpriteLists reach every window; the sprite and map editors
    // rebuild their strips.
    virtual void refreshTileList() {}
    virtual void refreshSpriteList() {}
    // May the window be closed by File > Close and Window > Close All?
    virtual bool closableByCommand() const { return true; }

    // Unsaved work. A window whose content differs from its saved file says so here; the main
    // window asks "Save changes to ...?" before that content could be lost.
    virtual bool isModified() const;
    // Saves the window's entry (asking for a file name when it has none yet); false when the
    // user cancelled or the save failed. The default saves the entry fileNumber() names.
    virtual bool save();
    // Throws the unsaved changes away (the user answered Discard on closing the window). The
    // default reloads a saved module or leaves the entry as it is.
    virtual void discardChanges() {}
    // Shows isModified() as the '*' of the title (Qt's [*] mark) and in the explorer. Call it
    // whenever the modified state may have changed.
    void updateModifiedMark();

    MainWindow* mainWindow() const { return main_; }
    // The sub-window frame around this child, when it has one.
    QMdiSubWindow* frame() const;
    // The title without the modified mark.
    QString caption() const;
    void setCaption(const QString& caption);

private:
    MainWindow* main_;
};

}  // namespace qor::studio
