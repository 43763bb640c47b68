#pragma once

#include "seedservice/core/Failure.hpp"

#include <filesystem>
#include <string>

namespace seedservice {

class Store;

// Writes every plain file the app fetches into `folder`, laid out as the addresses read, so any web server
// can serve it: db.sqlite (the catalogue exported last into dataDir), its gzip copy beside it as
// db.sqlite.gz and under snapshots/<tag>.gz, db.sqlite.sha256 (its tag), the deltas under deltas/ and the
// approved screenshots under seeds/. Each file is written under another name and renamed into place, the
// catalogue last, so a reader never gets a half file nor a catalogue without its deltas; a file already
// published with the same bytes is left alone, so a web server's validators stay as they were. Says in a
// line what it did.
Result<std::string> publishExported(const std::filesystem::path& dataDir, const std::filesystem::path& folder);

// Exports the catalogue if it changed, then publishes it as publishExported does.
Result<std::string> publishFiles(Store& store, const std::filesystem::path& dataDir,
                                 const std::filesystem::path& folder);

} // namespace seedservice
