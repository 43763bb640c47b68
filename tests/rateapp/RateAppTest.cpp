/*
 * Drives checkHasRated through the one thing it keeps between calls, the text of hasRated.txt.
 * That text is either "true" or a stage, the word false and a count. A call raises the count, and
 * a call that finds it at the threshold of stage f10 or 60 shows the prompt instead. "Nope" moves
 * on to the next stage with count 1, while rating opens the review address and writes "true".
 */
#include "screens/rateapp.hpp"

#include "platform/core/TextFile.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/System.hpp"

#include "tests/widgets/TestScreen.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kReviewUrl = "https://store.test/review";
constexpr const char* kMessage =
    "If you find this app helpful, please help us out by rating it on the App Store. It would help us a lot!";

class RateAppTest : public ::testing::Test {
protected:
    // The opener given to System records the address and reports success, so a test can see what
    // would have been opened.
    RateAppTest()
        : alerts(screen.engine())
        , system([this](const std::string& url) { return opened.push_back(url), true; })
    {}

    fs::path file() const { return screen.documents() / "hasRated.txt"; }
    void write(const std::string& text) { replaceTextFile(file(), text); }
    std::string read() const { return readTextFile(file()).value_or("<missing>"); }
    std::optional<AlertId> check()
    {
        return checkHasRated(screen.engine().scope(), screen.documents(), alerts, system, kReviewUrl);
    }
    bool prompting() { return screen.findText(kMessage) != nullptr; }

    // Members are built in this order: alerts takes the engine of screen, so screen has to come
    // first.
    testing::TestScreen screen;
    Alerts alerts;
    std::vector<std::string> opened;
    System system;
};

TEST_F(RateAppTest, CountersRiseUntilTheirStageThreshold)
{
    struct Case {
        std::string before;
        std::string after;
    };
    // The last stage does not prompt: at 100 its count starts again from 1.
    const Case cases[] = {
        {"f10 false 1", "f10 false 2"},
        {"f10 false 9", "f10 false 10"},
        {"60 false 1", "60 false 2"},
        {"60 false 59", "60 false 60"},
        {"9999999 false 1", "9999999 false 2"},
        {"9999999 false 99", "9999999 false 100"},
        {"9999999 false 100", "9999999 false 1"},
    };
    for (const Case& c : cases) {
        write(c.before);
        EXPECT_FALSE(check()) << c.before;
        EXPECT_EQ(read(), c.after) << c.before;
    }
    EXPECT_FALSE(alerts.isShowing());
}

TEST_F(RateAppTest, AFreshInstallationPromptsAtTheTenthCall)
{
    write("f10 false 1");
    // The count starts at 1, so nine calls bring it to 10 without a prompt; the tenth call finds
    // 10 and asks.
    for (int call = 1; call <= 9; ++call)
        check();
    EXPECT_EQ(read(), "f10 false 10");
    EXPECT_FALSE(prompting());

    auto prompt = check();
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompting());
    EXPECT_NE(screen.findText("Rate this app"), nullptr);
    EXPECT_NE(screen.findText("Nope"), nullptr);
    EXPECT_EQ(read(), "f10 false 10");

    // Closed without a button: nothing is written and the next call asks again.
    alerts.close(*prompt);
    EXPECT_FALSE(prompting());
    EXPECT_EQ(read(), "f10 false 10");
    ASSERT_TRUE(check());
    ASSERT_TRUE(screen.tapText("Nope"));
    EXPECT_EQ(read(), "60 false 1");
    EXPECT_TRUE(opened.empty());
}

TEST_F(RateAppTest, TheAnswersOfThePrompt)
{
    struct Case {
        std::string threshold;
        std::string button;
        std::string after;
    };
    const Case cases[] = {
        {"60 false 60", "Nope", "9999999 false 1"},
        {"f10 false 10", "Rate this app", "true"},
        {"60 false 60", "Rate this app", "true"},
    };
    for (const Case& c : cases) {
        opened.clear();
        write(c.threshold);
        ASSERT_TRUE(check()) << c.threshold;
        ASSERT_TRUE(screen.tapText(c.button)) << c.button;
        EXPECT_EQ(read(), c.after) << c.threshold << " " << c.button;
        // Comparing the whole list also catches an address opened twice, or one opened after
        // "Nope".
        EXPECT_EQ(opened, c.after == "true" ? std::vector<std::string>{kReviewUrl} : std::vector<std::string>{});
    }
}

TEST_F(RateAppTest, RatedMissingAndForeignFilesAreLeftAlone)
{
    write("true");
    // With the file's time set back a day, rewriting even the same text would show as a changed
    // time.
    auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(file(), old);
    for (int call = 0; call < 3; ++call)
        EXPECT_FALSE(check());
    EXPECT_EQ(read(), "true");
    EXPECT_EQ(fs::last_write_time(file()), old);

    // The format is matched strictly: a trailing newline, a doubled space, "true" before a count
    // or a count that is no number makes the text foreign, and it must survive unchanged.
    for (const char* foreign : {"", "hello", "f10 false 1\n", "f10 true 3", "60 false x", "f10  false 10"}) {
        write(foreign);
        EXPECT_FALSE(check()) << foreign;
        EXPECT_EQ(read(), foreign);
    }
    fs::remove(file());
    EXPECT_FALSE(check());
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_FALSE(alerts.isShowing());
}

} // namespace
} // namespace wk
