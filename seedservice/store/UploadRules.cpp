#include "seedservice/store/UploadRules.hpp"

#include <algorithm>

namespace seedservice {

Moderation moderationFrom(const std::string& text)
{
    for (Moderation status : {Moderation::Pending, Moderation::Approved, Moderation::Rejected, Moderation::Withdrawn}) {
        if (moderationText(status) == text)
            return status;
    }
    return Moderation::Pending;
}

Moderation afterVerdict(Moderation before, Verdict verdict)
{
    switch (before) {
    case Moderation::Pending: return verdict == Verdict::Approve ? Moderation::Approved : Moderation::Rejected;
    case Moderation::Approved: return verdict == Verdict::Approve ? Moderation::Approved : Moderation::Withdrawn;
    case Moderation::Rejected:
    case Moderation::Withdrawn: break;
    }
    return before;
}

std::string likePattern(const std::string& word)
{
    std::string pattern = "%";
    for (char c : word) {
        if (c == '%' || c == '_' || c == '\\')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    return pattern + "%";
}

std::shared_ptr<const std::vector<int64_t>> bestFirst(std::vector<std::pair<wk::SearchTier, int64_t>> hits)
{
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    auto ids = std::make_shared<std::vector<int64_t>>();
    ids->reserve(hits.size());
    for (const auto& hit : hits)
        ids->push_back(hit.second);
    return ids;
}

} // namespace seedservice
