// A UserInterface for tests and the command line: records what is shown, answers from a script.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/project/UserInterface.h"

namespace qor {

class ScriptedUserInterface : public UserInterface {
public:
    struct Message {
        std::string text;
        MessageIcon icon;
        std::string title;
    };

    // Answers handed out in order; when a queue is empty: Yes, cancel, cancel.
    std::deque<Answer> answers;
    std::deque<std::optional<std::string>> inputs;
    std::vector<std::string> inputStarts;  // the text each input box started with
    std::deque<std::optional<std::string>> savePaths;

    std::vector<Message> messages;
    std::vector<std::string> questions;
    std::vector<std::string> saveDialogTitles;
    std::string status1, status2;

    void MsgBox(const std::string& text, MessageIcon icon, const std::string& title) override {
        messages.push_back({text, icon, title});
    }
    Answer Question(const std::string& text, const std::string&, bool) override {
        questions.push_back(text);
        return Pop(answers, Answer::Yes);
    }
    std::optional<std::string> InputBox(const std::string&, const std::string&,
                                        const std::string& start) override {
        inputStarts.push_back(start);
        return Pop(inputs, std::optional<std::string>());
    }
    std::optional<std::string> SaveDialog(const std::string& title, const std::string&,
                                          const std::string&, const std::string&) override {
        saveDialogTitles.push_back(title);
        return Pop(savePaths, std::optional<std::string>());
    }
    void Status(int panel, const std::string& text) override {
        (panel == 1 ? status1 : status2) = text;
    }

private:
    template <typename T>
    static T Pop(std::deque<T>& queue, T fallback) {
        if (queue.empty()) return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

// A build output list that keeps every line with its kind and place, for tests and tools.
class RecordingOutput : public BuildOutput {
public:
    struct Line {
        std::string text;
        int kind;
        SourceRef where;
    };
    std::vector<Line> lines;
    std::string status[3];                               // panels 1 and 2
    std::vector<std::pair<int, std::string>> statusLog;  // every status text, in order
    int clears = 0;

    void Clear() override {
        lines.clear();
        ++clears;
    }
    void Ekle(const std::string& text, int kind, const SourceRef& where) override {
        lines.push_back({text, kind, where});
    }
    void Status(int panel, const std::string& text) override {
        if (panel >= 1 && panel <= 2) status[panel] = text;
        statusLog.emplace_back(panel, text);
    }
    bool Has(const std::string& text, int kind) const {
        for (const auto& l : lines)
            if (l.text == text && l.kind == kind) return true;
        return false;
    }
    std::string All() const {
        std::string out;
        for (const auto& l : lines) out += "[" + std::to_string(l.kind) + "] " + l.text + "\n";
        return out;
    }
};

}  // namespace qor
