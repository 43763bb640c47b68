/*
 * Answers the app's script requests, where the first key of the query names the action. handle
 * picks the method from findAction's table, and answerOn uses the same table to tell which kind of
 * thread should run it. Each method reads its fields into Field values, refuses the first bad one
 * with 400, asks the store, and turns the outcome into a short text or JSON. Comments, news and
 * upload lists go through keptAnswer, which reuses earlier answers until the store's generation
 * moves on. Uploads take their own longer path through checks, picture staging and admission.
 */
#include "seedservice/actions/ScriptActions.hpp"

#include "protocol/ActionNames.hpp"
#include "protocol/AnswerTexts.hpp"
#include "protocol/UploadLimits.hpp"
#include "seedservice/actions/UploadIntake.hpp"
#include "seedservice/catalogue/ContentTag.hpp"
#include "seedservice/core/EventLoopThread.hpp"
#include "seedservice/core/JsonWriter.hpp"
#include "seedservice/core/Limits.hpp"
#include "seedservice/core/Platforms.hpp"
#include "seedservice/core/QueryString.hpp"
#include "seedservice/core/Responses.hpp"
#include "seedservice/pictures/PictureReencode.hpp"
#include "seedservice/store/Store.hpp"
#include "seedservice/store/UploadFilter.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace seedservice {
namespace {

constexpr const char* kOk = "OK";

// A request value, or the reason it is unusable; lets each action read its keys in a few lines.
struct Field {
    const std::string* value = nullptr;
    std::string problem;

