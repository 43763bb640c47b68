#pragma once

#include "service/UploadRecord.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace wk {

// A favourite as the favourites list hands it to the seed page: which platform's table, which seed.
struct FavouriteRef {
    std::string platform;
    std::int64_t id = 0;

    bool operator==(const FavouriteRef&) const = default;
};

// One row of the list last built, as the seed page reads it: a seed id (featured and older-versions lists),
// a favourite reference (favourites) or a whole upload record (user uploads). The record is held by pointer:
// it never changes once received, and inline it would make every entry of a long id list ten times larger.
using PageEntry = std::variant<std::int64_t, FavouriteRef, std::shared_ptr<const UploadRecord>>;

} // namespace wk
