#pragma once

#include "seedservice/core/Failure.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace seedservice {

enum class UploadOrder { Newest, Rating };

// What a user-uploads query fragment asks for: uploads whose description holds any of the words
// (none: no word condition) and whose version is any of the versions, in the given order.
struct UploadFilter {
    std::vector<std::string> words;
    std::vector<std::string> versions;
    UploadOrder order = UploadOrder::Newest;
};

// One text per platform and filter, the same for the same filter however the fragment was spelt.
std::string filterKey(std::string_view platform, const UploadFilter& filter);

// Reads the fragment the app builds for its user-uploads list. The fragment is never run as SQL:
// only the exact forms the app produces are understood, anything else is a failure.
Result<UploadFilter> parseUploadQuery(std::string_view fragment);

// Reads a clause of the form version='a' OR version='b' into its versions.
Result<std::vector<std::string>> parseVersionClause(std::string_view clause);

} // namespace seedservice
