// Recording the simulated screen as an animated GIF: a picture every grey cycle of simulated
// time, as the eye sees the four greys, written when the recording stops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Result.h"
#include "sim/Gif.h"

namespace qor::sim {

class Calculator;

class ScreenRecorder {
public:
    // 30 pictures a second: one grey cycle of three 90 Hz refreshes each.
    static constexpr double kFramePeriod = 1.0 / 30.0;

    ScreenRecorder(const Calculator& calc, int scale = 1);
    // The simulated second at which the next picture is due.
    double NextCapture() const { return next_; }
    // Takes the picture now: it stands for the simulated time since the last one.
    void Capture(const Calculator& calc);
    int Frames() const { return gif_.FrameCount(); }
    Status Save(const std::string& path);

private:
    GifWriter gif_;
    std::vector<uint8_t> picture_;  // the last picture taken, shown until the next
    double last_ = 0;
    double next_ = 0;
    bool started_ = false;
};

}  // namespace qor::sim
