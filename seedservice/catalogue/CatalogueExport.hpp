#pragma once

#include "seedservice/core/Failure.hpp"

#include <filesystem>
#include <string>

namespace seedservice {

class Store;

// Writes <dataDir>/db.sqlite: the catalogue tables "PC", "iOS", "Xbox" and "Versions" and nothing else
// of the store, with a gzip copy beside it in <dataDir>/snapshots/<tag>.gz. Each file is made whole under
// another name (see PartFile) and renamed into place, the gzip copy first, so a reader never sees a
// half-written file nor a catalogue whose gzip copy is of another one. A catalogue the same as the one in
// place leaves both files as they are.
Status exportCatalogue(Store& store, const std::filesystem::path& dataDir);

// Where the gzip copy of the catalogue file with this content tag (see ContentTag) lives.
std::filesystem::path gzipCopyOf(const std::filesystem::path& dataDir, const std::string& tag);

} // namespace seedservice
