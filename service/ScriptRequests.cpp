/*
 * Builds the addresses of the script's actions and the form body that goes with an upload; nothing
 * is sent from here. The address functions put the action's key first and pass their pairs to
 * scriptUrl, which joins them in the order listed and escapes just the values marked for it.
 * Values without the mark go in raw, so callers must supply ones free of characters that mean
 * something in a query, such as "&" or "#". The results are strings of their own and depend on
 * nothing but the arguments.
 */
#include "service/ScriptRequests.hpp"

#include "platform/net/Base64.hpp"
#include "platform/net/UrlEscape.hpp"
#include "protocol/ActionNames.hpp"

#include <cassert>
#include <initializer_list>

namespace wk::seedscript {

namespace {

enum class Escape { No, Yes };

// Holds views only, so the texts behind them must live until scriptUrl returns, as the parameters
// and the local number texts do. Escaping is off unless asked for: a new key that carries free
// text has to be marked.
struct Pair {
    std::string_view key;
    std::string_view value;
    Escape escape = Escape::No;
};

// The base is joined without a separator, so it must already end in "/". The pairs udid = D and
// platform = P give "seedscript.php?udid=D&platform=P" after the base. Keys are not escaped, and
// an empty value still leaves its key and "=" in place.
std::string scriptUrl(std::string_view base, std::initializer_list<Pair> pairs)
{
    std::string url = std::string(base) + "seedscript.php?";
    bool first = true;
    for (const Pair& pair : pairs) {
        // The separator goes before each pair but the first, so the address never ends in a stray
        // "&".
        if (!first)
            url += '&';
        first = false;
        url += pair.key;
        url += '=';
        url += pair.escape == Escape::Yes ? escapeUrlValue(pair.value) : std::string(pair.value);
    }
    return url;
}

} // namespace

// The udid is the value of the action key itself; there is no separate udid key as in checkStat.
// Both values go in raw, so the push token must already be in a form that fits a URL.
std::string addUser(std::string_view base, std::string_view udid, std::string_view pushToken)
{
    return scriptUrl(base, {{protocol::action::kAddUser, udid}, {"pushtoken", pushToken}});
}

std::string checkStat(std::string_view base, std::string_view udid)
{
    return scriptUrl(base, {{protocol::action::kCheckStat, "Y"}, {"udid", udid}});
}

std::string checkSeed(std::string_view base, std::string_view seed, std::string_view versionClause,
                      std::string_view platform)
{
    // The version key carries a whole clause as built by versionClause, not a single version. Its
    // spaces, quotes and "=" are why it has to be escaped.
    return scriptUrl(base,
                     {{protocol::action::kCheckSeed, "Yes"},
                      {"seed", seed, Escape::Yes},
                      {"version", versionClause, Escape::Yes},
                      {"platform", platform, Escape::Yes}});
}

std::string versionClause(const std::vector<std::string>& latest)
{
    std::string clause;
    // The clause is empty only before the first version, because even an empty version adds
    // "version=''"; that makes it a sound test for where " OR " belongs. An empty list gives an
    // empty clause.
    for (const std::string& version : latest)
        clause += (clause.empty() ? "" : " OR ") + ("version='" + version + "'");
    return clause;
}

// The seed text is sent twice, as "filename" and as "seed", so "filename" here names no picture.
// The pictures are not part of the address; uploadSeedBody makes the body for them.
std::string uploadSeed(std::string_view base, const SeedSubmission& submission)
{
    return scriptUrl(base,
                     {{protocol::action::kUploadSeed, "Yes"},
                      {"filename", submission.seed, Escape::Yes},
                      {"version", submission.version, Escape::Yes},
                      {"platform", submission.platform, Escape::Yes},
                      {"udid", submission.udid},
                      {"from", submission.from, Escape::Yes},
                      {"addText", submission.description, Escape::Yes},
                      {"seed", submission.seed, Escape::Yes}});
}

std::string uploadSeedBody(const std::vector<std::string>& pictures)
{
    // The caller has to keep to this range, since builds with NDEBUG drop the check. An empty list
    // would there give a body that starts with "&".
    assert(!pictures.empty() && pictures.size() <= 4);
    std::string body;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (i > 0)
            body += '&';
        // The index starts at 0 but the names at 1, so two pictures become image_file1 and
        // image_file2, followed by image_count=2.
        body += "image_file" + std::to_string(i + 1) + "=" + base64Encode(pictures[i]);
    }
    return body + "&image_count=" + std::to_string(pictures.size());
}

// The id is a number here, so its digits need no escaping; the platform is not escaped either and
// must be a plain key.
std::string addFav(std::string_view base, std::int64_t id, std::string_view platform, std::string_view udid,
                   std::string_view version)
{
    std::string which = std::to_string(id);
    return scriptUrl(base,
                     {{protocol::action::kAddFav, "Yes"},
                      {"which", which},
                      {"platform", platform},
                      {"udid", udid},
                      {"version", version, Escape::Yes}});
}

