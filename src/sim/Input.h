// Timed input: keys for the program's key waits and matrix keys held down, each due at a
// calculator cycle. The studio's window and `qor run` give the calculator their keys this way,
// and the keys it took, with their times, make a key script that `qor run --keys` plays again.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "sim/Calculator.h"

namespace qor::sim {

struct InputEvent {
    enum class Kind : uint8_t {
        Key,   // a key for the key waits (ngetchx)
        Down,  // matrix keys pressed
        Up,    // matrix keys released
    };
    Kind kind = Kind::Key;
    uint64_t at = 0;    // calculator cycle
    std::string name;   // as key scripts write it: A, ENTER, KEY89_SHIFT
    uint16_t code = 0;  // Key: what the key wait returns
    // Key: the matrix keys shown held for 100 ms once a key wait takes it; Down, Up: the keys.
    std::vector<KeyPosition> keys;
    uint32_t press = 0;  // Down, Up: the same number for the two ends of one press
};

// Events in time order; those due at the same cycle keep the order they were added in.
class InputQueue {
public:
    static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

    void Add(InputEvent event);
    uint64_t NextAt() const { return pending_.empty() ? kNever : pending_.front().at; }
    // Hands the events due at now to apply, in order, and keeps them (with now as their time).
    template <typename Apply>
    void TakeDue(uint64_t now, Apply apply) {
        while (!pending_.empty() && pending_.front().at <= now) {
            InputEvent e = std::move(pending_.front());
            pending_.pop_front();
            e.at = now;
            apply(e);
            taken_.push_back(std::move(e));
        }
    }
    // Keys for the key waits not yet due.
    size_t KeysScheduled() const;
    // The events taken so far, at the cycles they took effect.
    const std::vector<InputEvent>& Taken() const { return taken_; }

private:
    std::deque<InputEvent> pending_;
    std::vector<InputEvent> taken_;
};

// Seconds of calculator time as key scripts write them: exact to the cycle, no trailing zeros.
std::string ScriptSeconds(uint64_t cycles);

// Reads a key script: tokens separated by blanks.
//   NAME        a key for the key waits, queued at the start (its matrix keys show held for
//               100 ms once a wait takes it)
//   NAME@T      the same, queued at calculator second T
//   NAME@T+D    queued at T, its matrix keys held down from T for D seconds (as a user types)
//   KEYxx_M@T[+D]  matrix key M only, held from T for D seconds (to the end without D)
// NAME is a letter, a digit, ENTER, ESC, BACKSPACE, CLEAR, UP, DOWN, LEFT, RIGHT or F1..F8.
Result<std::vector<InputEvent>> ParseKeyScript(std::string_view script, Model model);

// The key script that gives the calculator the events again at the same cycles. A press not yet
// released at `end` is held until a second past it.
std::string WriteKeyScript(const std::vector<InputEvent>& taken, uint64_t end);

}  // namespace qor::sim
