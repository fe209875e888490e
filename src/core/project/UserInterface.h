// The two ways the core talks to the user; the studio, the command line and the tests supply them.
#pragma once

#include <optional>
#include <string>

namespace qor {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class Answer { Yes, No, Cancel };

// Message boxes, questions, input boxes, save dialogs and the two status-bar panels.
class UserInterface {
public:
    virtual ~UserInterface() = default;
    virtual void MsgBox(const std::string& text, MessageIcon icon = MessageIcon::None,
                        const std::string& title = "QOR") = 0;
    // withCancel adds a Cancel button; otherwise the answer is Yes or No.
    virtual Answer Question(const std::string& text, const std::string& title = "QOR",
                            bool withCancel = false) = 0;
    // nullopt when cancelled.
    virtual std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                                const std::string& proposed) = 0;
    // filter is "Description (*.ext)|*.ext"; returns the chosen full path, nullopt when cancelled.
    virtual std::optional<std::string> SaveDialog(const std::string& title,
                                                  const std::string& filter,
                                                  const std::string& proposedName,
                                                  const std::string& initialFolder) = 0;
    // panel 1 or 2 of the status bar.
    virtual void Status(int panel, const std::string& text) = 0;
};

// Kind numbers of build output lines.
enum OutputKind : int {
    KindExpressionError = 0,
    KindError = 1,
    KindNote = 2,
    KindWarning = 3,
    KindProgress = 4,
};

// Where a build message comes from, carried beside its text so a front end can jump there.
struct SourceRef {
    std::string module;  // module Name; empty = unknown
    int line = 0;        // 1-based line within the module; 0 = unknown
};

// The build output list. Builds may run off the user-interface thread: implementations that
// touch widgets must hand the calls over to their own thread.
class BuildOutput {
public:
    virtual ~BuildOutput() = default;
    virtual void Clear() = 0;
    virtual void Ekle(const std::string& text, int kind, const SourceRef& where) = 0;
    void Ekle(const std::string& text, int kind) { Ekle(text, kind, SourceRef{}); }
    // The two status-bar panels, for progress.
    virtual void Status(int panel, const std::string& text) = 0;
};

}  // namespace qor
