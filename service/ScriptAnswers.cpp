/*
 * Turns the service's HTTP responses into typed results, with failure told by the result and not
 * by an exception. Most readers take the body through bodyOf, then either compare it with the
 * protocol's fixed texts or have jsonArrayOf parse it. Elements of a JSON answer go through small
 * field helpers that give nullopt for a missing or ill-typed field, so the calling reader decides
 * whether to drop the element or fill in a default. Uploads, nickname claims and favourite
 * removals also look at the response itself, because there an answer without status 200 can still
 * carry meaning. No state is kept between calls.
 */
#include "service/ScriptAnswers.hpp"

#include "protocol/AnswerTexts.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace wk::seedscript {

namespace {

using nlohmann::json;

// The body of an answer that arrived with status 200.
std::optional<std::string_view> bodyOf(const HttpResponse& response)
{
    if (response.isError || response.status != 200)
        return std::nullopt;
    // The view points into the response, so it must not outlive it; readers that hand text out
    // copy it first.
    return std::string_view(response.body);
}

std::optional<json> jsonArrayOf(const HttpResponse& response)
{
    auto body = bodyOf(response);
    if (!body)
        return std::nullopt;
    // The last argument turns parse exceptions off: malformed text gives a discarded value, which
    // the next check turns into nullopt.
    json parsed = json::parse(*body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return std::nullopt;
    return parsed;
}

// A whole number of 0 or more, sent as a number or as decimal text.
std::optional<std::int64_t> countOf(const json& value)
{
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        // 9223372036854775808 is one more than the result type holds, so it is refused here
        // instead of wrapping to a negative count.
        if (number > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    // This test is true for unsigned values as well, but those have already returned above; what
    // is left is stored as signed and may be negative.
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        return number < 0 ? std::nullopt : std::optional(number);
    }
    if (value.is_number_float()) {
        double number = value.get<double>();
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        // The upper bound lies below 2^63, which keeps the cast defined. 3.0 gives 3, while 3.5
        // differs from its floor and is refused.
        if (!(number >= 0 && number < 9.0e18) || std::floor(number) != number)
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::int64_t number = 0;
        // from_chars skips no spaces, takes no plus sign and reports overflow as an error.
        // Comparing `end` refuses trailing text: "12a" stops at the "a". The test for a leading
        // minus also catches "-0", which would otherwise pass as 0.
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return number;
    }
    return std::nullopt;
}

std::optional<std::string> textField(const json& object, const char* name)
{
    auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int64_t> countField(const json& object, const char* name)
{
    auto it = object.find(name);
    if (it == object.end())
        return std::nullopt;
    return countOf(*it);
}

std::optional<UploadRecord> uploadOf(const json& object)
{
    if (!object.is_object())
        return std::nullopt;
    auto id = countField(object, "id");
    auto seed = textField(object, "seed");
    if (!id || !seed)
        return std::nullopt;
    auto pictures = countField(object, "pictures").value_or(0);
    auto votes = countField(object, "votes");
    auto stars = countField(object, "stars");
    // A rating needs both of its counts.
    bool rated = votes && stars;
    // The values go in by position, so their order must stay that of UploadRecord. A picture count
    // above INT_MAX becomes 0, since narrowing it could give a negative or unrelated number.
    return UploadRecord{*id,
                        std::move(*seed),
                        textField(object, "user").value_or(""),
                        textField(object, "directions").value_or(""),
                        textField(object, "filename").value_or(""),
                        textField(object, "header").value_or(""),
                        pictures > INT_MAX ? 0 : static_cast<int>(pictures),
                        rated ? *votes : 0,
                        rated ? *stars : 0,
                        textField(object, "version").value_or(""),
                        textField(object, "date").value_or("")};
}

// A news id as digits without leading zeros. Digit text may be longer than any machine number.
std::optional<std::string> newsId(const json& object)
{
    auto it = object.find("id");
    if (it == object.end())
        return std::nullopt;
    if (!it->is_string()) {
        // Ids sent as numbers share countOf's rules, so 7.0 becomes "7" and -1 gives no id.
        auto number = countOf(*it);
        return number ? std::optional(std::to_string(*number)) : std::nullopt;
    }
    const auto& text = it->get_ref<const std::string&>();
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // "007" becomes "7". Text of zeros alone has no other digit to start from, so "000" becomes
    // "0" and not an empty id.
    auto first = text.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : text.substr(first);
}

} // namespace

std::optional<bool> parseStatusSwitch(const HttpResponse& response)
{
    auto body = bodyOf(response);
    // An empty optional equals no text, so a failed request falls through both comparisons to
    // nullopt. The match is exact: "True" followed by a line break is not accepted.
    if (body == "True")
        return true;
    if (body == "False")
        return false;
    return std::nullopt;
}

std::optional<SeedExists> parseSeedExists(const HttpResponse& response)
{
    auto body = bodyOf(response);
    if (body == protocol::kSeedTaken)
        return SeedExists::Taken;
    if (body == protocol::kSeedFree)
        return SeedExists::Free;
    return std::nullopt;
}

UploadOutcome parseUpload(const HttpResponse& response)
{
    using Kind = UploadOutcome::Kind;
    // Tested before any status, so that a failed request is not judged by its status field.
    if (response.isError)
        return {Kind::NoAnswer};
    if (response.status == 200)
        return {Kind::Stored};
    if (response.status == protocol::kDeviceUploadsWaitingStatus)
        return {Kind::DeviceQueueFull};
    if (response.status == protocol::kServiceBusyStatus)
        return {Kind::ServiceBusy};
    if (response.status == 400) {
        std::string_view reason(response.body);
        // The refusal is compared as a whole text, so line breaks at its end have to go first.
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
            reason.remove_suffix(1);
        // The result points at the protocol's own field object, not at the response, so it stays
        // usable after the response is gone. A 400 whose text fits none of these fields ends as
        // Failed.
        for (const protocol::UploadField* field :
             {&protocol::kUploadName, &protocol::kUploadSeed, &protocol::kUploadDescription})
            if (reason == protocol::lengthRefusal(field->key))
                return {Kind::TooLong, field};
    }
    return {Kind::Failed};
}

bool favouriteRecorded(const HttpResponse& response) { return bodyOf(response).has_value(); }

bool favouriteRemoved(const HttpResponse& response)
{
    // A false favouriteRecorded may also mean that the request failed, so isError is tested again
    // before a 404 counts as removed.
    return favouriteRecorded(response) || (!response.isError && response.status == 404);
}

std::optional<VoteOutcome> parseRate(const HttpResponse& response)
{
    auto body = bodyOf(response);
    if (!body)
        return std::nullopt;
    return body == protocol::kVoteChanged ? VoteOutcome::Changed : VoteOutcome::Counted;
}

std::optional<std::string> parseOwnVote(const HttpResponse& response)
{
    auto body = bodyOf(response);
    if (!body || *body == protocol::kNoVote)
        return std::nullopt;
    return std::string(*body);
}

std::optional<OwnNickname> parseOwnNickname(const HttpResponse& response)
{
    auto body = bodyOf(response);
    if (!body)
        return std::nullopt;
    // An OwnNickname without a nickname is a real answer, that the device has none; nullopt means
    // that nothing was learned.
    if (*body == protocol::kNoSuchUser)
        return OwnNickname{};
    return OwnNickname{std::string(*body)};
}

NicknameClaim parseClaimNickname(const HttpResponse& response)
{
    // The status is not looked at: the refusal text counts whatever status it came with.
    return !response.isError && response.body == protocol::kNameTaken ? NicknameClaim::Taken : NicknameClaim::Accepted;
}

std::optional<CommentList> parseComments(const HttpResponse& response)
{
    // Checked before parsing, so an oversized answer costs no parse. A body of exactly the limit
    // is still read.
    if (response.body.size() > kMaxCommentsAnswerBytes)
        return std::nullopt;
    auto list = jsonArrayOf(response);
    if (!list)
        return std::nullopt;
    CommentList read;
    for (const json& element : *list) {
        // The object test guards the field lookups. An element lacking both fields is counted
        // once, so comments and unreadable together add up to the array's length.
        auto nickname = element.is_object() ? textField(element, "nickname") : std::nullopt;
        auto message = element.is_object() ? textField(element, "message") : std::nullopt;
        if (!nickname || !message) {
            ++read.unreadable;
            continue;
        }
        read.comments.push_back({std::move(*nickname), std::move(*message)});
    }
    return read;
}

std::optional<std::vector<NewsItem>> parseNews(const HttpResponse& response)
{
    auto list = jsonArrayOf(response);
    if (!list)
        return std::nullopt;
    std::vector<NewsItem> items;
    items.reserve(list->size());
    for (const json& element : *list) {
        if (!element.is_object())
            continue;
        items.push_back({newsId(element), textField(element, "header").value_or(""),
                         textField(element, "news").value_or(""), textField(element, "date").value_or("")});
    }
    // Two items without ids compare as false both ways, so they rank as equal and the stable sort
    // keeps their received order. Ids 9, none, 10, 2 come out as 10, 9, 2, none.
    std::stable_sort(items.begin(), items.end(), [](const NewsItem& a, const NewsItem& b) {
        if (!a.id || !b.id)
            return a.id.has_value() && !b.id.has_value();
        // Digits without leading zeros: the longer is the greater, and equal lengths compare as text.
        if (a.id->size() != b.id->size())
            return a.id->size() > b.id->size();
        return *a.id > *b.id;
    });
    return items;
}

std::optional<UserUploadsPage> parseUserUploads(const HttpResponse& response, std::size_t maxRecords)
{
    auto list = jsonArrayOf(response);
    if (!list)
        return std::nullopt;
    UserUploadsPage page;
    std::size_t records = list->size();
    // The closing array holds the total and is no upload: two objects followed by [57] give
    // records = 2 and total = 57. An empty closing array is still taken off, leaving total unset.
    // Without a closing array, each element is read as an upload.
    if (!list->empty() && list->back().is_array()) {
        --records;
        if (const json& count = list->back(); !count.empty())
            page.total = countOf(count.front());
    }
    // elementsRead moves on for dropped elements too, and the loop stops right after the record
    // that fills the page. With maxRecords 2 and the elements good, bad, good, good, it ends at 3
    // with two records kept.
    for (; page.elementsRead < records && page.records.size() < maxRecords; ++page.elementsRead) {
        if (auto record = uploadOf((*list)[page.elementsRead]))
            page.records.push_back(std::move(*record));
    }
    return page;
}

} // namespace wk::seedscript
