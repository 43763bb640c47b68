#pragma once

#include "platform/core/Result.hpp"

#include <cstdint>
#include <filesystem>

namespace wk {

class ImageLibrary;

// Larger pictures are refused: four of them have to go up in one request.
inline constexpr std::uintmax_t kMaxPickedPictureBytes = 10 * 1024 * 1024;

// Whether a picture from the photo library can go into a slot: a whole JPEG or PNG file (its start and
// end markers present, so a cut-off file is caught) of at most kMaxPickedPictureBytes that decodes.
Status checkPickedPicture(const std::filesystem::path& file, ImageLibrary& images);

} // namespace wk
