// Drawing into the current port as the AMS graphics routines do, and the LCD as the eye sees it:
// the last refresh cycles are kept and averaged per pixel, which turns a grayscale driver's
// alternating planes into greys.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/graphics/PortDrawing.h"
#include "sim/Bus.h"

namespace qor::sim {

inline constexpr uint32_t kLcdAddress = 0x4C00;
inline constexpr int kLcdBytesPerRow = 30;
inline constexpr int kLcdRows = 128;
inline constexpr size_t kLcdBytes = kLcdBytesPerRow * kLcdRows;

// AMS attribute numbers, shared with the preview's drawing.
using enum graphics::Attr;

struct Port {
    uint32_t address = kLcdAddress;
    int xMax = 239;
    int yMax = 127;
    int BytesPerRow() const { return xMax / 8 + 1; }
};

class Display {
public:
    static constexpr int kEyeFrames = 12;  // ~133 ms at 90 frames per second
    static constexpr int kGreyCycle = 3;   // the grayscale driver's light, dark, dark

    explicit Display(Bus& bus) : bus_(bus) {}

    Port port;
    int font = 1;
    int attr = kANormal;

    bool GetPixel(int x, int y) const;
    // mode: 0 clear, 1 set, 2 invert. Pixels outside the port are left alone.
    void PutPixel(int x, int y, int mode);
    void Line(int x0, int y0, int x1, int y1, int attribute);
    // Draws text in font 0, 1 or 2 with an AMS text attribute; stops at the first character whose
    // cell would not fit inside the port's right edge. Returns the x after the last character.
    int Text(int x, int y, std::string_view text, int attribute, int fontNumber);
    void ClearPort();

    // One LCD refresh showing the 3840 bytes at `lcdAddress`.
    void CaptureFrame(uint32_t lcdAddress);
    // Fills the whole averaging window with the screen as it is now.
    void Settle(uint32_t lcdAddress);
    // width x height grey bytes (255 white).
    // blend: how many of the latest refreshes are averaged (kEyeFrames at most). kGreyCycle
    // gives exact greys without the trail a moving scene leaves over the whole eye window.
    std::vector<uint8_t> Picture(int width, int height, uint32_t lcdAddress,
                                 int blend = kEyeFrames) const;
    uint64_t FrameCount() const { return frameCount_; }

private:
    Bus& bus_;
    std::array<std::array<uint8_t, kLcdBytes>, kEyeFrames> frames_{};
    int framesStored_ = 0;
    int nextFrame_ = 0;
    uint64_t frameCount_ = 0;
};

}  // namespace qor::sim
