#pragma once

#include "seedservice/core/Failure.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace seedservice {

// Where the store is: "sqlite:DIR" (the store file in folder DIR) or a PostgreSQL connection URL
// ("postgresql://user@host:port/db", handed to libpq as it is).
struct StoreAddress {
    enum class Kind { Sqlite, Postgres };

    Kind kind = Kind::Sqlite;
    std::filesystem::path folder;
    std::string url;

    static Result<StoreAddress> parse(std::string_view text);
    static StoreAddress sqlite(std::filesystem::path folder);
};

} // namespace seedservice
