/*
 * Feeds StoreAddress::parse a table of texts and checks which are accepted and what they turn
 * into. A sqlite: text yields the folder after its prefix, relative ones included. A PostgreSQL
 * URL is kept whole, percent escapes and all, under either spelling of its scheme.
 */
#include "seedservice/store/StoreAddress.hpp"

#include <gtest/gtest.h>

using seedservice::StoreAddress;

TEST(StoreAddress, NamesASqliteFolderOrAPostgresUrlAndNothingElse)
{
    struct Case {
        const char* text;
        bool ok;
        StoreAddress::Kind kind;
        const char* where;
    };
    // In refused rows the kind and the place only fill the struct, as the loop moves on before
    // comparing them. A prefix without a folder is refused, and so is a bare path.
    const std::vector<Case> cases{
        {"sqlite:/var/lib/seedservice", true, StoreAddress::Kind::Sqlite, "/var/lib/seedservice"},
        {"sqlite:data", true, StoreAddress::Kind::Sqlite, "data"},
        {"sqlite:", false, StoreAddress::Kind::Sqlite, ""},
        {"postgresql://seed@db.example.org:5432/seeds", true, StoreAddress::Kind::Postgres,
         "postgresql://seed@db.example.org:5432/seeds"},
        {"postgres://seed@%2Frun%2Fpostgresql/seeds", true, StoreAddress::Kind::Postgres,
         "postgres://seed@%2Frun%2Fpostgresql/seeds"},
        {"/var/lib/seedservice", false, StoreAddress::Kind::Sqlite, ""},
        {"mysql://seed:secret@db/seeds", false, StoreAddress::Kind::Sqlite, ""},
        {"", false, StoreAddress::Kind::Sqlite, ""},
    };
    for (const Case& c : cases) {
        auto address = StoreAddress::parse(c.text);
        ASSERT_EQ(address.ok(), c.ok) << c.text;
        if (!c.ok) {
            // A mistyped URL may carry a password: the refusal never repeats it.
            EXPECT_EQ(address.error().find("secret"), std::string::npos) << address.error();
            continue;
        }
        EXPECT_EQ(address.value().kind, c.kind) << c.text;
        const std::string where =
            c.kind == StoreAddress::Kind::Sqlite ? address.value().folder.string() : address.value().url;
        EXPECT_EQ(where, c.where) << c.text;
    }
}
