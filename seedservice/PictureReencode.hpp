#pragma once

#include "seedservice/Failure.hpp"

#include <string>
#include <string_view>

namespace seedservice {

// Decodes an uploaded picture as a JPEG and encodes it afresh, so what is served is only ever pixels we
// wrote: anything riding along in the file (markup, scripts, trailing data) is gone.
Result<std::string> reencodeJpeg(std::string_view bytes);

} // namespace seedservice
