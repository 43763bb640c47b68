#pragma once

#include "seedservice/core/Failure.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace seedservice {

class Store;

// What the maintainer does by hand on a store: moderate uploads, publish news, switch a device's
// pictures off, bring in seeds. A running service sees the changes within a moment.
// Approving moves a pending upload's pictures where they are served; approving a rejected or withdrawn
// one is refused. Rejecting deletes a pending upload's pictures, and withdraws an approved one: out of
// the list, its pictures deleted. Each says in a line what it did.
Result<std::string> approveUpload(Store& store, const std::filesystem::path& dataDir, int64_t id);
Result<std::string> rejectUpload(Store& store, const std::filesystem::path& dataDir, int64_t id);
// The uploads waiting for a moderator as a table for the terminal, one line each, the oldest first.
Result<std::string> listWaitingUploads(Store& store, const std::filesystem::path& dataDir);
Result<int64_t> addNewsItem(Store& store, const std::string& header, const std::string& text,
                            std::chrono::system_clock::time_point when);
// value is "True" (no pictures on that device) or "False".
Status setDeviceStat(Store& store, const std::string& udid, const std::string& value);
// A JSON array of objects with the seed columns and "platform"; all are taken or none.
Result<int> importSeedsFile(Store& store, const std::filesystem::path& file);

// "03 Dec 2026": the day first, the year last, as the news page reads it.
std::string newsDate(std::chrono::system_clock::time_point when);

} // namespace seedservice
