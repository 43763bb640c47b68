#pragma once

#include <string>
#include <string_view>

namespace seedservice {

// The catalogue tables the app downloads, created in the given schema ("main" or an attached copy).
std::string catalogueSchema(std::string_view schema);

// The service's own tables: devices, votes, favourites, nicknames, comments, uploads, news, feed posts.
extern const char* const kServiceSchema;

} // namespace seedservice
