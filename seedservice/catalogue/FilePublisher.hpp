#pragma once

#include "seedservice/core/Failure.hpp"

#include <filesystem>
#include <string>

namespace seedservice {

class Store;

// Exports the catalogue if it changed and writes every plain file the app fetches into `folder`, laid out
// as the addresses read, so any web server can serve it: db.sqlite, its gzip copy beside it as
// db.sqlite.gz and under snapshots/<tag>.gz, db.sqlite.sha256 (its tag), the deltas under deltas/ and the
// approved screenshots under seeds/. Each file is written under another name and renamed into place, the
// catalogue last, so a reader never gets a half file nor a catalogue without its deltas. Says in a line
// what it did.
Result<std::string> publishFiles(Store& store, const std::filesystem::path& dataDir,
                                 const std::filesystem::path& folder);

} // namespace seedservice
