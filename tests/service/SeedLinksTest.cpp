/*
 * Checks that seed links survive being written and read back, in the app's own scheme and as web
 * addresses, and that anything else is refused with an empty result.
 */
#include "service/SeedLinks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wk {
namespace {

TEST(SeedLinks, ReadBothFormsOfEveryLinkTheyWrite)
{
    const SeedLink seed{SeedLink::Kind::Seed, "PC", 42};
    const SeedLink upload{SeedLink::Kind::Upload, "Xbox", 7};
    EXPECT_EQ(appLink(seed), "worldkeys://seed/PC/42");
    EXPECT_EQ(appLink(upload), "worldkeys://upload/Xbox/7");
    EXPECT_EQ(webLink("http://127.0.0.1:8737/", seed), "http://127.0.0.1:8737/s/PC/42");
    EXPECT_EQ(webLink("https://seeds.example/app/", upload), "https://seeds.example/app/u/Xbox/7");
    for (const SeedLink& link : {seed, upload}) {
        EXPECT_EQ(parseSeedLink(appLink(link)), link);
        EXPECT_EQ(parseSeedLink(webLink("https://seeds.example/app/", link)), link);
    }
    // A query and a fragment after the id are ignored.
    EXPECT_EQ(parseSeedLink("http://host:1/s/iOS/3?ref=mail#top"), (SeedLink{SeedLink::Kind::Seed, "iOS", 3}));
}

TEST(SeedLinks, RefuseEverythingElse)
{
    // An id must be a positive number in its one plain spelling, so 0, -1, 1x and 01 all fail, and
    // twenty nines are too large for 64 bits. The scheme must match in case, and the platform must
    // be a known one.
    for (const char* text :
         {"", "worldkeys://", "worldkeys://seed/PC", "worldkeys://seed/PC/", "worldkeys://seed/Wii/1",
          "worldkeys://seed/PC/0", "worldkeys://seed/PC/-1", "worldkeys://seed/PC/1x", "worldkeys://seed/PC/01",
          "worldkeys://seed/PC/1/2", "worldkeys://seeds/PC/1", "worldkeys://seed/PC/99999999999999999999",
          "ftp://host/s/PC/1", "http://host", "http://host/x/PC/1", "file:///s/PC/1", "WORLDKEYS://seed/PC/1"})
        EXPECT_EQ(parseSeedLink(text), std::nullopt) << text;
}

} // namespace
} // namespace wk
