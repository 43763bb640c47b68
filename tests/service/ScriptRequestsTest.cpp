/*
 * Compares whole request URLs, upload bodies and query fragments with literal text, so the order
 * of parameters and the escaping are fixed character by character. Each table pairs the result of
 * a builder with the text expected from it. Nothing is sent; the builders are called and their
 * strings compared.
 */
#include "service/ScriptRequests.hpp"
#include "service/UserUploadsQuery.hpp"

#include "data/SortOrder.hpp"

#include <gtest/gtest.h>

namespace wk::seedscript {
namespace {

constexpr std::string_view kBase = "http://seeds.test/";
// Spelled out rather than joined from kBase, so a change in how the builders extend the base shows
// up as a failure.
const std::string kScript = "http://seeds.test/seedscript.php?";

TEST(ScriptRequests, EveryActionBuildsItsQueryInOrder)
{
    // The two targets differ in the form of their id, and the space in this version shows that
    // versions are escaped.
    const SeedTarget upload{"u12", "iOS", "0.9 beta"};
    const SeedTarget catalogue{"57", "PC", "1.8"};
    struct Case {
        std::string url;
        std::string query;
    };
    // Escaping works on UTF-8 bytes: a space becomes %20 and not a plus, a newline %0A, and é the
    // two bytes %C3%A9. An ampersand inside a seed, name or comment becomes %26 and so cannot
    // begin another parameter. For uploadSeed the seed text is given once and sent twice, as
    // filename and as seed. removeFav takes its id as a number or as text, and text keeps its
    // leading zeros, as "0057" shows.
    const Case cases[] = {
        {addUser(kBase, "ab12", "tok en&x"), "addUser=ab12&pushtoken=tok en&x"},
        {checkStat(kBase, "ab12"), "checkStat=Y&udid=ab12"},
        {checkSeed(kBase, "a&b=c?d", "version='1.8' OR version='1.9'", "PC"),
         "checkSeed=Yes&seed=a%26b%3Dc%3Fd&version=version%3D%271.8%27%20OR%20version%3D%271.9%27&platform=PC"},
        {uploadSeed(kBase, {"Sky é", "1.8", "Xbox", "ab12", "Jo & Al", "Go north\nthen up"}),
         "uploadSeed=Yes&filename=Sky%20%C3%A9&version=1.8&platform=Xbox&udid=ab12&from=Jo%20%26%20Al"
         "&addText=Go%20north%0Athen%20up&seed=Sky%20%C3%A9"},
        {addFav(kBase, 57, "PC", "ab12", "1.8 b"), "addFav=Yes&which=57&platform=PC&udid=ab12&version=1.8%20b"},
        {removeFav(kBase, 57, "PC", "ab12", "1.8"), "removeFav=Yes&which=57&platform=PC&udid=ab12&version=1.8"},
        {removeFav(kBase, std::string_view("0057"), "PC", "ab12", "1.8"),
         "removeFav=Yes&which=0057&platform=PC&udid=ab12&version=1.8"},
        {removeFav(kBase, std::string_view("7&udid=x"), "Android&a=b", "ab12", "1.8"),
         "removeFav=Yes&which=7%26udid%3Dx&platform=Android%26a%3Db&udid=ab12&version=1.8"},
        {rate(kBase, 4, upload, "ab12", "userUploads"),
         "rate=4&which=u12&udid=ab12&platform=iOS&version=0.9%20beta&prevScene=userUploads"},
        {checkVotes(kBase, "ab12", catalogue, "featured"),
         "checkVotes=ab12&which=57&platform=PC&version=1.8&prevScene=featured"},
        {fetchComments(kBase, upload), "fetchComments=Yes&which=u12&platform=iOS&version=0.9%20beta"},
        {checkNick(kBase, "ab12"), "checkNick=Y&udid=ab12"},
        {addNick(kBase, "Steve99", "ab12"), "addNick=Steve99&udid=ab12"},
        {addComment(kBase, "Steve99", upload, "ab12", "Nice & big = 5? yes", "s&d"),
         "addComment=Steve99&platform=iOS&which=u12&udid=ab12&comment=Nice%20%26%20big%20%3D%205%3F%20yes"
         "&seed=s%26d&version=0.9%20beta"},
        // A nickname as a hostile service might answer it stays one value.
        {addComment(kBase, "Al&udid=x", upload, "ab12", "hello there", "s"),
         "addComment=Al%26udid%3Dx&platform=iOS&which=u12&udid=ab12&comment=hello%20there&seed=s&version=0.9%20beta"},
        {getNews(kBase), "getNews=Y"},
        {getUserUploads(kBase, "PC", "WHERE version='1.8' AND status='approved' ORDER BY id DESC", 50, 25),
         "getUserUploads=Yes&platform=PC"
         "&sqlQuery=WHERE%20version%3D%271.8%27%20AND%20status%3D%27approved%27%20ORDER%20BY%20id%20DESC"
         "&start=50&pop=25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.url, kScript + c.query);
}

TEST(ScriptRequests, VersionClauseAndUploadBody)
{
    EXPECT_EQ(versionClause({"1.8"}), "version='1.8'");
    EXPECT_EQ(versionClause({"1.8", "1.8.1", "1.9"}), "version='1.8' OR version='1.8.1' OR version='1.9'");

    // Images are numbered from 1 and sent as standard base64, with the count last. The bytes are
    // chosen to produce both "/" and "+", and the lengths to show each padding: three bytes need
    // none, "ab" needs one sign and "x" two.
    EXPECT_EQ(uploadSeedBody({"\xff\xd8\xff", "ab", "\xfb\xff"}),
              "image_file1=/9j/&image_file2=YWI=&image_file3=+/8=&image_count=3");
    EXPECT_EQ(uploadSeedBody({"x"}), "image_file1=eA==&image_count=1");
}

TEST(UserUploadsQuery, BuildsTheFixedFragment)
{
    // The expected fragments spell out the order for the newest but reuse the rating text, so this
    // test fixes the wording of the first only.
    const std::string newest(sortOrder(SortKey::New).order);
    const std::string rating(sortOrder(SortKey::Rating).order);
    struct Case {
        std::vector<std::string> categories;
        std::vector<std::string> latest;
        std::string order;
        std::string fragment;
    };
    // Empty categories are skipped, and one final s is dropped in either case: "Caves" searches
    // for Cave, "SurvivalS" for Survival, while "Ice" stays whole. When no category remains, the
    // fragment starts with the versions and also asks for approved uploads.
    const Case cases[] = {
        {{"Caves", "", "Villages"},
         {"1.8", "1.8.1"},
         newest,
         "WHERE directions LIKE '%Cave%' OR directions LIKE '%Village%' AND version='1.8' OR version='1.8.1' "
         "ORDER BY id DESC"},
        {{"", ""},
         {"1.8", "1.8.1"},
         newest,
         "WHERE version='1.8' OR version='1.8.1' AND status='approved' ORDER BY id DESC"},
        {{"Ice", "Floating mountains", "SurvivalS"},
         {"0.9"},
         rating,
         "WHERE directions LIKE '%Ice%' OR directions LIKE '%Floating mountain%' OR directions LIKE '%Survival%' "
         "AND version='0.9' ORDER BY " +
             rating},
    };
    for (const Case& c : cases)
        EXPECT_EQ(userUploadsQuery(c.categories, c.latest, c.order), c.fragment);
}

} // namespace
} // namespace wk::seedscript
