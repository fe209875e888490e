// Reading the picture a user gives to qor asset import.
#pragma once

#include <QImage>

#include <string>

#include "core/Result.h"

namespace qor::cli {

// The picture at path: a regular file of reasonable size, decoded by Qt. A BMP whose pixel data
// is cut short is refused rather than decoded with pixels nobody wrote.
Result<QImage> ReadPictureFile(const std::string& path);

// Empty when the bytes of a BMP file hold every pixel their header promises (or are no BMP, or
// a compressed one whose length the header does not give); otherwise why not.
std::string BmpShortfall(const std::string& bytes);

}  // namespace qor::cli
