#pragma once

#include <chrono>
#include <string>

namespace wk {

// The time in UTC through strftime's format. Names of days and months come from the C locale, which
// neither program changes, so they are always English.
std::string formatUtc(std::chrono::system_clock::time_point when, const char* format);

} // namespace wk
