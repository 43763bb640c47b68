#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace seedservice {

// How the app names a seed in votes and comments: a catalogue id ("12") or a user upload ("u12").
struct SeedKey {
    enum class Kind { Catalogue, Upload };
    Kind kind = Kind::Catalogue;
    int64_t id = 0;

    static std::optional<SeedKey> parse(std::string_view text);
    std::string text() const;
};

// A positive decimal id without sign or leading zeros tricks; none when the text is anything else.
std::optional<int64_t> parseId(std::string_view text);

} // namespace seedservice
