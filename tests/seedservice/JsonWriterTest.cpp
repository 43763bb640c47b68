/*
 * Holds the hand-written JSON output to what nlohmann::json produces, byte for byte. Single
 * strings go through both writers and are then parsed, which covers escapes and malformed UTF-8. A
 * nested document is built once by chained calls and once as a tree, to check commas, empty
 * containers and the limits of 64-bit integers.
 */
#include "seedservice/core/JsonWriter.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// How the answers were written before, and how the app reads them.
std::string dumped(const nlohmann::json& json)
{
    // Indent -1 gives compact output and false leaves non-ASCII characters unescaped. The replace
    // handler puts U+FFFD for malformed UTF-8, where the default would throw.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string written(std::string_view text)
{
    std::string out;
    seedservice::appendJsonString(out, text);
    return out;
}

} // namespace

TEST(JsonWriterTest, StringsAreEscapedAsBeforeAndReadBackAsSent)
{
    struct Case {
        const char* name;
        std::string text;
        // What a reader gets back; empty when it is the text itself.
        std::string readBack = {};
    };
    // The number of replacements matters: \xe2\x82 is a valid start cut short and becomes one
    // U+FFFD, while \xed\xa0\x80 becomes three, as \xa0 may not follow \xed. The control
    // characters need an explicit length because the first of them is NUL.
    const Case cases[] = {
        {"empty", ""},
        {"plain", "Caves under the village"},
        {"quote and backslash", "say \"hi\" \\ bye \\\""},
        {"short escapes", "\b\f\n\r\t"},
        {"other controls", std::string("\x00\x01\x1f\x0b", 4)},
        {"delete and slash stay", "\x7f/</script>"},
        {"two, three and four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"last code point", "\xf4\x8f\xbf\xbf"},
        {"lone continuation", "a\x80z", "a\xef\xbf\xbdz"},
        {"invalid leads", "\xc0\xc1\xf5\xff", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"overlong", "\xc0\xaf\xe0\x80\xaf", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"cut short, then text", "\xe2\x82x\xf0\x9f\x98\"", "\xef\xbf\xbdx\xef\xbf\xbd\""},
        {"cut short at the end", "ok\xf0\x9f\x98", "ok\xef\xbf\xbd"},
        {"a lead where a continuation belongs", "\xc3\xc3\xa9", "\xef\xbf\xbd\xc3\xa9"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string out = written(test.text);
        // Equal bytes show agreement with the library; parsing then shows what a reader receives.
        EXPECT_EQ(out, dumped(test.text));
        auto parsed = nlohmann::json::parse(out);
        ASSERT_TRUE(parsed.is_string());
        EXPECT_EQ(parsed.get<std::string>(), test.readBack.empty() ? test.text : test.readBack);
    }
}

TEST(JsonWriterTest, NestedValuesMatchTheTreeTheyReplace)
{
    std::string out;
    seedservice::JsonWriter json(out);
    json.beginArray();
    // The library's objects sort their keys, whereas the writer keeps the order of the calls.
    // Fields must therefore be written alphabetically here for the texts to match.
    json.beginObject().field("message", "hi\n").field("nickname", "Ann").endObject();
    json.beginObject().endObject();
    json.beginArray().endArray();
    json.beginObject()
        .field("big", std::numeric_limits<int64_t>::max())
        .field("small", std::numeric_limits<int64_t>::min())
        .field("zero", 0)
        .endObject();
    json.beginArray().value(42).value("x").endArray();
    json.endArray();

    nlohmann::json tree = nlohmann::json::array();
    // Listed in the other order on purpose of no effect: the tree still dumps "message" before
    // "nickname".
    tree.push_back({{"nickname", "Ann"}, {"message", "hi\n"}});
    tree.push_back(nlohmann::json::object());
    tree.push_back(nlohmann::json::array());
    tree.push_back(
        {{"big", std::numeric_limits<int64_t>::max()}, {"small", std::numeric_limits<int64_t>::min()}, {"zero", 0}});
    tree.push_back(nlohmann::json::array({42, "x"}));
    EXPECT_EQ(out, dumped(tree));
}
