/*
 * Checks escapeUrlValue and unescapeUrlValue as a pair: a table row holds a plain and an escaped
 * text, and one test body runs it in both directions. Separate tests cover views into longer text
 * and input that the escaper would write differently.
 */
#include "platform/net/UrlEscape.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

struct EscapeCase {
    std::string plain;
    std::string escaped;
};

class UrlEscapeTable : public testing::TestWithParam<EscapeCase> {};

TEST_P(UrlEscapeTable, EscapesAndComesBack)
{
    const auto& c = GetParam();
    EXPECT_EQ(escapeUrlValue(c.plain), c.escaped);
    EXPECT_EQ(unescapeUrlValue(c.escaped), c.plain);
}

INSTANTIATE_TEST_SUITE_P(
    Values, UrlEscapeTable,
    testing::Values(EscapeCase{"", ""}, EscapeCase{"AZaz09-._~", "AZaz09-._~"}, EscapeCase{"a b&c=d", "a%20b%26c%3Dd"},
                    EscapeCase{"1+1/2?#%", "1%2B1%2F2%3F%23%25"},
                    EscapeCase{"version='1.8' OR version='1.9'", "version%3D%271.8%27%20OR%20version%3D%271.9%27"},
                    EscapeCase{"\xc3\xa9\n", "%C3%A9%0A"}, EscapeCase{std::string("a\0b", 3), "a%00b"}));

TEST(UrlEscape, ReadsOnlyTheViewNotBeyondIt)
{
    std::string text = "ab cd";
    EXPECT_EQ(escapeUrlValue(std::string_view(text).substr(0, 3)), "ab%20");
    // The view is just "%41"; reading on into the text behind it would give "AB".
    EXPECT_EQ(unescapeUrlValue(std::string_view("%41%42").substr(0, 3)), "A");
}

// A plus sign stays a plus sign, because a space is written as %20.
TEST(UrlEscape, UnescapeKeepsPlusAndLowerCaseHex) { EXPECT_EQ(unescapeUrlValue("a+b%2fc"), "a+b/c"); }

} // namespace
} // namespace wk
