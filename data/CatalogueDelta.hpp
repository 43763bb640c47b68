#pragma once

#include "platform/core/Result.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace wk {

// The name a delta answer goes by in A-IM and IM headers.
inline constexpr std::string_view kCatalogueDeltaFormat = "catalogue-delta";

// What turns the catalogue file tagged `base` into the one tagged `target`: a changeset of the catalogue
// tables, and the digest (catalogueDigest) those tables have once it is applied. Tags and digests are
// SHA-256 hex; base == target with an empty changeset says the catalogue is unchanged.
struct CatalogueDelta {
    std::string base;
    std::string target;
    std::string digest;
    std::string changeset;
};

// A short text head naming base, target, digest and the changeset's size, then the changeset, deflated.
std::string encodeCatalogueDelta(const CatalogueDelta& delta);
// Refuses anything but a whole delta whose changeset, inflated, is at most maxChangesetBytes.
Result<CatalogueDelta> decodeCatalogueDelta(std::string_view bytes, std::size_t maxChangesetBytes);

} // namespace wk
