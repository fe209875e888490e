// Message boxes, questions, input boxes and save dialogs of the core, shown with Qt widgets.
#pragma once

#include <QString>

#include <functional>

#include "core/project/UserInterface.h"

class QWidget;

namespace qor::studio {

class QtUserInterface : public UserInterface {
public:
    using StatusFn = std::function<void(int panel, const std::string& text)>;
    QtUserInterface(QWidget* parent, StatusFn status)
        : parent_(parent), status_(std::move(status)) {}

    void MsgBox(const std::string& text, MessageIcon icon, const std::string& title) override;
    Answer Question(const std::string& text, const std::string& title, bool withCancel) override;
    // "Save changes to ...?" with the buttons Save, Discard and Cancel (Yes, No, Cancel).
    Answer AskSave(const std::string& text, const std::string& title);
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& proposed) override;
    std::optional<std::string> SaveDialog(const std::string& title, const std::string& filter,
                                          const std::string& proposedName,
                                          const std::string& initialFolder) override;
    void Status(int panel, const std::string& text) override;

private:
    QWidget* parent_;
    StatusFn status_;
};

// The model keeps bytes; the widgets show them as Latin-1.
QString ToQ(const std::string& bytes);
std::string FromQ(const QString& text);
// "Description (*.ext)|*.ext|..." to Qt's "Description (*.ext);;..." form.
QString QtFilter(const std::string& filter);
// The extension of the filter's first pattern without its dot ("qor" for "...|*.qor"), or empty.
QString FilterSuffix(const std::string& filter);

}  // namespace qor::studio
