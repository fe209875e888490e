// An animated GIF writer for the simulator's grey pictures: a palette of the 256 greys, one
// LZW-compressed frame per change of the picture, delays in hundredths of a second, shown in a
// loop. No image library needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Result.h"

namespace qor::sim {

// Bigger pictures would make every frame slow to compress.
inline constexpr int kMaxGifScale = 4;

class GifWriter {
public:
    // Pictures of width x height greys (255 white), each pixel drawn as scale x scale (1 to
    // kMaxGifScale).
    GifWriter(int width, int height, int scale = 1);

    // The picture shows for milliseconds more. A picture equal to the one before lengthens that
    // frame instead of adding one; delays are rounded on the running total, so many short
    // frames keep their overall time.
    void AddFrame(const std::vector<uint8_t>& greys, int64_t milliseconds);
    // Frames written so far, the one still growing included.
    int FrameCount() const;
    // The whole file.
    std::string Finish();

private:
    void EncodeFrame(const std::vector<uint8_t>& greys, int centiseconds);

    int width_, height_, scale_;
    std::string body_;
    std::vector<uint8_t> pending_;
    int64_t pendingStart_ = 0;  // ms
    int64_t elapsed_ = 0;       // ms
    int frames_ = 0;
};

// Writes through a temporary file renamed over path.
Status WriteGif(const std::string& path, GifWriter& gif);

}  // namespace qor::sim
