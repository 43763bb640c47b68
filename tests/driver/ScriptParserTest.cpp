/*
 * Feeds script text to Driver::parseText and checks the commands or the error that come back; no
 * command is run. One test parses a whole script and looks at its commands by index, the other
 * gives one bad line at a time and looks for a fragment of the message.
 */
#include "platform/driver/Driver.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

TEST(ScriptParser, ReadsEveryCommandAndSkipsBlanksAndComments)
{
    // Lines that hold just spaces, tabs or carriage returns count as blank. Of the 19 lines one is
    // a comment and three are blank, which leaves 15 commands.
    auto script = Driver::parseText("# a tour\n"
                                    "\n"
                                    "tap \"Load \\\"more\\\" \\\\ now\"\n"
                                    "  tap 160,240\r\n"
                                    "\r\r\r\n"
                                    " \r\t\r\n"
                                    "drag 300,200 -> 20.5,200\n"
                                    "type \"hello world\"\n"
                                    "key backspace\n"
                                    "wait 500\n"
                                    "until-text \"Comments\" 5000\n"
                                    "expect-text \"\"\n"
                                    "expect-no-text \"Error\"\n"
                                    "expect-order \"A\" \"B\" \"C\"\n"
                                    "drag-until \"Row 30\" 160,400 -> 160,100\n"
                                    "drag-until \"Row 9\" 160,400 -> 160,100 3\n"
                                    "alert-press \"Yes\"\n"
                                    "shot out/first.png\n"
                                    "until-idle 3000\n",
                                    "tour.txt");
    ASSERT_TRUE(script.ok()) << script.error();
    const auto& commands = script.value().commands;
    ASSERT_EQ(commands.size(), 15u);
    EXPECT_EQ(commands[0].kind, CommandKind::TapText);
    // Inside quotes a backslash escapes a quote or another backslash.
    EXPECT_EQ(commands[0].texts.front(), "Load \"more\" \\ now");
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_EQ(commands[1].kind, CommandKind::TapPoint);
    EXPECT_FLOAT_EQ(commands[1].from.y, 240);
    // The source is kept without the two leading spaces and the carriage return.
    EXPECT_EQ(commands[1].source, "tap 160,240");
    EXPECT_FLOAT_EQ(commands[2].to.x, 20.5f);
    EXPECT_EQ(commands[4].key, Key::Backspace);
    EXPECT_EQ(commands[5].ms, 500);
    EXPECT_EQ(commands[6].ms, 5000);
    EXPECT_EQ(commands[7].texts.front(), "");
    EXPECT_EQ(commands[9].texts, (std::vector<std::string>{"A", "B", "C"}));
    // Without a count at the end of the line, drag-until gets 10.
    EXPECT_EQ(commands[10].repeat, 10);
    EXPECT_EQ(commands[11].repeat, 3);
    EXPECT_EQ(commands[12].kind, CommandKind::AlertPress);
    EXPECT_EQ(commands[13].file, "out/first.png");
    EXPECT_EQ(commands[14].kind, CommandKind::UntilIdle);
    EXPECT_EQ(commands[14].ms, 3000);
}

TEST(ScriptParser, ErrorsNameTheScriptAndTheLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"jump 1,2", "unknown command"},
        {"tap", "expected a quoted text or x,y"},
        {"tap 160", "expected a quoted text or x,y"},
        {"tap \"open", "not closed"},
        {"tap \"a\\nb\"", "backslash"},
        {"drag 1,2 3,4", "x,y -> x,y"},
        {"drag 1,2 ->", "x,y -> x,y"},
        {"wait soon", "milliseconds"},
        {"wait -5", "milliseconds"},
        {"until-text \"A\"", "time limit"},
        {"until-idle", "milliseconds"},
        {"until-idle \"soon\"", "milliseconds"},
        {"key hyper", "expected a key"},
        {"expect-order \"A\"", "two or more"},
        {"drag-until \"A\" 1,2 -> 3,4 0", "at least 1"},
        {"expect-text \"A\" \"B\"", "unexpected text"},
        {"expect-text Word", "quoted text"},
        {"shot", "file name"},
    };
    for (auto& [line, complaint] : cases) {
        auto script = Driver::parseText("wait 10\n\n" + std::string(line) + "\n", "bad.txt");
        // Stops at the first line that parses, since the checks below need an error to read.
        ASSERT_FALSE(script.ok()) << line;
        EXPECT_NE(script.error().find("bad.txt:3: "), std::string::npos) << script.error();
        EXPECT_NE(script.error().find(complaint), std::string::npos) << script.error();
    }
}

} // namespace
} // namespace wk
