/*
 * Requests the share pages of seeds and uploads from the router and checks their HTML and status
 * codes. One test stores a seed full of markup characters and expects them escaped in the preview
 * tags; the other expects 404 for paths that name nothing public. The host is passed along with
 * each request because absolute picture addresses are built from it.
 */
#include "ServiceFixture.hpp"

#include <string>
#include <vector>

namespace {

class SharePagesTest : public ServiceFixture {
protected:
    seedservice::Response page(const std::string& path, const std::string& host = "seeds.example:8737")
    {
        seedservice::Request request{"GET", path, "", ""};
        request.host = host;
        return router().handle(request);
    }
};

TEST_F(SharePagesTest, ASeedsPageCarriesItsPreviewTagsWithEveryOutsideTextEscaped)
{
    seedservice::SeedRecord seed;
    seed.platform = "PC";
    // The small catalogue already uses PC ids 1 and 2, so 50 is free.
    seed.id = 50;
    // Holds all five characters that need escaping in HTML text or attributes: <, >, &, ' and ".
    seed.seed = "<b>x</b>&'\"";
    seed.header = "Caves <script>alert(1)</script>";
    seed.directions = "Walk \"north\" & dig.";
    // The trailing space is deliberate: the picture number follows the name directly, so the first
    // picture is "glacier 1.jpg", and its space must become %20 in the address.
    seed.filename = "glacier ";
    seed.pictures = 2;
    seed.version = "1.8";
    ASSERT_TRUE(store().insertSeeds({seed}, seedservice::UnknownVersions::Refuse).ok());

    auto answer = page("/s/PC/50");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentType, "text/html; charset=utf-8");
    const std::string& html = answer.body;
    EXPECT_NE(html.find("<meta property=\"og:title\" content=\"Caves &lt;script&gt;alert(1)&lt;/script&gt;\">"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<meta property=\"og:description\" content=\"Seed &lt;b&gt;x&lt;/b&gt;&amp;&#39;&quot; for "
                        "PC. Walk &quot;north&quot; &amp; dig.\">"),
              std::string::npos)
        << html;
    EXPECT_NE(
        html.find("<meta property=\"og:image\" content=\"http://seeds.example:8737/seeds/PC/1.8/glacier%201.jpg\">"),
        std::string::npos)
        << html;
    EXPECT_NE(html.find("<a href=\"worldkeys://seed/PC/50\">Open in Worldkeys</a>"), std::string::npos) << html;
    // The title's own tag appears as &lt;script&gt;, so a literal one would mean that some place
    // on the page left it unescaped.
    EXPECT_EQ(html.find("<script>"), std::string::npos);

    // A host that is not a host name names no picture address; the page keeps a relative one.
    auto odd = page("/s/PC/50", "x\"><script>");
    // A malformed host doesn't fail the request; only the scheme and host are dropped from the
    // picture address.
    ASSERT_EQ(odd.status, 200);
    EXPECT_NE(odd.body.find("content=\"/seeds/PC/1.8/glacier%201.jpg\""), std::string::npos) << odd.body;
}

TEST_F(SharePagesTest, WhatIsNotThereOrNotApprovedAnswers404)
{
    seedservice::StoredUpload pending;
    pending.platform = "PC";
    pending.seed = "waiting";
    pending.version = "1.8";
    pending.date = "2026-12-03";
    // Copied before the status changes, so the two uploads differ only in seed text and
    // moderation.
    seedservice::StoredUpload approved = pending;
    approved.seed = "shown";
    approved.status = seedservice::Moderation::Approved;
    auto stored = store().insertUploads({pending, approved}, [](seedservice::StoredUpload&) {});
    ASSERT_TRUE(stored.ok());
    // Results come back in the order inserted: index 0 is the pending upload, index 1 the approved
    // one.
    std::string pendingId = std::to_string(stored.value()[0].id);
    std::string approvedId = std::to_string(stored.value()[1].id);

    EXPECT_EQ(page("/u/PC/" + approvedId).status, 200);
    EXPECT_NE(page("/u/PC/" + approvedId).body.find("worldkeys://upload/PC/" + approvedId), std::string::npos);
    // Seed 1 exists, so "1x" and "1/extra" show that the whole path must match, not just its
    // start. The approved upload is also requested under iOS, where its id must not be found, and
    // the pending one under its correct platform, so only its status can hide it.
    const std::vector<std::string> missing{"/s/PC/999",
                                           "/s/Wii/1",
                                           "/s/PC/",
                                           "/s/PC/1x",
                                           "/s/PC/-1",
                                           "/s/PC",
                                           "/u/PC/" + pendingId,
                                           "/u/iOS/" + approvedId,
                                           "/s/PC/1/extra"};
    for (const std::string& path : missing)
        EXPECT_EQ(page(path).status, 404) << path;
}

} // namespace
