/*
 * Drives the share menu of a seed's page with simulated taps and checks what leaves the app: the
 * mail file written to the Outbox folder and the feed posts the harness's network recorded. Each
 * test launches with its own seeds, opens a scene, lets it settle and then uses the menu, which
 * share() expects to find closed. htmlOf() and feedPosts() decode the results, so that the tests
 * compare readable text. Mails and sent requests both pile up within a test, so sentMail() works
 * for one mail per test and feedPosts() returns the earlier posts as well.
 */
#include "tests/seed/SeedFixture.hpp"

#include "platform/core/TextFile.hpp"
#include "platform/native/MailComposer.hpp"
#include "platform/net/Base64.hpp"
#include "seedservice/core/QueryString.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <filesystem>

namespace wk {
namespace {

// kShare is a spot on the seed's page; the other three lie on the menu that a tap there opens, and
// hit their entries only while it is up.
constexpr Point kShare{160, 458};
constexpr Point kSocial{160, 344};
constexpr Point kMail{160, 392};
constexpr Point kClose{160, 440};

class ShareTest : public SeedPageTest {
protected:
    // A failed ASSERT leaves only this helper: the choice is then not tapped, but the calling test
    // runs on.
    void share(Point choice)
    {
        harness.tap(kShare.x, kShare.y);
        harness.advance(500);
        ASSERT_TRUE(harness.hasText("Share this seed by:"));
        harness.tap(choice.x, choice.y);
        harness.advance(500);
    }
    // Opens the mail composer from the share menu and sends the mail; the text of the message written.
    std::string sentMail()
    {
        share(kMail);
        // EXPECT and not ASSERT in this helper, because ASSERT returns without a value and would
        // not compile in a function that returns a string.
        EXPECT_TRUE(harness.hasText("Stonebound Seed"));
        // "To:" comes empty, for the user to fill in.
        harness.tap(200, 84);
        harness.type("friend@example.com");
        EXPECT_TRUE(harness.tapText("Send"));
        harness.advance(500);
        EXPECT_TRUE(harness.hasText(MailComposer::kSentTitle));
        EXPECT_TRUE(harness.alertPress("Ok"));
        std::vector<std::filesystem::path> mails;
        // With an error code, a missing Outbox gives an empty listing instead of an exception, and
        // the size check below reports it.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(harness.documents() / "Outbox", error))
            mails.push_back(entry.path());
        EXPECT_EQ(mails.size(), 1u);
        return mails.empty() ? "" : readTextFile(mails.front()).value_or("");
    }
    // The HTML part of a sent mail, decoded.
    static std::string htmlOf(const std::string& mail)
    {
        auto part = mail.find("Content-Type: text/html");
        // The part's headers end at the first blank line, and its body ends at the line break
        // before the next boundary, which starts with two dashes.
        auto start = mail.find("\r\n\r\n", part);
        auto end = mail.find("\r\n--", start);
        // find() accepts npos as its start and then finds nothing, so the three searches can run
        // before any of them is checked.
        if (part == std::string::npos || start == std::string::npos || end == std::string::npos)
            return {};
        // The 4 is the length of the blank line's two CRLF pairs: with start 100 and end 180, the
        // 76 characters from 104 on are taken.
        std::string lines = mail.substr(start + 4, end - start - 4);
        // The base64 text is broken into lines; they are joined before decoding.
        std::erase_if(lines, [](char c) { return c == '\r' || c == '\n'; });
        return base64Decode(lines).value_or("");
    }
    // The feed posts that went to the social network, their fields decoded.
    std::vector<seedservice::QueryString> feedPosts()
    {
        std::vector<seedservice::QueryString> posts;
        for (const HttpRequest& request : harness.network().sent()) {
            // Requests to other addresses are left out, so the counts in the tests are of posts
            // alone.
            if (request.method == HttpRequest::Method::Post && request.url.find("me/feed") != std::string::npos)
                posts.push_back(seedservice::QueryString::parse(request.body, seedservice::PlusMeans::Plus).value());
        }
        return posts;
    }
    static int count(const std::string& text, const std::string& part)
    {
        int found = 0;
        // Goes on one character after each hit, so overlapping hits count too: "aa" is found twice
        // in "aaa".
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    }
};

TEST_F(ShareTest, AnIosSeedIsThePocketEditionInTheFeedPostAndInTheMail)
{
    auto seed = pageSeed(1, 2, "iOS", "0.10");
    launchWith({seed});
    harness.state().platform = "iOS";
    openFrom(kFeaturedScene, {std::int64_t{1}}, 1);
    ASSERT_TRUE(settle());

    share(kSocial);
    ASSERT_TRUE(harness.tapText("Log in"));
    ASSERT_TRUE(harness.runUntilText("Message Posted", 3000));
    // The alert has to go before sentMail() can tap the share button again.
    ASSERT_TRUE(harness.alertPress("Ok"));
    auto posts = feedPosts();
    ASSERT_EQ(posts.size(), 1u);
    // The three escaped bytes are a dash in UTF-8. A hex escape swallows every hex digit after it,
    // so the space that follows also ends the last one.
    EXPECT_EQ(*posts[0].find("message"),
              "I just found the seed 'seed001' in the iPhone app Worldkeys \xE2\x80\x94 For Stonebound. Extremely "
              "awesome seed for the Pocket Edition! Check it out!! " +
                  harness.app().options().settings.serviceBaseUrl + "s/iOS/1");
    EXPECT_EQ(*posts[0].find("name"), "The greatest collection of Stonebound seeds!");
    EXPECT_EQ(*posts[0].find("link"), harness.app().options().settings.storePageUrl);

    std::string mail = sentMail();
    EXPECT_NE(mail.find("Subject: Stonebound Seed"), std::string::npos);
    EXPECT_EQ(htmlOf(mail),
              "Hey,<br>I just found the seed 'seed001' in the iPhone app <b>Worldkeys \xE2\x80\x94 For "
              "Stonebound</b>. Extremely awesome seed for the Pocket Edition! Check it out!!<br><br>App "
              "link: " +
                  harness.app().options().settings.storePageUrl +
                  "<br>Seed link: " + harness.app().options().settings.serviceBaseUrl + "s/iOS/1");
    // Counted and not just searched for, so a picture attached twice fails as well as a missing
    // one.
    EXPECT_EQ(count(mail, "filename=\"iOS-shot1-1.jpg\""), 1);
    EXPECT_EQ(count(mail, "filename=\"iOS-shot1-2.jpg\""), 1);
}

TEST_F(ShareTest, WithPicturesOffTheMailHasNoAttachment)
{
    launchWith({pageSeed(1, 2)});
    // With stat set, the seed's two pictures stay out of the mail; the test before this one finds
    // both attached without it.
    harness.state().stat = true;
    openFrom(kFeaturedScene, {std::int64_t{1}}, 1);
    ASSERT_TRUE(settle());
    std::string mail = sentMail();
    EXPECT_NE(htmlOf(mail).find("for the PC version!"), std::string::npos);
    EXPECT_EQ(count(mail, "Content-Disposition: attachment"), 0);
}

TEST_F(ShareTest, AnUploadsMailAttachesItsTwoUploadScreenshots)
{
    launchWith({pageSeed(1, 1)});
    // Both were fetched on an earlier visit.
    for (int n : {1, 2})
        std::filesystem::copy_file(harness.serviceData() / "seeds" / "PC" / "1.8" / "shot1-1.jpg",
                                   harness.documents() / ("U-PC-up" + std::to_string(n) + ".jpg"));
    openFrom(kUserUploadsScene, {upload(7, 2)}, 1);
    ASSERT_TRUE(settle());
    std::string mail = sentMail();
    // The total alone would pass if one screenshot were attached twice; the counts by name rule
    // that out.
    EXPECT_EQ(count(mail, "Content-Disposition: attachment"), 2);
    EXPECT_EQ(count(mail, "filename=\"U-PC-up1.jpg\""), 1);
    EXPECT_EQ(count(mail, "filename=\"U-PC-up2.jpg\""), 1);
    EXPECT_NE(htmlOf(mail).find("Seed link: " + harness.app().options().settings.serviceBaseUrl + "u/PC/7"),
              std::string::npos);
}

TEST_F(ShareTest, AMailThatCannotBeWrittenSaysSo)
{
    launchWith({pageSeed(1, 0)});
    // A file where the outbox should be: the message has nowhere to go.
    ASSERT_TRUE(replaceTextFile(harness.documents() / "Outbox", "in the way"));
    openFrom(kFeaturedScene, {std::int64_t{1}}, 1);
    ASSERT_TRUE(settle());
    // The steps of sentMail() are written out here, since that helper expects the sent title and
    // one mail in the folder.
    share(kMail);
    harness.tap(200, 84);
    harness.type("friend@example.com");
    ASSERT_TRUE(harness.tapText("Send"));
    EXPECT_TRUE(harness.runUntilText(MailComposer::kFailed, 1000));
}

TEST_F(ShareTest, ASeedStringStaysTextInTheMailAndWholeInTheFeedPost)
{
    auto seed = pageSeed(1, 0);
    // Holds the five characters that HTML escaping replaces; the expected text below shows each in
    // its escaped form.
    seed.seed = "<b>x</b>'&\"";
    launchWith({seed});
    openFrom(kFeaturedScene, {std::int64_t{1}}, 1);
    ASSERT_TRUE(settle());
    std::string mail = sentMail();
    std::string html = htmlOf(mail);
    EXPECT_NE(html.find("the seed '&lt;b&gt;x&lt;/b&gt;&#39;&amp;&quot;' in the iPhone app"), std::string::npos);
    // The tag is searched for with its x, because the mail has a real bold tag around the app's
    // name.
    EXPECT_EQ(html.find("<b>x</b>"), std::string::npos);

    share(kSocial);
    ASSERT_TRUE(harness.tapText("Log in"));
    ASSERT_TRUE(harness.runUntilText("Message Posted", 3000));
    auto posts = feedPosts();
    ASSERT_EQ(posts.size(), 1u);
    // An ampersand separates the fields of a form body. Sent unencoded, it would end the message
    // right there.
    EXPECT_NE(posts[0].find("message")->find("the seed '<b>x</b>'&\"' in"), std::string::npos);
}

TEST_F(ShareTest, ACancelledLogInPostsNothingAndAFailedPostSaysSo)
{
    launchWith({pageSeed(1, 0)});
    openFrom(kFeaturedScene, {std::int64_t{1}}, 1);
    ASSERT_TRUE(settle());
    share(kSocial);
    ASSERT_TRUE(harness.tapText("Cancel"));
    // Time has to pass before the checks for absence, or a post sent by mistake might not have
    // shown yet.
    harness.advance(1000);
    EXPECT_TRUE(feedPosts().empty());
    EXPECT_FALSE(harness.hasText("Message Posted"));
    EXPECT_FALSE(harness.hasText("Post failed"));

    // The error is set for the feed address only, so the log-in still goes through and it is the
    // post that fails.
    harness.network().setStatus(500, "me/feed");
    share(kSocial);
    ASSERT_TRUE(harness.tapText("Log in"));
    ASSERT_TRUE(harness.runUntilText("Post failed", 3000));
    // A refused post is recorded too; exactly one means that it was not sent again.
    EXPECT_EQ(feedPosts().size(), 1u);
}

TEST_F(ShareTest, TheMenuSwallowsTouchesUntilItIsClosed)
{
    launchWith({pageSeed(1, 0), pageSeed(2, 0)});
    openFrom(kFeaturedScene, {std::int64_t{1}, std::int64_t{2}}, 1);
    ASSERT_TRUE(settle());
    harness.tap(kShare.x, kShare.y);
    harness.advance(500);
    // The seed string's line copies on a tap; under the menu's layer it must not.
    ASSERT_TRUE(harness.tapText("Seed:"));
    harness.advance(100);
    EXPECT_FALSE(harness.hasText("Copied"));
    harness.tap(kClose.x, kClose.y);
    harness.advance(500);
    EXPECT_FALSE(harness.hasText("Share this seed by:"));
    // The same tap copies now, so its lack of effect before was due to the menu and not to a
    // missed target.
    ASSERT_TRUE(harness.tapText("Seed:"));
    EXPECT_TRUE(harness.runUntilText("Copied", 500));
}

} // namespace
} // namespace wk
