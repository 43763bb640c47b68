/*
 * Picks the kind of store from the prefix alone: sqlite: gives a folder, a PostgreSQL scheme keeps
 * the whole text as the URL, and everything else is a Failure.
 */
#include "seedservice/store/StoreAddress.hpp"

namespace seedservice {

Result<StoreAddress> StoreAddress::parse(std::string_view text)
{
    constexpr std::string_view kSqlite = "sqlite:";
    if (text.starts_with(kSqlite)) {
        if (text.size() == kSqlite.size())
            return Failure{"sqlite: needs a folder, as in sqlite:/var/lib/seedservice"};
        // Only the prefix is cut off, so sqlite:data gives the relative folder data and
        // sqlite:/srv/x an absolute one.
        return sqlite(std::filesystem::path(text.substr(kSqlite.size())));
    }
    for (std::string_view scheme : {"postgresql://", "postgres://"}) {
        if (text.starts_with(scheme)) {
            StoreAddress address;
            address.kind = Kind::Postgres;
            address.url = std::string(text);
            return address;
        }
    }
    // Not echoed: a mistyped URL may still carry a password.
    return Failure{"a store is sqlite:DIR or postgresql://user@host:port/db"};
}

StoreAddress StoreAddress::sqlite(std::filesystem::path folder)
{
    StoreAddress address;
    address.folder = std::move(folder);
    return address;
}

} // namespace seedservice
