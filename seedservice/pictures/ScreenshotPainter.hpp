#pragma once

#include "seedservice/core/Failure.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace seedservice {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

inline constexpr int kScreenshotWidth = 640;
inline constexpr int kScreenshotHeight = 424;

// A top-down map of the world a seed text makes (water, beaches, plains, forest, mountains, snow), drawn
// in blocks; picture n shows another stretch of the same world.
RgbImage paintWorldMap(std::string_view seedText, int pictureNumber, int width = kScreenshotWidth,
                       int height = kScreenshotHeight);

Result<std::string> encodeJpeg(const RgbImage& image);
// Writes the JPEG whole or not at all (see PartFile).
Status writeJpeg(const RgbImage& image, const std::filesystem::path& file);

} // namespace seedservice
