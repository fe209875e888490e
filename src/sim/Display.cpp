// Port drawing (pixels, lines, text in the calculator fonts) and the eye-averaged picture.
#include "sim/Display.h"

#include <algorithm>

#include "core/graphics/CalculatorFonts.h"

namespace qor::sim {

// Rows are BytesPerRow() = xMax / 8 + 1 bytes apart, and bit 7 of each byte is the leftmost pixel.
// For example, x = 10 on the default port reads byte y * 30 + 1 with mask 0x20.
bool Display::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x > port.xMax || y > port.yMax) return false;
    const uint32_t at = port.address + static_cast<uint32_t>(y * port.BytesPerRow() + x / 8);
    return (bus_.Read8(at) & (0x80 >> (x & 7))) != 0;
}

// Each call reads, changes and writes back one whole byte, and any mode other than 0 or 1 inverts
// the pixel.
void Display::PutPixel(int x, int y, int mode) {
    if (x < 0 || y < 0 || x > port.xMax || y > port.yMax) return;
    const uint32_t at = port.address + static_cast<uint32_t>(y * port.BytesPerRow() + x / 8);
    const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
    uint8_t value = bus_.Read8(at);
    if (mode == 0)
        value = static_cast<uint8_t>(value & ~bit);
    else if (mode == 1)
        value = static_cast<uint8_t>(value | bit);
    else
        value = static_cast<uint8_t>(value ^ bit);
    bus_.Write8(at, value);
}

// Every point goes through PutPixel, so the port's clipping applies to lines as well.
void Display::Line(int x0, int y0, int x1, int y1, int attribute) {
    graphics::PortLine(x0, y0, x1, y1, attribute,
                       [this](int x, int y, int mode) { PutPixel(x, y, mode); });
}

// An unknown font number draws nothing and returns x unchanged.
int Display::Text(int x, int y, std::string_view text, int attribute, int fontNumber) {
    const graphics::FontTable* table = graphics::FontByNumber(fontNumber);
    if (table == nullptr) return x;
    return graphics::PortText(*table, x, y, text, attribute, port.xMax,
                              [this](int px, int py, int mode) { PutPixel(px, py, mode); });
}

void Display::ClearPort() {
    // A port with negative sizes clears nothing; one beyond RAM wraps once around it at most.
    if (port.xMax < 0 || port.yMax < 0) return;
    // The byte count is the row stride times the row count, so the default port clears 30 * 128 =
    // 3840 bytes.
    const auto bytes = static_cast<uint32_t>(
        std::min<int64_t>(static_cast<int64_t>(port.BytesPerRow()) * (port.yMax + 1), kRamSize));
    for (uint32_t i = 0; i < bytes; ++i) bus_.Write8(port.address + i, 0);
}

// frames_ is a ring: nextFrame_ is the slot written next, which is the oldest once the ring is
// full. framesStored_ stops at kEyeFrames, while frameCount_ counts every refresh.
void Display::CaptureFrame(uint32_t lcdAddress) {
    auto& frame = frames_[static_cast<size_t>(nextFrame_)];
    for (size_t i = 0; i < kLcdBytes; ++i)
        frame[i] = bus_.Read8(lcdAddress + static_cast<uint32_t>(i));
    nextFrame_ = (nextFrame_ + 1) % kEyeFrames;
    if (framesStored_ < kEyeFrames) ++framesStored_;
    ++frameCount_;
}

void Display::Settle(uint32_t lcdAddress) {
    // Writing kEyeFrames copies overwrites every slot, so no earlier refresh stays in the average.
    for (int i = 0; i < kEyeFrames; ++i) CaptureFrame(lcdAddress);
}

std::vector<uint8_t> Display::Picture(int width, int height, uint32_t lcdAddress, int blend) const {
    // Only frames already captured can be averaged, so blend 12 with 3 refreshes stored averages
    // 3.
    const int frames = std::clamp(blend, 1, framesStored_ > 0 ? framesStored_ : 1);
    std::vector<uint8_t> picture(static_cast<size_t>(width * height), 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t byte = static_cast<size_t>(y * kLcdBytesPerRow + x / 8);
            const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
            int on = 0, total = 0;
            // With no refresh captured yet, LCD memory is read directly, which gives pure black or
            // white.
            if (framesStored_ == 0) {
                on = (bus_.Read8(lcdAddress + static_cast<uint32_t>(byte)) & bit) ? 1 : 0;
                total = 1;
            } else {
                for (int f = 1; f <= frames; ++f) {
                    // f = 1 is the newest refresh, because nextFrame_ points one slot past it.
                    const int at = (nextFrame_ - f + kEyeFrames) % kEyeFrames;
                    on += (frames_[static_cast<size_t>(at)][byte] & bit) ? 1 : 0;
                }
                total = frames;
            }
            // The grey is rounded: one dark frame in three gives 255 - 256 / 3 = 170.
            picture[static_cast<size_t>(y * width + x)] =
                static_cast<uint8_t>(255 - (255 * on + total / 2) / total);
        }
    }
    return picture;
}

}  // namespace qor::sim
