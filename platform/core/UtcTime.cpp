/*
 * Formats a time in UTC into a 128-byte buffer; strftime returns 0 when the text does not fit,
 * which gives an empty string.
 */
#include "platform/core/UtcTime.hpp"

#include <ctime>

namespace wk {

std::string formatUtc(std::chrono::system_clock::time_point when, const char* format)
{
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[128];
    std::size_t length = std::strftime(text, sizeof text, format, &utc);
    return std::string(text, length);
}

} // namespace wk
