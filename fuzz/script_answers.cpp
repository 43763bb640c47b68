#include "service/ScriptAnswers.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// "Digits without leading zeros", as the news reader promises its ids.
bool isPlainNumber(const std::string& id)
{
    if (id.empty() || (id.size() > 1 && id.front() == '0'))
        return false;
    for (char c : id)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Highest id first, numbers of any length compared by length, then digit by digit; no-id items last.
bool newsInOrder(const std::vector<wk::seedscript::NewsItem>& news)
{
    for (std::size_t i = 1; i < news.size(); ++i) {
        const auto& before = news[i - 1].id;
        const auto& after = news[i].id;
        if (!before && after)
            return false;
        if (before && after &&
            (before->size() < after->size() || (before->size() == after->size() && *before < *after)))
            return false;
    }
    return true;
}

} // namespace

// Every answer of the seed script is outside input: each reader takes any body, of a good or a failed
// answer, without a fault, and keeps the promises its header makes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace script = wk::seedscript;
    if (size == 0)
        return 0;
    wk::HttpResponse response;
    response.status = (data[0] & 1) != 0 ? 500 : 200;
    response.isError = (data[0] & 2) != 0;
    response.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);

    (void)script::parseStatusSwitch(response);
    (void)script::parseSeedExists(response);
    (void)script::favouriteRecorded(response);
    (void)script::parseRate(response);
    (void)script::parseOwnVote(response);
    (void)script::parseOwnNickname(response);
    (void)script::parseClaimNickname(response);
    (void)script::parseComments(response);
    if (auto news = script::parseNews(response)) {
        for (const auto& item : *news)
            if (item.id && !isPlainNumber(*item.id))
                __builtin_trap();
        if (!newsInOrder(*news))
            __builtin_trap();
    }
    constexpr std::size_t kMaxRecords = 3;
    if (auto page = script::parseUserUploads(response, kMaxRecords); page && page->records.size() > kMaxRecords)
        __builtin_trap();
    return 0;
}
