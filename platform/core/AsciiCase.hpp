#pragma once

#include <string>
#include <string_view>

namespace wk {

// Lower case for the ASCII letters only, whatever the locale: for picture names, file extensions, keys.
inline std::string asciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace wk