    explicit operator bool() const { return value != nullptr; }
    const std::string& operator*() const { return *value; }
    const std::string* operator->() const { return value; }
};

// The bounds count bytes, not characters, and both ends are allowed. A minimum of 0 lets a value
// be empty, but the key must still be present. The returned Field points at the string that find
// gave, so it must not be used after the query is gone.
Field textField(const QueryString& query, std::string_view key, std::size_t minBytes, std::size_t maxBytes)
{
    const std::string* value = query.find(key);
    if (!value)
        return {nullptr, "missing " + std::string(key)};
    if (value->size() < minBytes || value->size() > maxBytes)
        return {nullptr, wk::protocol::lengthRefusal(key)};
    return {value, {}};
}

Field textField(const QueryString& query, const wk::protocol::UploadField& field)
{
    return textField(query, field.key, field.minBytes, field.maxBytes);
}

// Plain ASCII ranges keep the test independent of the locale; bytes of multi-byte characters fall
// outside them and are refused.
bool isUdidChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The key can be changed because some actions carry the device id as their own value, as in
// addUser and checkVotes, instead of under "udid". The characters are checked only once the length
// has passed, so a missing or overlong id keeps textField's reason.
Field udidField(const QueryString& query, std::string_view key = "udid")
{
    Field field = textField(query, key, 1, kMaxUdidBytes);
    if (field && !std::all_of(field->begin(), field->end(), isUdidChar))
        return {nullptr, "bad " + std::string(key)};
    return field;
}

// platformKey serves only as a check here; the Field holds the platform as the client sent it, and
// that text goes to the store and into the cache keys.
Field platformField(const QueryString& query)
{
    const std::string* value = query.find("platform");
    if (!value)
        return {nullptr, "missing platform"};
    if (!platformKey(*value))
        return {nullptr, "unknown platform"};
    return {value, {}};
}

bool isNickname(std::string_view text)
{
    return !text.empty() && text.size() <= kMaxNicknameBytes && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// A missing value and an unreadable one both give nullopt, so pageField needs just one message for
// the two.
std::optional<int64_t> parseCount(const std::string* text)
{
    if (!text)
        return std::nullopt;
    return parseId(*text);
}

// The start and size of a page of uploads, or why they can't be read.
struct PageField {
    int64_t start = 0;
    int64_t pop = 0;
    std::string problem;
};

// An empty problem means both numbers can be used. pop is held between 1 and kMaxPageSize here,
// before the callers narrow it to int, and one request cannot ask for an unbounded page.
PageField pageField(const QueryString& query)
{
    auto start = parseCount(query.find("start"));
    auto pop = parseCount(query.find("pop"));
    if (!start)
        return {0, 0, "start must be a number of 0 or more"};
    if (!pop || *pop < 1 || *pop > kMaxPageSize)
        return {0, 0, "pop must be 1 to " + std::to_string(kMaxPageSize)};
    return {*start, *pop, {}};
}

Response storeFailure(const std::string& error) { return refuse(500, "store error: " + error); }

// A full device and a full service get different statuses, so the client can tell its own limit
// from a general one. uploadSeed uses this both for its early check and for the store's final
// word.
Response quotaRefusal(bool deviceFull)
{
    if (deviceFull)
        return refuse(wk::protocol::kDeviceUploadsWaitingStatus, "too many of your uploads are waiting for approval");
    return refuse(wk::protocol::kServiceBusyStatus, "too many uploads are waiting for approval; try again later");
}

// The upload's one-line title: the first line of its description, bounded, cut at a character boundary.
std::string uploadHeader(const std::string& description, const std::string& user)
{
    constexpr std::size_t kMaxHeaderBytes = 60;
    // Without a line break find_first_of gives npos and the whole description is taken. A
    // description that starts with a line break leaves an empty header, which is replaced by "A
    // seed by" and the user at the end.
    std::string header = description.substr(0, description.find_first_of("\r\n"));
    if (header.size() > kMaxHeaderBytes) {
        std::size_t cut = kMaxHeaderBytes;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to that
        // character's first byte and drops it whole. With a two-byte character at bytes 59 and 60,
        // header[60] is a continuation, cut becomes 59, and 59 bytes remain.
        while (cut > 0 && (static_cast<unsigned char>(header[cut]) & 0xC0) == 0x80)
            --cut;
        header.resize(cut);
    }
    return header.empty() ? "A seed by " + user : header;
}

// Tells a resent upload from a new one: the same fields and the same pictures give the same receipt.
std::string uploadReceipt(const Request& request)
{
    ContentTag tag;
    tag.add(request.query);
    // The newline marks where the query ends. Without it, query "ab" with body "c" would feed the
    // tag the same bytes as query "a" with body "bc".
    tag.add(std::string_view("\n", 1));
    tag.add(request.body);
    return tag.text();
}

} // namespace

ScriptActions::ScriptActions(Store& store, std::filesystem::path dataDir, PictureBudget& pictureBudget)
    : m_store(store)
    , m_dataDir(std::move(dataDir))
    , m_pictureBudget(pictureBudget)
{}

Response ScriptActions::handle(const Request& request, const QueryString& query)
{
    if (query.pairs().empty())
        return refuse(400, "missing action");
    // The action is recognised by its place as the first key, so the order of the query matters.
    // That key's value is often an argument too: addUser finds the device id there, and addNick
    // the nickname.
    const std::string& action = query.pairs().front().key;
    // Uploads are taken out before the GET check because they need POST, and because their handler
    // wants the whole request with its body, not just the query.
    if (action == wk::protocol::action::kUploadSeed)
        return uploadSeed(request, query);
    if (request.method != "GET")
        return refuse(400, action + " needs GET");

    if (const Action* found = findAction(action))
        return (this->*found->handler)(query);
    return refuse(400, "unknown action");
}

// A handler that changes the store must be marked Writes::Yes, as answerOn goes by that mark
// alone; a wrong No would run the write on an event loop. uploadSeed is absent because handle and
// answerOn both treat it separately. The table is static, so the returned pointer stays valid;
// null means an unknown name.
const ScriptActions::Action* ScriptActions::findAction(std::string_view name)
{
    static const Action kActions[] = {
        {wk::protocol::action::kAddUser, &ScriptActions::addUser, Writes::Yes},
        {wk::protocol::action::kCheckStat, &ScriptActions::checkStat, Writes::No},
        {wk::protocol::action::kCheckSeed, &ScriptActions::checkSeed, Writes::No},
        {wk::protocol::action::kAddFav, &ScriptActions::addFavourite, Writes::Yes},
        {wk::protocol::action::kRemoveFav, &ScriptActions::removeFavourite, Writes::Yes},
        {wk::protocol::action::kRate, &ScriptActions::rate, Writes::Yes},
        {wk::protocol::action::kCheckVotes, &ScriptActions::checkVotes, Writes::No},
        {wk::protocol::action::kFetchComments, &ScriptActions::fetchComments, Writes::No},
        {wk::protocol::action::kCheckNick, &ScriptActions::checkNick, Writes::No},
        {wk::protocol::action::kAddNick, &ScriptActions::addNick, Writes::Yes},
        {wk::protocol::action::kAddComment, &ScriptActions::addComment, Writes::Yes},
        {wk::protocol::action::kGetNews, &ScriptActions::getNews, Writes::No},
        {wk::protocol::action::kGetUserUploads, &ScriptActions::getUserUploads, Writes::No},
        {wk::protocol::action::kSearchUploads, &ScriptActions::searchUploads, Writes::No},
    };
    for (const Action& action : kActions) {
        if (action.name == name)
            return &action;
    }
    return nullptr;
}

// Must read the action the same way as handle, or a request would run on the wrong kind of thread.
// Empty queries and unknown actions stay on the loop, since handle refuses them without touching
// the store.
AnswerOn ScriptActions::answerOn(const QueryString& query)
{
    if (query.pairs().empty())
        return AnswerOn::Loop;
    const std::string& action = query.pairs().front().key;
    // An upload decodes and re-encodes its pictures, which neither a loop nor the writer should wait for.
    if (action == wk::protocol::action::kUploadSeed)
        return AnswerOn::Worker;
    const Action* found = findAction(action);
    return found && found->writes == Writes::Yes ? AnswerOn::Writer : AnswerOn::Loop;
}

Response ScriptActions::addUser(const QueryString& query)
{
    Field udid = udidField(query, wk::protocol::action::kAddUser);
    Field token = textField(query, "pushtoken", 1, kMaxPushTokenBytes);
    if (!udid || !token)
        return refuse(400, !udid ? udid.problem : token.problem);
    if (auto registered = m_store.registerDevice(*udid, *token); !registered)
        return storeFailure(registered.error());
    return textResponse(kOk);
}

Response ScriptActions::checkStat(const QueryString& query)
{
    Field udid = udidField(query);
    if (!udid)
        return refuse(400, udid.problem);
    auto off = m_store.picturesOff(*udid);
    if (!off)
        return storeFailure(off.error());
    // "True" means that pictures are off for this device, not that they are allowed.
    return textResponse(off.value() ? "True" : "False");
}

Response ScriptActions::checkSeed(const QueryString& query)
{
    Field seed = textField(query, wk::protocol::kUploadSeed);
    // The longest clause allowed grows with the number of terms: each of the kMaxFilterTerms gets
    // kMaxVersionBytes plus 16 bytes. This bounds the text before parseVersionClause sees it.
    Field clause = textField(query, "version", 1, kMaxFilterTerms * (kMaxVersionBytes + 16));
    Field platform = platformField(query);
    for (const Field* field : {&seed, &clause, &platform}) {
        if (!*field)
            return refuse(400, field->problem);
    }
    auto versions = parseVersionClause(*clause);
    if (!versions)
        return refuse(400, "bad version clause: " + versions.error());
    auto taken = m_store.seedTaken(*platform, *seed, versions.value());
    if (!taken)
        return storeFailure(taken.error());
    return textResponse(std::string(taken.value() ? wk::protocol::kSeedTaken : wk::protocol::kSeedFree));
}

// The checks run from cheap to costly: fields, version, receipt and quota come before any picture
// is decoded, and the store is changed last. A request refused early therefore costs no decoding
// and leaves no staged pictures.
Response ScriptActions::uploadSeed(const Request& request, const QueryString& query)
{
    if (request.method != "POST")
        return refuse(400, std::string(wk::protocol::action::kUploadSeed) + " needs POST");
    Field version = textField(query, "version", 1, kMaxVersionBytes);
    Field platform = platformField(query);
    Field udid = udidField(query);
    Field from = textField(query, wk::protocol::kUploadName);
    Field description = textField(query, wk::protocol::kUploadDescription);
    Field seed = textField(query, wk::protocol::kUploadSeed);
    // The fields are checked in this order and only the first problem is reported.
    for (const Field* field : {&version, &platform, &udid, &from, &description, &seed}) {
        if (!*field)
            return refuse(400, field->problem);
    }
    // The result has two layers: known itself is false when the store failed, which is a 500,
    // while known.value() is false when the version does not belong to the platform, which is the
    // client's error.
    auto known = m_store.isVersionOf(*platform, *version);
    if (!known)
        return storeFailure(known.error());
    if (!known.value())
        return refuse(400, "unknown version for this platform");
    // A client that resends an upload it got no answer for is told what it would have been told.
    std::string receipt = uploadReceipt(request);
    // This has to come before the quota check. If a device's last permitted upload was stored but
    // its answer got lost, the resend finds the quota full; asked in the other order, it would be
    // refused although the upload was accepted.
    auto resent = m_store.recentlyReceived(*udid, receipt);
    if (!resent)
        return storeFailure(resent.error());
    if (resent.value())
        return textResponse(kOk);
    auto waiting = m_store.pendingUploads(*udid);
    if (!waiting)
        return storeFailure(waiting.error());
    // Asked before the pictures are decoded, and again as the upload is stored.
    if (waiting.value().ofDevice >= wk::protocol::kMaxWaitingUploadsPerDevice ||
        waiting.value().total >= kMaxPendingUploads)
        return quotaRefusal(waiting.value().ofDevice >= wk::protocol::kMaxWaitingUploadsPerDevice);
    auto jpegs = parseUploadBody(request.body, m_pictureBudget);
    // A used-up picture budget comes back as an error like a malformed body does, and only the
    // comparison with kPicturesBusy separates them. It is a passing state, so the client is told
    // to retry after 5 seconds instead of getting a 400.
    if (!jpegs && jpegs.error() == kPicturesBusy) {
        Response busy = refuse(wk::protocol::kServiceBusyStatus, jpegs.error());
        busy.headers.emplace_back("Retry-After", "5");
        return busy;
    }
    if (!jpegs)
        return refuse(400, jpegs.error());
    // Written out here, away from the store's writer, which then only renames them.
    auto staged = stageUploadPictures(m_dataDir, jpegs.value());
    if (!staged) {
        std::fprintf(stderr, "upload not stored: %s\n", staged.error().c_str());
        return refuse(503, "the upload could not be stored; try again later");
    }

    StoredUpload draft;
    draft.platform = *platform;
    draft.seed = *seed;
    draft.user = *from;
    draft.directions = *description;
    draft.header = uploadHeader(*description, *from);
    draft.version = *version;
    draft.date = uploadDate(std::chrono::system_clock::now());
    draft.status = Moderation::Pending;
    draft.udid = *udid;
    // The limits and the receipt are passed again because other uploads may have been stored since
    // the checks above. The callback captures staged by reference, so it may run only until
    // admitUpload returns. draft is moved from and must not be read afterwards.
    auto stored = m_store.admitUpload(
        std::move(draft), {wk::protocol::kMaxWaitingUploadsPerDevice, kMaxPendingUploads}, receipt,
        [&](StoredUpload& record) { return placeUploadPictures(m_dataDir, record, staged.value()); });
    if (!stored) {
        // The reason may name folders of this machine; it goes to the log, not to the client.
        std::fprintf(stderr, "upload not stored: %s\n", stored.error().c_str());
        return refuse(500, "the upload could not be stored");
    }
    // Duplicate is answered like a stored upload: two copies sent at nearly the same time can both
    // pass the receipt check above, and the later one should still hear OK. The full cases reuse
    // the wording of the early quota check.
    switch (stored.value().refusal) {
    case UploadRefusal::DeviceFull:
    case UploadRefusal::AllFull: return quotaRefusal(stored.value().refusal == UploadRefusal::DeviceFull);
    case UploadRefusal::Duplicate:
    case UploadRefusal::None: break;
    }
    return textResponse(kOk);
}

Response ScriptActions::addFavourite(const QueryString& query) { return changeFavourite(query, FavouriteChange::Add); }

Response ScriptActions::removeFavourite(const QueryString& query)
{
    return changeFavourite(query, FavouriteChange::Remove);
}

// Adding and removing differ only in the change handed to the store. Here "which" is a plain
// number read by parseId, whereas ratings, votes and comments read it with SeedKey::parse. Only
// UnknownSeed is refused; any other outcome answers OK.
Response ScriptActions::changeFavourite(const QueryString& query, FavouriteChange change)
{
    Field which = textField(query, "which", 1, 20);
    Field platform = platformField(query);
    Field udid = udidField(query);
    for (const Field* field : {&which, &platform, &udid}) {
        if (!*field)
            return refuse(400, field->problem);
    }
    auto id = parseId(*which);
    if (!id)
        return refuse(400, "bad which");
    auto changed = m_store.changeFavourite(*udid, *platform, *id, change);
    if (!changed)
        return storeFailure(changed.error());
    if (changed.value() == FavouriteOutcome::UnknownSeed)
        return refuse(404, "no such seed");
    return textResponse(kOk);
}

Response ScriptActions::rate(const QueryString& query)
{
    // A length of exactly one byte rules out "10" and guarantees that the first character exists
    // when it is tested below.
    Field stars = textField(query, "rate", 1, 1);
    Field which = textField(query, "which", 1, 21);
    Field udid = udidField(query);
    Field platform = platformField(query);
    for (const Field* field : {&stars, &which, &udid, &platform}) {
        if (!*field)
            return refuse(400, field->problem);
    }
    if ((*stars)[0] < '1' || (*stars)[0] > '5')
        return refuse(400, "rate must be 1 to 5");
    auto key = SeedKey::parse(*which);
    if (!key)
        return refuse(400, "bad which");
    // The digit's character code minus that of '0' gives its value, so '4' becomes 4; the range
    // test above keeps the result within 1 to 5.
    auto outcome = m_store.rate(*udid, *platform, *key, (*stars)[0] - '0');
    if (!outcome)
        return storeFailure(outcome.error());
    switch (outcome.value()) {
    case RatingOutcome::Changed: return textResponse(std::string(wk::protocol::kVoteChanged));
    case RatingOutcome::Counted: return textResponse("Vote counted");
    case RatingOutcome::UnknownSeed: break;
    }
    return refuse(404, "no such seed");
}

Response ScriptActions::checkVotes(const QueryString& query)
{
    Field udid = udidField(query, wk::protocol::action::kCheckVotes);
    Field which = textField(query, "which", 1, 21);
    Field platform = platformField(query);
    for (const Field* field : {&udid, &which, &platform}) {
        if (!*field)
            return refuse(400, field->problem);
    }
    auto key = SeedKey::parse(*which);
    if (!key)
        return refuse(400, "bad which");
    auto vote = m_store.ownVote(*udid, *platform, *key);
    if (!vote)
        return storeFailure(vote.error());
    // The outer result says whether the store could answer, and the optional inside it whether
    // this device has voted. No vote is a normal answer with its own text, not an error.
    return textResponse(vote.value() ? std::to_string(*vote.value()) : std::string(wk::protocol::kNoVote));
}

Response ScriptActions::fetchComments(const QueryString& query)
{
    Field which = textField(query, "which", 1, 21);
    Field platform = platformField(query);
    for (const Field* field : {&which, &platform}) {
        if (!*field)
            return refuse(400, field->problem);
    }
    auto key = SeedKey::parse(*which);
    if (!key)
        return refuse(400, "bad which");
    // Platform and seed together name the comment list, with a newline between them so that two
    // different pairs do not run together into one key. The generation is asked for the same pair.
    std::string cacheKey = *platform + '\n' + key->text();
    // No assemble function is passed, so keptAnswer goes straight to the cache and then to the
    // builder.
    return keptAnswer(
        m_commentAnswers, cacheKey, [&] { return m_store.commentsGeneration(*platform, *key); },
        [&]() -> Result<std::string> {
            auto comments = m_store.comments(*platform, *key);
            if (!comments)
                return Failure{comments.error()};
            std::string text;
            JsonWriter json(text);
            json.beginArray();
            for (const wk::protocol::Comment& comment : comments.value())
                json.beginObject().field("message", comment.message).field("nickname", comment.nickname).endObject();
            json.endArray();
            return text;
        });
}

Response ScriptActions::checkNick(const QueryString& query)
{
    Field udid = udidField(query);
    if (!udid)
        return refuse(400, udid.problem);
    auto nickname = m_store.nickname(*udid);
    if (!nickname)
        return storeFailure(nickname.error());
    // A device without a nickname gets the kNoSuchUser text with a normal status, so the client
    // must compare the text.
    return textResponse(nickname.value() ? *nickname.value() : std::string(wk::protocol::kNoSuchUser));
}

Response ScriptActions::addNick(const QueryString& query)
{
    Field nickname = textField(query, wk::protocol::action::kAddNick, 1, kMaxNicknameBytes);
    Field udid = udidField(query);
    for (const Field* field : {&nickname, &udid}) {
        if (!*field)
            return refuse(400, field->problem);
    }
    // textField has already checked the length; this adds the rule that only ASCII letters and
    // digits may appear. addComment applies the same test, so a name refused here cannot be used
    // there either.
    if (!isNickname(*nickname))
        return refuse(400, "nicknames are 1 to 20 letters and digits");
    auto claimed = m_store.claimNickname(*udid, *nickname);
    if (!claimed)
        return storeFailure(claimed.error());
    return textResponse(claimed.value() == NicknameOutcome::Taken ? std::string(wk::protocol::kNameTaken) : kOk);
}

Response ScriptActions::addComment(const QueryString& query)
{
    Field nickname = textField(query, wk::protocol::action::kAddComment, 1, kMaxNicknameBytes);
    Field platform = platformField(query);
    Field which = textField(query, "which", 1, 21);
    Field udid = udidField(query);
    Field comment = textField(query, "comment", 1, kMaxCommentBytes);
    // The seed and version may be empty, but leaving the key out altogether is still refused as
    // missing.
    Field seed = textField(query, "seed", 0, wk::protocol::kUploadSeed.maxBytes);
    Field version = textField(query, "version", 0, kMaxVersionBytes);
    for (const Field* field : {&nickname, &platform, &which, &udid, &comment, &seed, &version}) {
        if (!*field)
            return refuse(400, field->problem);
    }
    if (!isNickname(*nickname))
        return refuse(400, "bad nickname");
    auto key = SeedKey::parse(*which);
    if (!key)
        return refuse(400, "bad which");
    // The values are matched to the record by position and several are plain strings, so swapping
    // two of those would compile and store them under the wrong names.
    auto added = m_store.addComment({*platform, *key, *udid, *nickname, *comment, *seed, *version});
    if (!added)
        return storeFailure(added.error());
    // UnknownSeed leaves the switch for the 404 below, while a nickname held by another device
    // gets 403, so the client can tell the two apart.
    switch (added.value()) {
    case CommentOutcome::Added: return textResponse(kOk);
    case CommentOutcome::NotOwner: return refuse(403, "the nickname does not belong to this device");
    case CommentOutcome::UnknownSeed: break;
    }
    return refuse(404, "no such seed");
}

// The query is ignored: everyone gets the same news, so a single fixed cache key is enough.
Response ScriptActions::getNews(const QueryString&)
{
    return keptAnswer(
        m_newsAnswer, "news", [&] { return m_store.newsGeneration(); },
        [&]() -> Result<std::string> {
            auto items = m_store.news();
            if (!items)
                return Failure{items.error()};
            std::string text;
            JsonWriter json(text);
            json.beginArray();
            for (const NewsRecord& item : items.value())
                json.beginObject()
                    .field("date", item.date)
                    .field("header", item.header)
                    .field("id", item.id)
                    .field("news", item.news)
                    .endObject();
            json.endArray();
            return text;
        });
}

Response ScriptActions::getUserUploads(const QueryString& query)
{
    Field platform = platformField(query);
    Field fragment = textField(query, "sqlQuery", 1, 8192);
    if (!platform || !fragment)
        return refuse(400, !platform ? platform.problem : fragment.problem);
    auto page = pageField(query);
    if (!page.problem.empty())
        return refuse(400, page.problem);
    // The text is never handed to the store as it came; it is parsed into a filter first, and
    // whatever parseUploadQuery rejects is a 400. The cache key is made from the parsed filter
    // too, so texts that parse to equal filters share one kept answer.
    auto filter = parseUploadQuery(*fragment);
    if (!filter)
        return refuse(400, "bad sqlQuery: " + filter.error());
    return uploadsAnswer(filterKey(*platform, filter.value()), page.start, static_cast<int>(page.pop), [&] {
        return m_store.approvedUploads(*platform, filter.value(), page.start, static_cast<int>(page.pop));
    });
}

Response ScriptActions::searchUploads(const QueryString& query)
{
    Field platform = platformField(query);
    Field text = textField(query, "text", 1, kMaxSearchBytes);
    if (!platform || !text)
        return refuse(400, !platform ? platform.problem : text.problem);
    auto page = pageField(query);
    if (!page.problem.empty())
        return refuse(400, page.problem);
    wk::SearchQuery search = wk::parseSearch(*text);
    // The captured locals stay valid because keptAnswer either runs the read before it returns or
    // does not run it at all.
    return uploadsAnswer(searchKey(*platform, search), page.start, static_cast<int>(page.pop), [&] {
        return m_store.searchUploads(*platform, search, page.start, static_cast<int>(page.pop));
    });
}

// A page of uploads as JSON records followed by [total]: kept as sent until the uploads change, or joined
// from the records the store keeps written, which costs little more than finding a kept answer.
Response ScriptActions::uploadsAnswer(const std::string& list, int64_t start, int pop,
                                      const std::function<Result<UploadPage>()>& read)
{
    // Start and size are part of the key, as each page is a separate answer: list "L" from 20 with
    // 10 records gives "L", "20" and "10" on three lines. The generation belongs to the uploads as
    // a whole, so a change to them outdates every kept page.
    std::string key = list + '\n' + std::to_string(start) + '\n' + std::to_string(pop);
    return keptAnswer(
        m_uploadAnswers, key, [&] { return m_store.uploadGeneration(); },
        [&]() -> Result<std::string> {
            auto page = read();
            if (!page)
                return Failure{page.error()};
            return pageJson(page.value());
        },
        [&](std::optional<uint64_t> stamp, std::optional<int64_t> generation) {
            return m_store.keptUploadPageJson(list, start, pop, stamp, generation);
        });
}

// Tries the cheapest source first: an assembled or kept answer that is current at the stamp, then
// the same two checked against the generation, and at last a fresh build. Without a stamp the
// first round is skipped. An empty assemble means that the caller has no way to join an answer
// from written records.
Response ScriptActions::keptAnswer(GenerationCache<std::string>& cache, const std::string& key,
                                   const std::function<Result<int64_t>()>& generationNow,
                                   const std::function<Result<std::string>()>& build, const Assemble& assemble)
{
    // The stamp is taken before anything is read, so whatever is found current after it was current at it.
    std::optional<uint64_t> stamp = m_store.commitStamp();
    if (stamp) {
        // Put together first where it can be: most such answers are not kept, and looking costs a lock.
        if (auto assembled = assemble ? assemble(stamp, std::nullopt) : std::nullopt)
            return jsonResponse(std::move(*assembled));
        if (auto kept = cache.findAt(key, *stamp))
            return jsonResponse(*kept);
    }
    // The generation is read before the answer is built, so a change landing meanwhile can only make a
    // kept answer newer than its generation, never older.
    auto generation = generationNow();
    if (!generation)
        return storeFailure(generation.error());
    // The stamp goes along with the generation, as it does to keep below, so the cache has both
    // for an entry found current here.
    if (auto kept = cache.find(key, generation.value(), stamp))
        return jsonResponse(*kept);
    // Not kept: it is as cheap to put together again as to keep, and keeping takes the cache's lock alone.
    if (auto assembled = assemble ? assemble(stamp, generation.value()) : std::nullopt)
        return jsonResponse(std::move(*assembled));
    // Reading actions are placed on the loop by answerOn and get this far only when nothing ready
    // was found. Building means reading the store, which would hold up the loop's other requests,
    // so buildOffLoop's response is returned instead and nothing is cached on this pass.
    if (onEventLoopThread())
        return buildOffLoop();
    auto built = build();
    // A failed build is returned without being kept, so the next request tries again.
    if (!built)
        return storeFailure(built.error());
    // The text is shared and constant, so the cache and this call can hold the same string without
    // copying it, and it stays valid here whatever the cache does with its own reference.
    auto text = std::make_shared<const std::string>(std::move(built.value()));
    cache.keep(key, generation.value(), text, text->size(), stamp);
    return jsonResponse(*text);
}

} // namespace seedservice
