#include "tests/information/InformationFixture.hpp"

#include "data/LocalFiles.hpp"
#include "platform/core/TextFile.hpp"
#include "platform/native/MailComposer.hpp"
#include "platform/native/OpenAddress.hpp"
#include "screens/parts/MenuRow.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <algorithm>
#include <iterator>

namespace wk {

namespace {

// In the order the menu shows them from top to bottom, since expectOrder is given this list as it
// stands.
const std::vector<std::string> kRowTexts{
    "News",          "About",         "What is a seed?", "Follow us", "Like us on facebook",
    "Tell a friend", "Rate this app", "Contact us"};

// Counts the names that start with the given text, so a folder such as "more/" and a full picture
// name both work.
int picturesUnder(const std::vector<std::string>& pictures, const std::string& folder)
{
    return static_cast<int>(std::count_if(pictures.begin(), pictures.end(),
                                          [&](const std::string& name) { return name.rfind(folder, 0) == 0; }));
}

TEST_F(InformationTest, OpenedFromTheUploadsListDoneReturnsThereEvenAfterAVisitToTheNews)
{
    openMoreFromUploads();
    ASSERT_TRUE(go("News"));
    EXPECT_EQ(scene(), kNewsScene);
    tapTitleButton();
    ASSERT_TRUE(settle());
    ASSERT_EQ(scene(), kMoreScene);

    // Values other than 0, so that the checks below can tell that leaving for the uploads list
    // reset them.
    harness.state().startp = 50;
    harness.state().popp = 100;
    tapTitleButton();
    ASSERT_TRUE(settle());
    EXPECT_EQ(scene(), kUserUploadsScene);
    EXPECT_EQ(harness.state().startp, 0);
    EXPECT_EQ(harness.state().popp, 0);
}

TEST_F(InformationTest, IconsShowOnlyWithPicturesOnAndTheRowsStayTheSame)
{
    // One app runs both passes, so the menu must take up the changed setting each time it is
    // opened.
    for (bool stat : {true, false}) {
        harness.state().stat = stat;
        openMoreFromFeatured();
        EXPECT_TRUE(harness.expectOrder(kRowTexts)) << "stat " << stat;
        // With stat true there are no icons; with stat false there are 8, one for each entry of
        // kRowTexts.
        EXPECT_EQ(picturesUnder(harness.picturesShown(), "more/"), stat ? 0 : 8) << "stat " << stat;
        // The text starts at the same place either way.
        ASSERT_TRUE(textBox("News"));
        EXPECT_FLOAT_EQ(textBox("News")->x, MenuRow::kTextLeft);
        tapTitleButton();
        ASSERT_TRUE(settle());
        ASSERT_EQ(scene(), kFeaturedScene);
    }
}

TEST_F(InformationTest, RateThisAppOpensTheReviewPageAndRecordsTrueWhateverTheFileHeld)
{
    const std::filesystem::path file = harness.documents() / kHasRatedFile;
    // The empty string stands for having no file at all: the loop then removes it instead of
    // writing an empty one.
    for (const char* before : {"f10 false 1", "60 false 60", "true", "some other text", ""}) {
        if (*before)
            ASSERT_TRUE(replaceTextFile(file, before));
        else
            std::filesystem::remove(file);
        // The list of opened addresses keeps growing over the passes, so each pass expects one
        // more than it started with.
        std::size_t opened = harness.openedUrls().size();
        openMoreFromFeatured();
        ASSERT_TRUE(harness.tapText("Rate this app"));
        harness.advance(200);
        // The whole file must read "true", so nothing of the earlier content may be left behind or
        // added to.
        EXPECT_EQ(readTextFile(file), "true") << "before: " << before;
        ASSERT_EQ(harness.openedUrls().size(), opened + 1);
        EXPECT_EQ(harness.openedUrls().back(), harness.app().context().settings.storeReviewUrl);
        tapTitleButton();
        ASSERT_TRUE(settle());
    }
}

TEST_F(InformationTest, TheSocialRowsOpenTheirPages)
{
    const AppSettings& settings = harness.app().context().settings;
    openMoreFromFeatured();
    ASSERT_TRUE(harness.tapText("Follow us"));
    harness.advance(200);
    ASSERT_TRUE(harness.tapText("Like us on facebook"));
    harness.advance(200);
    EXPECT_EQ(harness.openedUrls(), (std::vector<std::string>{settings.makerSocialUrl, settings.socialPageUrl}));
    EXPECT_EQ(scene(), kMoreScene);
}

TEST_F(InformationTest, SpacersAndTheLastRowDoNothing)
{
    openMoreFromFeatured();
    // The baseline for the highlight check: a row that lit up would add its picture to this list.
    auto picturesBefore = harness.picturesShown();
    // The first spacer lies under "What is a seed?", the second under "Rate this app"; the empty row at the end.
    ASSERT_TRUE(textBox("What is a seed?") && textBox("Rate this app") && textBox("Contact us"));
    // Positions are measured from the rows' own texts, so the taps follow the menu if it moves as
    // a whole. The offsets of 40 and 45 points do depend on the row and spacer heights.
    float firstSpacer = textBox("What is a seed?")->y + 40;
    float secondSpacer = textBox("Rate this app")->y + 40;
    float emptyRow = textBox("Contact us")->y + 45;
    for (float y : {firstSpacer, secondSpacer, emptyRow}) {
        harness.tap(160, y);
        harness.advance(50);
        // No highlight, no page, no mail, no address.
        EXPECT_EQ(harness.picturesShown(), picturesBefore) << "y " << y;
        // The first check comes after 50 ms, while a highlight would still be on; this longer wait
        // gives a page, mail or address time to appear.
        harness.advance(500);
        EXPECT_EQ(scene(), kMoreScene) << "y " << y;
        EXPECT_FALSE(harness.app().context().mail.isOpen()) << "y " << y;
        EXPECT_TRUE(harness.openedUrls().empty()) << "y " << y;
    }
}

TEST_F(InformationTest, APressedRowLightsUpAndGoesBackAfterItsAction)
{
    openMoreFromFeatured();
    ASSERT_TRUE(harness.tapText("Follow us"));
    // After a single frame the row is lit and the address has already been opened, so the action
    // does not wait for the highlight to end.
    harness.advance(Engine::kFrameMs);
    EXPECT_EQ(picturesUnder(harness.picturesShown(), "ui/rowHighlight.png"), 1);
    EXPECT_EQ(harness.openedUrls().size(), 1u);
    harness.advance(150);
    EXPECT_EQ(picturesUnder(harness.picturesShown(), "ui/rowHighlight.png"), 0);
}

constexpr const char* kFriend = "friend@example.com";

// What one mail row should produce. An empty "to" means the composer opens without an address and
// the test has to type one.
struct MailCase {
    const char* row;
    std::string to;
    std::string subject;
    std::string htmlBody;
};

TEST_F(InformationTest, TellAFriendAndContactUsWriteTheirMails)
{
    const AppSettings& settings = harness.app().context().settings;
    const MailCase cases[] = {
        {"Tell a friend", "", "Check this app out!!",
         "Hey! I'm using the iPhone & iPad app <b>Worldkeys \u2014 For Stonebound</b> to get all the latest and "
         "coolest Stonebound seeds!<br>You should check it out!!<br><br>App store link: " +
             settings.storePageUrl},
        {"Contact us", settings.supportEmail, "Contact", ""},
    };
    openMoreFromFeatured();
    for (const MailCase& mail : cases) {
        // Mails from earlier passes stay in the outbox, so the new one is found by comparing the
        // listings before and after.
        auto before = outbox();
        ASSERT_TRUE(harness.tapText(mail.row));
        harness.advance(600);
        ASSERT_TRUE(harness.app().context().mail.isOpen()) << mail.row;
        if (mail.to.empty()) {
            // Send first asks for the address that "To:" lacks.
            ASSERT_TRUE(harness.tapText("Send"));
            ASSERT_TRUE(harness.hasText(MailComposer::kNeedsAddress)) << mail.row;
            ASSERT_TRUE(harness.alertPress("Ok"));
            // Puts the typing into the "To:" field; the address typed next is expected as the
            // recipient of the written mail.
            harness.tap(200, 84);
            harness.type(kFriend);
        }
        ASSERT_TRUE(harness.tapText("Send"));
        harness.advance(600);
        EXPECT_TRUE(harness.hasText(MailComposer::kSentTitle)) << mail.row;
        ASSERT_TRUE(harness.alertPress("Ok"));
        std::vector<std::filesystem::path> written;
        // Both listings come sorted from outbox(), as set_difference requires. What remains is the
        // files this pass added, and there must be exactly one.
        std::ranges::set_difference(outbox(), before, std::back_inserter(written));
        ASSERT_EQ(written.size(), 1u) << mail.row;
        auto sent = readMail(written.front());
        ASSERT_TRUE(sent) << mail.row;
        EXPECT_EQ(sent->to, mail.to.empty() ? kFriend : mail.to);
        EXPECT_EQ(sent->subject, mail.subject);
        EXPECT_EQ(sent->htmlBody, mail.htmlBody);
        EXPECT_EQ(scene(), kMoreScene);
    }
}

class NoMailTest : public InformationTest {
protected:
    // Options given here replace the base class's default argument as a whole, so the number of
    // seeds has to be repeated.
    NoMailTest()
        : InformationTest({.seedsPerPlatform = 3, .mail = MailAvailability::Unavailable})
    {}
};

TEST_F(NoMailTest, TheMailRowsSayThatNoAccountIsSetUp)
{
    openMoreFromFeatured();
    for (const char* row : {"Tell a friend", "Contact us"}) {
        ASSERT_TRUE(harness.tapText(row));
        harness.advance(400);
        EXPECT_TRUE(harness.hasText("No mail account is set up on this device.")) << row;
        EXPECT_TRUE(harness.alertPress("Ok")) << row;
        // Time for the alert to close before its text is looked for again; the next row also needs
        // it out of the way.
        harness.advance(400);
        EXPECT_FALSE(harness.hasText("No mail account is set up on this device.")) << row;
    }
    // Neither row may leave a mail behind when no account can send it.
    EXPECT_TRUE(outbox().empty());
}

class NoOpenerTest : public InformationTest {
protected:
    NoOpenerTest()
        : InformationTest({.seedsPerPlatform = 3, .opener = UrlOpener::Missing})
    {}
};

TEST_F(NoOpenerTest, EveryLinkThatCannotOpenNamesItsAddressInAnAlert)
{
    const AppSettings& settings = harness.app().context().settings;
    struct Case {
        const char* control;
        std::string url;
    };
    // The first three entries are row texts that can be tapped as they stand. The last two are
    // labels that the loop compares with to choose a longer way to the control.
    const Case cases[] = {
        {"Follow us", settings.makerSocialUrl},
        {"Like us on facebook", settings.socialPageUrl},
        {"Rate this app", settings.storeReviewUrl},
        {"About's social button", settings.socialPageUrl},
        {"the rating prompt's Rate this app", settings.storeReviewUrl},
    };
    for (const Case& c : cases) {
        std::string control = c.control;
        if (control == "About's social button") {
            openMoreFromFeatured();
            ASSERT_TRUE(go("About"));
            harness.tap(160, 64 + 367);
        } else if (control == "the rating prompt's Rate this app") {
            // The tenth showing of the list asks for a rating.
            ASSERT_TRUE(replaceTextFile(harness.documents() / kHasRatedFile, "f10 false 10"));
            // Going to the menu and back shows the featured list once more, which is what brings
            // up the prompt.
            openMoreFromFeatured();
            tapTitleButton();
            ASSERT_TRUE(settle());
            ASSERT_TRUE(harness.runUntilText("Rate this app", 1000));
            ASSERT_TRUE(harness.alertPress("Rate this app"));
        } else {
            openMoreFromFeatured();
            ASSERT_TRUE(harness.tapText(control));
        }
        harness.advance(400);
        EXPECT_TRUE(harness.hasText(cannotOpenMessage(c.url))) << control;
        EXPECT_TRUE(harness.alertPress("Ok")) << control;
        harness.advance(400);
        EXPECT_FALSE(harness.hasText(c.url)) << control;
        // Back to the featured list for the next control.
        while (scene() != kFeaturedScene) {
            tapTitleButton();
            ASSERT_TRUE(settle());
        }
    }
}

} // namespace

} // namespace wk
