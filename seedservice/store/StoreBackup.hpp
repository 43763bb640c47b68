#pragma once

#include "seedservice/core/Failure.hpp"

#include <filesystem>
#include <string>

namespace seedservice {

// Copies the store's SQLite file through SQLite's online backup, as of one moment, while a running
// service goes on writing; the copy is checked and only then put under target's name. Says what it did.
Result<std::string> backupStore(const std::filesystem::path& storeFile, const std::filesystem::path& target);

} // namespace seedservice
