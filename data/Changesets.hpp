#pragma once

#include "data/CatalogueDelta.hpp"
#include "data/CatalogueDigest.hpp"
#include "platform/core/Result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wk {

// SQLite's session extension over the catalogue tables (kCatalogueTables), which must have primary keys.

// The changeset that turns the catalogue in `from` into the one in `to`; fails when their tables differ in
// shape, since a changeset cannot carry that.
Result<std::string> catalogueChangeset(const std::filesystem::path& from, const std::filesystem::path& to);
// One changeset that does what `first` and then `second` do.
Result<std::string> concatChangesets(std::string_view first, std::string_view second);

// Copies `held` to `result` and applies the delta to the copy in one transaction, which is committed only
// when every change met the row it expected and the tables' digest is the delta's. Given the digests of
// `held`, only the ranges of rows the delta changes are read again; without them, every row. `held` is
// never written; on failure `result` is removed. Gives the digests of `result`.
Result<CatalogueDigests> applyCatalogueDelta(const std::filesystem::path& held, const CatalogueDelta& delta,
                                             const std::filesystem::path& result,
                                             std::optional<CatalogueDigests> heldDigests = std::nullopt);

} // namespace wk
