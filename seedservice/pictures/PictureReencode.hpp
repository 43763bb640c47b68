#pragma once

#include "seedservice/core/Failure.hpp"

#include <string>
#include <string_view>

namespace seedservice {

class PictureBudget;

// The refusal of a picture that found no room in the decode budget in time; worth trying again.
inline constexpr std::string_view kPicturesBusy = "too many pictures are being read; try again shortly";

// Decodes an uploaded picture as a JPEG and encodes it afresh, so what is served is only ever pixels we
// wrote: anything riding along in the file (markup, scripts, trailing data) is gone. Its type and size
// come from its header first: a picture too large is refused without decoding, and the decode takes its
// memory from the budget all workers share.
Result<std::string> reencodeJpeg(std::string_view bytes, PictureBudget& budget);

} // namespace seedservice
