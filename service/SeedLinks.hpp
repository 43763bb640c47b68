#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wk {

// Which seed a link leads to: a catalogue seed or a user upload, of a platform.
struct SeedLink {
    enum class Kind { Seed, Upload };
    Kind kind = Kind::Seed;
    std::string platform;
    std::int64_t id = 0;

    bool operator==(const SeedLink&) const = default;
};

// The app's own link, worldkeys://seed/PLATFORM/ID (worldkeys://upload/... for an upload).
std::string appLink(const SeedLink& link);
// The service's page for the link, under its base: base + "s/PLATFORM/ID" ("u/..." for an upload).
std::string webLink(std::string_view serviceBase, const SeedLink& link);
// Reads either form: the app's link, or an http(s) address whose path ends in /s/PLATFORM/ID or /u/PLATFORM/ID.
// The platform must be a platform key and the id a whole number of 1 or more; anything else is no link.
std::optional<SeedLink> parseSeedLink(std::string_view text);

} // namespace wk
