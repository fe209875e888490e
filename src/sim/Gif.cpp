// The animated GIF writer: header and palette, one graphic control block and image per frame,
// LZW codes of 9 to 12 bits packed into sub-blocks.
#include "sim/Gif.h"

#include <algorithm>

#include "core/project/FileIO.h"

namespace qor::sim {
namespace {

constexpr int kMinCodeSize = 8;  // 256 palette entries
constexpr int kClear = 1 << kMinCodeSize;
constexpr int kEnd = kClear + 1;
constexpr int kMaxCodes = 4096;

void Put16(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Codes packed least significant bit first, cut into sub-blocks of at most 255 bytes.
class CodeStream {
public:
    void Put(int code, int bits) {
        accumulator_ |= static_cast<uint32_t>(code) << used_;
        used_ += bits;
        while (used_ >= 8) {
            bytes_ += static_cast<char>(accumulator_ & 0xFF);
            accumulator_ >>= 8;
            used_ -= 8;
        }
    }
    void Finish(std::string& out) {
        if (used_ > 0) bytes_ += static_cast<char>(accumulator_ & 0xFF);
        for (size_t at = 0; at < bytes_.size(); at += 255) {
            const size_t n = std::min<size_t>(255, bytes_.size() - at);
            out += static_cast<char>(n);
            out.append(bytes_, at, n);
        }
        out += '\0';
    }

private:
    std::string bytes_;
    uint32_t accumulator_ = 0;
    int used_ = 0;
};

// LZW over palette indexes. The table of strings is a tree: child[code * 256 + byte] is the
// code of the string `code` followed by `byte`, or 0 when there is none yet.
void Compress(const std::vector<uint8_t>& indexes, std::string& out) {
    std::vector<uint16_t> child(static_cast<size_t>(kMaxCodes) * 256, 0);
    CodeStream codes;
    int codeSize = kMinCodeSize + 1;
    int next = kEnd + 1;
    codes.Put(kClear, codeSize);
    int current = indexes.empty() ? -1 : indexes[0];
    for (size_t i = 1; i < indexes.size(); ++i) {
        const uint8_t byte = indexes[i];
        const size_t slot = static_cast<size_t>(current) * 256 + byte;
        if (child[slot] != 0) {
            current = child[slot];
            continue;
        }
        codes.Put(current, codeSize);
        child[slot] = static_cast<uint16_t>(next++);
        if (next > (1 << codeSize) && codeSize < 12) ++codeSize;
        if (next == kMaxCodes) {
            // A full table starts again, as every decoder expects after a clear code.
            codes.Put(kClear, codeSize);
            std::fill(child.begin(), child.end(), 0);
            codeSize = kMinCodeSize + 1;
            next = kEnd + 1;
        }
        current = byte;
    }
    if (current >= 0) codes.Put(current, codeSize);
    codes.Put(kEnd, codeSize);
    out += static_cast<char>(kMinCodeSize);
    codes.Finish(out);
}

}  // namespace

GifWriter::GifWriter(int width, int height, int scale)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      scale_(std::clamp(scale, 1, kMaxGifScale)) {}

void GifWriter::AddFrame(const std::vector<uint8_t>& greys, int64_t milliseconds) {
    if (greys.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_)) return;
    if (!pending_.empty() && greys != pending_) {
        const int delay = static_cast<int>((elapsed_ + 5) / 10 - (pendingStart_ + 5) / 10);
        EncodeFrame(pending_, delay);
        pending_.clear();
    }
    if (pending_.empty()) {
        pending_ = greys;
        pendingStart_ = elapsed_;
        ++frames_;
    }
    elapsed_ += std::max<int64_t>(0, milliseconds);
}

int GifWriter::FrameCount() const { return frames_; }

void GifWriter::EncodeFrame(const std::vector<uint8_t>& greys, int centiseconds) {
    const int w = width_ * scale_, h = height_ * scale_;
    // A frame longer than the format's 655 s is split.
    do {
        const int delay = std::clamp(centiseconds, 0, 65535);
        centiseconds -= delay;
        body_ += "\x21\xF9\x04";
        body_ += '\0';  // no transparency; the decoder may leave the frame as it is
        Put16(body_, delay);
        body_ += '\0';
        body_ += '\0';
        body_ += '\x2C';
        Put16(body_, 0);
        Put16(body_, 0);
        Put16(body_, w);
        Put16(body_, h);
        body_ += '\0';  // the global palette, not interlaced
        std::vector<uint8_t> indexes;
        indexes.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                indexes.push_back(greys[static_cast<size_t>((y / scale_) * width_ + x / scale_)]);
        Compress(indexes, body_);
    } while (centiseconds > 0);
}

std::string GifWriter::Finish() {
    if (!pending_.empty()) {
        EncodeFrame(pending_, static_cast<int>((elapsed_ + 5) / 10 - (pendingStart_ + 5) / 10));
        pending_.clear();
    }
    std::string out = "GIF89a";
    Put16(out, width_ * scale_);
    Put16(out, height_ * scale_);
    out += '\xF7';  // a global palette of 256 entries, 8 bits per primary
    out += '\xFF';  // background: white
    out += '\0';
    for (int grey = 0; grey < 256; ++grey) out.append(3, static_cast<char>(grey));
    // Shown in a loop, as shared clips are.
    out += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
    Put16(out, 0);
    out += '\0';
    out += body_;
    out += '\x3B';
    return out;
}

Status WriteGif(const std::string& path, GifWriter& gif) {
    if (const auto error = WriteFileAtomic(path, gif.Finish()))
        return Error{"cannot write " + path + ": " + error->description};
    return Status::Success();
}

}  // namespace qor::sim
