#pragma once

#include "seedservice/core/Failure.hpp"

#include <cstddef>
#include <filesystem>
#include <string>

namespace seedservice {

// How many catalogues back a client may be and still get a delta rather than the whole file.
inline constexpr std::size_t kKeptGenerations = 16;

// <dataDir>/deltas/<tag>.delta: for each of the last kKeptGenerations catalogues, the delta (see
// wk::CatalogueDelta) from it to the newest; the newest has an empty one to itself.
std::filesystem::path deltaFrom(const std::filesystem::path& dataDir, const std::string& baseTag);
// The same delta under the name wk::catalogueDeltaName gives it, whose bytes never change; those to the
// catalogue before the newest are kept one export longer.
std::filesystem::path deltaBetween(const std::filesystem::path& dataDir, const std::string& baseTag,
                                   const std::string& targetTag);

// Brings the deltas up to `next` (the catalogue copy tagged nextTag, not yet in place) from `previous`
// (the file in place now, if any): each kept delta is joined with the change from previous to next, so a
// client of any kept generation gets one delta. When the two cannot be compared (another table layout),
// the older deltas are dropped. Every file is written under another name and renamed into place.
Status writeCatalogueDeltas(const std::filesystem::path& dataDir, const std::filesystem::path& previous,
                            const std::filesystem::path& next, const std::string& nextTag);

} // namespace seedservice
