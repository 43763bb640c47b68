#pragma once

#include "platform/core/Result.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace wk {

// The name a delta answer goes by in A-IM and IM headers.
inline constexpr std::string_view kCatalogueDeltaFormat = "catalogue-delta";
// Beside db.sqlite on the server: the current catalogue's tag.
inline constexpr std::string_view kCatalogueTagPath = "db.sqlite.sha256";

// Where the delta from the catalogue tagged base to the one tagged target is served, below the files' base
// address: named by both tags, so its bytes never change under its name and any cache may keep it for good.
std::string catalogueDeltaPath(std::string_view base, std::string_view target);
// The file name in that path; whether a name is one is told by isCatalogueDeltaName.
std::string catalogueDeltaName(std::string_view base, std::string_view target);
bool isCatalogueDeltaName(std::string_view name);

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
