// The screen recorder: pictures of one grey cycle each, timed by the simulated clock.
#include "sim/Recorder.h"

#include <cmath>

#include "sim/Calculator.h"

namespace qor::sim {

ScreenRecorder::ScreenRecorder(const Calculator& calc, int scale)
    : gif_(calc.ScreenWidth(), calc.ScreenHeight(), scale),
      last_(calc.SimulatedSeconds()),
      next_(last_) {}

void ScreenRecorder::Capture(const Calculator& calc) {
    const double now = calc.SimulatedSeconds();
    // The picture taken before stood until now.
    // Rounded on the clock, not per picture, so the short periods add up to the true time.
    if (started_)
        gif_.AddFrame(picture_, std::llround(now * 1000.0) - std::llround(last_ * 1000.0));
    picture_ = calc.Picture(Display::kGreyCycle);
    started_ = true;
    last_ = now;
    next_ = now + kFramePeriod;
}

Status ScreenRecorder::Save(const std::string& path) {
    // The last picture shows for one period.
    if (started_) gif_.AddFrame(picture_, std::llround(kFramePeriod * 1000.0));
    started_ = false;
    return WriteGif(path, gif_);
}

}  // namespace qor::sim
