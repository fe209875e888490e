// A greyscale PNG writer (8 bits per pixel, stored deflate blocks): no image library needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Result.h"

namespace qor::sim {

std::vector<uint8_t> EncodeGreyPng(const std::vector<uint8_t>& pixels, int width, int height);
// Writes through the project's one safe writer (WriteFileAtomic).
Status WriteGreyPng(const std::string& path, const std::vector<uint8_t>& pixels, int width,
                    int height);

}  // namespace qor::sim
