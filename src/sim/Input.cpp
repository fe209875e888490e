// Timed input: the queue, and key scripts read and written.
#include "sim/Input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

#include "sim/Keyboard.h"
#include "sim/Machine.h"

namespace qor::sim {

// upper_bound finds the first event due strictly later, so a binary search works as long as
// pending_ stays sorted by at. Only this insert and TakeDue's pops at the front touch it.
void InputQueue::Add(InputEvent event) {
    // After every event due at the same cycle or before it.
    const auto at =
        std::upper_bound(pending_.begin(), pending_.end(), event.at,
                         [](uint64_t cycle, const InputEvent& other) { return cycle < other.at; });
    pending_.insert(at, std::move(event));
}

// Only Key events count; Down and Up events for the matrix are left out.
size_t InputQueue::KeysScheduled() const {
    return static_cast<size_t>(std::count_if(pending_.begin(), pending_.end(), [](const auto& e) {
        return e.kind == InputEvent::Kind::Key;
    }));
}

std::string ScriptSeconds(uint64_t cycles) {
    // Eight decimals: a cycle is 1/12,000,000 s, so the cycle comes back exactly.
    char text[40];
    // The fraction is rounded to the nearest hundred-millionth. Example: 18,000,000 cycles gives
    // "1.50000000", then "1.5"; 12,000,000 gives "1"; 0 gives "0".
    std::snprintf(text, sizeof text, "%llu.%08llu",
                  static_cast<unsigned long long>(cycles / kClockHz),
                  static_cast<unsigned long long>(
                      ((cycles % kClockHz) * 100'000'000 + kClockHz / 2) / kClockHz));
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

namespace {

// Calculator seconds (a plain decimal number, not negative, at most a day) as cycles.
std::optional<uint64_t> Cycles(std::string_view text) {
    // Only digits and dots are allowed, so signs, exponents and blanks are refused before strtod
    // sees them.
    if (text.empty() || text.size() > 30) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(c) || c == '.'; }))
        return std::nullopt;
    const std::string s(text);
    char* end = nullptr;
    const double seconds = std::strtod(s.c_str(), &end);
    // The end check refuses text strtod reads only in part, such as "." or "1.2.3".
    if (end != s.c_str() + s.size() || !(seconds >= 0) || seconds > 86400) return std::nullopt;
    // Rounded to the nearest cycle, so "1.5" gives 18,000,000.
    return static_cast<uint64_t>(std::llround(seconds * static_cast<double>(kClockHz)));
}

// Appends this token's events to out and leaves out unchanged on error. presses runs across the
// whole script, so each Down/Up pair gets its own number. Example: "A@1+0.5" gives a Key at
// 12,000,000 with no keys, then a Down at 12,000,000 and an Up at 18,000,000, both with the same
// press.
Status ParseToken(std::string_view token, Model model, uint32_t& presses,
                  std::vector<InputEvent>& out) {
    const size_t at = token.find('@');
    const std::string name(token.substr(0, at));
    const bool matrix = name.rfind("KEY89_", 0) == 0 || name.rfind("KEY92_", 0) == 0;
    std::optional<ScriptedKey> key;
    std::vector<KeyPosition> matrixKeys;
    if (matrix) {
        const auto k = MatrixKeyByName(name);
        if (!k) return Error{"unknown key " + name};
        if (k->model != model) return Error{name + " is not a key of this calculator"};
        // A matrix name has no key code, so it can only be placed in time. That check also means
        // key is set whenever no @ is given.
        if (at == std::string_view::npos) return Error{"the matrix key " + name + " needs @T"};
        matrixKeys = {k->position};
    } else {
        key = ScriptedKeyByName(name, model);
        if (!key) return Error{"unknown key " + name};
        matrixKeys = key->held;
    }
    if (at == std::string_view::npos) {
        out.push_back({InputEvent::Kind::Key, 0, name, key->code, key->held, 0});
        return Status::Success();
    }
    const std::string_view times = token.substr(at + 1);
    const size_t plus = times.find('+');
    const auto start = Cycles(times.substr(0, plus));
    if (!start) return Error{"bad time in " + std::string(token)};
    std::optional<uint64_t> length;
    if (plus != std::string_view::npos) {
        length = Cycles(times.substr(plus + 1));
        if (!length) return Error{"bad duration in " + std::string(token)};
    }
    // A held key has no 100 ms show of its own: its matrix keys are down for as long as it is.
    const bool held = matrix || length;
    // A named key's Key starts with no keys. Only the form without +D gets its held keys back just
    // below. A matrix name with @T and no +D gets a Down and no Up, so it stays held.
    if (key) out.push_back({InputEvent::Kind::Key, *start, name, key->code, {}, 0});
    if (!held) {
        out.back().keys = key->held;
        return Status::Success();
    }
    const uint32_t press = ++presses;
    out.push_back({InputEvent::Kind::Down, *start, name, 0, matrixKeys, press});
    if (length) out.push_back({InputEvent::Kind::Up, *start + *length, name, 0, matrixKeys, press});
    return Status::Success();
}

// The Down of a typed key follows its Key at once.
bool Typed(const InputEvent& key, const InputEvent& down) {
    return key.kind == InputEvent::Kind::Key && down.kind == InputEvent::Kind::Down &&
           key.at == down.at && key.name == down.name;
}

}  // namespace

