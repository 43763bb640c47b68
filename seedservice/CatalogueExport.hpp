#pragma once

#include "seedservice/Result.hpp"

#include <filesystem>

namespace seedservice {

class Store;

// Writes <dataDir>/db.sqlite: the catalogue tables "PC", "iOS", "Xbox" and "Versions" and nothing else
// of the store. The copy is made under another name and renamed into place, so a reader never sees a
// half-written file.
Status exportCatalogue(Store& store, const std::filesystem::path& dataDir);

} // namespace seedservice
