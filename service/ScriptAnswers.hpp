#pragma once

#include "platform/net/Transport.hpp"
#include "protocol/Comment.hpp"
#include "protocol/UploadLimits.hpp"
#include "service/UploadRecord.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wk::seedscript {

// Readers of the script's answers. None of them throws; nullopt means "no answer": the request failed,
// or the body is not of the form the action answers with.

enum class SeedExists { Taken, Free };
enum class VoteOutcome { Changed, Counted };
enum class NicknameClaim { Taken, Accepted };

// What became of an upload, as far as a user can act on it.
struct UploadOutcome {
    enum class Kind {
        Stored,
        NoAnswer,
        // This device's uploads already wait for review in full.
        DeviceQueueFull,
        // The service can't take an upload just now.
        ServiceBusy,
        // A typed value is outside its bounds; `field` names it.
        TooLong,
        // Any other refusal or failure of the service.
        Failed,
    };
    Kind kind;
    const protocol::UploadField* field = nullptr;
};

struct OwnNickname {
    std::optional<std::string> nickname; // none: the device has no nickname yet
};

// The comments an answer holds, in the order received, and how many of its elements were not comments.
struct CommentList {
    std::vector<protocol::Comment> comments;
    std::size_t unreadable = 0;
};

// Beyond this a comments answer is not read at all.
inline constexpr std::size_t kMaxCommentsAnswerBytes = 8 * 1024 * 1024;

struct NewsItem {
    // The id's decimal digits without leading zeros; none when the id is no whole number of 0 or more,
    // sent as a number or as digit text.
    std::optional<std::string> id;
    std::string header;
    std::string news;
    std::string date;
};

struct UserUploadsPage {
    std::vector<UploadRecord> records;
    // The answer's elements that stood for uploads, left-out ones included, as far as they were read: the
    // next page starts this far on, whatever was left out.
    std::size_t elementsRead = 0;
    // How many uploads match over all pages; none when the answer's count can't be read.
    std::optional<std::int64_t> total;
};

// checkStat: exactly "True" or "False".
std::optional<bool> parseStatusSwitch(const HttpResponse& response);
// checkSeed: status 200 with "Taken" or "Free".
std::optional<SeedExists> parseSeedExists(const HttpResponse& response);
// uploadSeed: only status 200 stored the upload; a refusal is read for its reason.
UploadOutcome parseUpload(const HttpResponse& response);
// addFav: only status 200 means the service recorded the favourite.
bool favouriteRecorded(const HttpResponse& response);
// removeFav: status 200, or 404 for a seed the service no longer knows and so holds no favourite of.
bool favouriteRemoved(const HttpResponse& response);
// rate: "Vote changed" replaced an earlier vote; any other answer with status 200 counted a first one.
std::optional<VoteOutcome> parseRate(const HttpResponse& response);
// checkVotes: the stars this device gave, as sent; nothing for "No vote" as for no answer.
std::optional<std::string> parseOwnVote(const HttpResponse& response);
// checkNick: "No such user", or the nickname.
std::optional<OwnNickname> parseOwnNickname(const HttpResponse& response);
// addNick: only "Name taken" refuses; any other answer, a failed one included, accepts.
NicknameClaim parseClaimNickname(const HttpResponse& response);
// fetchComments: a JSON array of objects with text fields `nickname` and `message`. Elements of any other
// form are counted, not kept, so one bad element does not hide the others.
std::optional<CommentList> parseComments(const HttpResponse& response);
// The news, highest id first, compared as numbers of any length; items without a numeric id follow in
// the answer's order. A missing or non-text header, text or date reads as empty; elements that are not
// objects are left out.
std::optional<std::vector<NewsItem>> parseNews(const HttpResponse& response);
// getUserUploads: a JSON array of upload records, its last element an array whose first element is the
// total. The answer is outside input, so it is read as far as it is sound: a record without a readable
// id or seed text is left out, a count that can't be read in a record is 0 (its row shows no rating),
// missing texts are empty, and at most `maxRecords` records are kept. Nothing only when the answer is
// not a JSON array at all.
std::optional<UserUploadsPage> parseUserUploads(const HttpResponse& response, std::size_t maxRecords);

} // namespace wk::seedscript