// Tokens are split on any whitespace. The first bad token fails the whole script, and an empty
// script gives no events.
Result<std::vector<InputEvent>> ParseKeyScript(std::string_view script, Model model) {
    std::vector<InputEvent> events;
    std::istringstream words{std::string(script)};
    uint32_t presses = 0;
    for (std::string token; words >> token;) {
        if (Status s = ParseToken(token, model, presses, events); !s) return Error{s.Message()};
    }
    return events;
}

std::string WriteKeyScript(const std::vector<InputEvent>& taken, uint64_t end) {
    std::map<uint32_t, uint64_t> releases;  // press -> cycle of its Up
    // emplace keeps the first Up seen for a press number.
    for (const InputEvent& e : taken)
        if (e.kind == InputEvent::Kind::Up) releases.emplace(e.press, e.at);
    std::string script;
    auto add = [&](const std::string& token) { script += (script.empty() ? "" : " ") + token; };
    for (size_t i = 0; i < taken.size(); ++i) {
        const InputEvent& e = taken[i];
        if (e.name.empty()) continue;  // a key code no script name gives
        const std::string time = e.name + "@" + ScriptSeconds(e.at);
        auto heldFor = [&](uint32_t press) {
            const auto up = releases.find(press);
            // A press with no Up is held a second past end. Example: a Down at 2 s with end at 5 s
            // is written +4.
            const uint64_t until = up != releases.end() ? up->second : end + kClockHz;
            return "+" + ScriptSeconds(until - e.at);
        };
        // A typed key is a Key with its Down right after it; a Key without one repeats (+0)
        // or came from a script (its matrix keys show when a wait takes it).
        const bool typedKey = i + 1 < taken.size() && Typed(e, taken[i + 1]);
        // Up events are never written on their own; they show only as the +D of their Down.
        if (e.kind == InputEvent::Kind::Key) {
            if (typedKey)
                add(time + heldFor(taken[i + 1].press));
            else
                add(e.keys.empty() ? time + "+0" : time);
        } else if (e.kind == InputEvent::Kind::Down && !(i > 0 && Typed(taken[i - 1], e))) {
            add(time + heldFor(e.press));
        }
    }
    return script;
}

// The machine's side: input from the window and the scripts goes through its queue.

void Machine::ApplyInput(const InputEvent& e) {
    // Down and Up adjust KeyMatrix counts, so two overlapping presses of one key keep it down
    // until both are released.
    switch (e.kind) {
        case InputEvent::Kind::Key:
            keyQueue_.push_back({e.code, e.keys});
            break;
        case InputEvent::Kind::Down:
            for (const KeyPosition& k : e.keys) keys_.Press(k);
            break;
        case InputEvent::Kind::Up:
            for (const KeyPosition& k : e.keys) keys_.Release(k);
            break;
    }
}

void Machine::KeyDown(KeyPosition key) {
    // open_ keeps the Down under its press number so that Release can later schedule an Up with
    // the same name and keys.
    InputEvent down{
        InputEvent::Kind::Down, Now(), MatrixKeyName(model_, key), 0, {key}, ++presses_};
    open_.emplace(down.press, down);
    Schedule(std::move(down));
}

void Machine::KeyUp(KeyPosition key) {
    // The oldest press of that key ends.
    auto oldest = open_.end();
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        const KeyPosition& k = it->second.keys.front();
        // Only presses of exactly one matrix key match. A multi-key Press, such as a shifted
        // letter, is not ended here. The oldest is the lowest press number.
        if (it->second.keys.size() == 1 && k.row == key.row && k.column == key.column &&
            (oldest == open_.end() || it->first < oldest->first)) {
            oldest = it;
        }
    }
    if (oldest == open_.end()) return;
    Release(oldest->first);
}

void Machine::QueueKey(uint16_t code, const std::vector<KeyPosition>& held) {
    // The name is empty when no script name gives the code; WriteKeyScript then skips the event.
    Schedule({InputEvent::Kind::Key, Now(), ScriptedKeyName(code, model_), code, held, 0});
}

uint32_t Machine::Press(std::string_view name) {
    // The parser is reused through a zero-length hold. A named key gives Key, Down and Up; a
    // KEYxx_ name gives Down and Up. Fewer than two events means the parse failed, and 0 is
    // returned.
    auto events = ParseKeyScript(std::string(name) + "@0+0", model_);
    if (!events || events->size() < 2) return 0;
    const uint32_t press = ++presses_;
    for (InputEvent& e : *events) {
        e.at = Now();
        e.press = press;
        if (e.kind == InputEvent::Kind::Down) open_.emplace(press, e);
        // The parsed Up is dropped, so the press stays open until Release is called with the
        // returned number.
        if (e.kind != InputEvent::Kind::Up) Schedule(std::move(e));
    }
    return press;
}

// An unknown or already released press number is ignored, so a second Release does nothing.
void Machine::Release(uint32_t press) {
    const auto it = open_.find(press);
    if (it == open_.end()) return;
    InputEvent up = std::move(it->second);
    open_.erase(it);
    up.kind = InputEvent::Kind::Up;
    up.at = Now();
    Schedule(std::move(up));
}

void Machine::Repeat(std::string_view name) {
    const auto key = ScriptedKeyByName(name, model_);
    // With no matrix keys the Key shows nothing held, and WriteKeyScript writes it as NAME@T+0. An
    // unknown name is ignored.
    if (key) Schedule({InputEvent::Kind::Key, Now(), std::string(name), key->code, {}, 0});
}

}  // namespace qor::sim
