// Rows as the catalogue can make them, and pages as "Load more" adds them.

#include "tests/featured/FeaturedFixture.hpp"

#include "data/SeedDatabase.hpp"
#include "platform/display/Text.hpp"
#include "platform/driver/ScreenReader.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

namespace wk {
namespace {

TEST_F(FeaturedTest, LoadMoreShowsTheNewRowsWhereTheButtonWasWithNothingMoving)
{
    open(testSeeds(120));
    scrollToEnd();
    // Newest first, the first page ends with seed 71; the button sits below it.
    ASSERT_EQ(lastSeedShown(), seedName(71));
    float lastRowTop = *textTop(seedName(71));
    float buttonTop = *textTop("Load more");
    ASSERT_TRUE(harness.tapText("Load more"));
    harness.advance(200);

    EXPECT_EQ(textTop(seedName(71)), lastRowTop) << "the rows already shown stay where they were";
    auto firstNew = textTop(seedName(70));
    ASSERT_TRUE(firstNew) << "the first new row is on screen without a scroll";
    EXPECT_GT(*firstNew, lastRowTop);
    EXPECT_LT(*firstNew, buttonTop + 40);
}

TEST_F(FeaturedTest, ASeedTextWithLineBreaksOrOfAnyLengthStaysOnItsRow)
{
    auto broken = testSeed(3);
    broken.seed = "two\nlines";
    broken.header = "header\r\nover two";
    auto huge = testSeed(2);
    huge.seed = "long" + std::string(200 * 1024, 'x');
    open({testSeed(1), huge, broken});

    EXPECT_TRUE(harness.hasText("two lines"));
    EXPECT_TRUE(harness.hasText("header over two"));
    bool foundLong = false;
    for (const VisibleText& shown : visibleTexts(harness.engine())) {
        EXPECT_EQ(shown.text.find('\n'), std::string::npos) << shown.text;
        if (!shown.text.starts_with("longxxx"))
            continue;
        foundLong = true;
        EXPECT_TRUE(shown.text.ends_with("..")) << "cut, and shown as cut";
        EXPECT_LT(shown.box.width, 320.0f);
        EXPECT_LT(shown.box.height, 25.0f) << "one line";
    }
    EXPECT_TRUE(foundLong) << "the long seed text is drawn, not left blank";
    EXPECT_TRUE(harness.expectOrder({"two lines", "longxxx", seedName(1)}));
}

TEST_F(FeaturedTest, APageThatReadsNoRowsSaysSoInsteadOfOfferingMore)
{
    // No download replaces the copy the list holds open.
    harness.network().drop("db.sqlite");
    open(testSeeds(80));
    // The list counted 80 rows; the rows past its first page vanish from that copy.
    {
        SQLite::Database db((harness.documents() / kSeedDatabaseFile).string(), SQLite::OPEN_READWRITE);
        db.exec("DELETE FROM PC WHERE id <= 30");
    }
    scrollToEnd();
    ASSERT_TRUE(harness.tapText("Load more"));
    harness.advance(200);
    scrollToEnd();
    EXPECT_FALSE(harness.hasText("Load more"));
    EXPECT_TRUE(harness.hasText("The rest of the list can't be read"));
}

} // namespace
} // namespace wk