std::string removeFav(std::string_view base, std::int64_t id, std::string_view platform, std::string_view udid,
                      std::string_view version)
{
    // to_string gives a std::string, which picks the overload taking `which` as text, so this does
    // not call itself. Digits read the same after escaping.
    return removeFav(base, std::to_string(id), platform, udid, version);
}

std::string removeFav(std::string_view base, std::string_view which, std::string_view platform, std::string_view udid,
                      std::string_view version)
{
    return scriptUrl(base,
                     {{protocol::action::kRemoveFav, "Yes"},
                      {"which", which, Escape::Yes},
                      {"platform", platform, Escape::Yes},
                      {"udid", udid},
                      {"version", version, Escape::Yes}});
}

// The star count is the value of the action key. It is written as given, so keeping it within
// range is up to the caller.
std::string rate(std::string_view base, int stars, const SeedTarget& target, std::string_view udid,
                 std::string_view prevScene)
{
    std::string starsText = std::to_string(stars);
    return scriptUrl(base,
                     {{protocol::action::kRate, starsText},
                      {"which", target.which},
                      {"udid", udid},
                      {"platform", target.platform},
                      {"version", target.version, Escape::Yes},
                      {"prevScene", prevScene}});
}

// The udid is the value of the action key, so no udid key follows, unlike in rate.
std::string checkVotes(std::string_view base, std::string_view udid, const SeedTarget& target,
                       std::string_view prevScene)
{
    return scriptUrl(base,
                     {{protocol::action::kCheckVotes, udid},
                      {"which", target.which},
                      {"platform", target.platform},
                      {"version", target.version, Escape::Yes},
                      {"prevScene", prevScene}});
}

// Carries no udid, so the address is the same for each device that asks about this seed.
std::string fetchComments(std::string_view base, const SeedTarget& target)
{
    return scriptUrl(base,
                     {{protocol::action::kFetchComments, "Yes"},
                      {"which", target.which},
                      {"platform", target.platform},
                      {"version", target.version, Escape::Yes}});
}

std::string checkNick(std::string_view base, std::string_view udid)
{
    return scriptUrl(base, {{protocol::action::kCheckNick, "Y"}, {"udid", udid}});
}

std::string addNick(std::string_view base, std::string_view nickname, std::string_view udid)
{
    return scriptUrl(base, {{protocol::action::kAddNick, nickname, Escape::Yes}, {"udid", udid}});
}

// The nickname is the value of the action key. Comment and seed are free text and are escaped,
// while platform, which and udid must be plain already.
std::string addComment(std::string_view base, std::string_view nickname, const SeedTarget& target,
                       std::string_view udid, std::string_view comment, std::string_view seed)
{
    // The nickname comes back from the service, so it is escaped too: a hostile answer cannot add a key.
    return scriptUrl(base,
                     {{protocol::action::kAddComment, nickname, Escape::Yes},
                      {"platform", target.platform},
                      {"which", target.which},
                      {"udid", udid},
                      {"comment", comment, Escape::Yes},
                      {"seed", seed, Escape::Yes},
                      {"version", target.version, Escape::Yes}});
}

std::string getNews(std::string_view base) { return scriptUrl(base, {{protocol::action::kGetNews, "Y"}}); }

// parseUserUploads reads the answer, and its elementsRead added to `start` gives the next page's
// start: from 20 with 20 elements read, the next is 40. Counting the kept records instead would
// fetch elements again whenever one was dropped.
std::string getUserUploads(std::string_view base, std::string_view platform, std::string_view sqlQuery,
                           std::int64_t start, std::int64_t pop)
{
    std::string startText = std::to_string(start);
    std::string popText = std::to_string(pop);
    return scriptUrl(base,
                     {{protocol::action::kGetUserUploads, "Yes"},
                      {"platform", platform},
                      {"sqlQuery", sqlQuery, Escape::Yes},
                      {"start", startText},
                      {"pop", popText}});
}

// Differs from getUserUploads in sending typed text instead of a query. Escaping keeps an "&" in
// that text inside its value, where it would otherwise begin a new key.
std::string searchUploads(std::string_view base, std::string_view platform, std::string_view text, std::int64_t start,
                          std::int64_t pop)
{
    std::string startText = std::to_string(start);
    std::string popText = std::to_string(pop);
    return scriptUrl(base,
                     {{protocol::action::kSearchUploads, "Yes"},
                      {"platform", platform},
                      {"text", text, Escape::Yes},
                      {"start", startText},
                      {"pop", popText}});
}

} // namespace wk::seedscript
