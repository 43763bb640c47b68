#pragma once

#include <string>
#include <string_view>

namespace seedservice {

// A file name stem made from typed text: ASCII letters, digits, '-' and '_' only, bounded, never empty,
// so that it can name a file without saying anything about the path it lives in.
std::string safeFileStem(std::string_view text);

// Whether a text may serve as one path segment under the data folder (a version, a date part).
bool isSafePathSegment(std::string_view text);

} // namespace seedservice
