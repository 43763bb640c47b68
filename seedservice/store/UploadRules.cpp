/*
 * Pure functions that decide upload states, limits and list positions. A position is a rank and a
 * signed id where smaller comes first, so whatever should lead a list is turned into a smaller
 * number. The same inputs give the same place, which lets a caller compute an entry's old place
 * again to find it.
 */
#include "seedservice/store/UploadRules.hpp"

#include <algorithm>

namespace seedservice {

Moderation moderationFrom(const std::string& text)
{
    for (Moderation status : {Moderation::Pending, Moderation::Approved, Moderation::Rejected, Moderation::Withdrawn}) {
        if (moderationText(status) == text)
            return status;
    }
    // Unknown text counts as pending, so it is never taken for approved.
    return Moderation::Pending;
}

UploadRefusal admissionRefusal(const PendingUploads& waiting, const PendingUploads& limits)
{
    // A limit is the number that may wait: with a limit of 3, the upload that finds 3 waiting is
    // refused.
    if (waiting.ofDevice >= limits.ofDevice)
        return UploadRefusal::DeviceFull;
    if (waiting.total >= limits.total)
        return UploadRefusal::AllFull;
    return UploadRefusal::None;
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
        // The word 50% becomes %50\%%, where the middle percent sign is literal.
        pattern.push_back(c);
    }
    return pattern + "%";
}

namespace {

// Rating: the average rounded to the nearest half with halves up, (4s + v) / 2v in whole numbers,
// highest first; ties by votes; unrated uploads last. Packed into one rank, each part bounded.
int64_t ratingRank(int votes, int stars)
{
    constexpr int64_t kPart = (int64_t{1} << 31) - 1;
    int64_t v = std::clamp<int64_t>(votes, 0, kPart);
    // 3 votes with 13 stars in sum give 55 / 6 = 9 halves, so 4.5 for an average of 4.33.
    int64_t rounded = std::clamp<int64_t>((4 * int64_t{stars} + v) / (2 * std::max<int64_t>(v, 1)), 0, kPart);
    // The largest possible rank is 2^62 + 2^62 - 1, exactly the int64_t maximum, so neither part
    // can be widened.
    return (v == 0 ? int64_t{1} << 62 : 0) + (kPart - rounded) * (int64_t{1} << 31) + (kPart - v);
}

} // namespace

UploadPlace orderedPlace(UploadOrder order, int64_t id, int votes, int stars)
{
    // Ties of rating by id; newest first by id alone.
    if (order == UploadOrder::Rating)
        return UploadPlace{ratingRank(votes, stars), id};
    return UploadPlace{0, -id};
}

UploadPlace searchPlace(int64_t id, int64_t tier) { return UploadPlace{tier, -id}; }

std::shared_ptr<const std::vector<int64_t>> idsInOrder(std::vector<UploadPlace> places)
{
    std::sort(places.begin(), places.end());
    auto ids = std::make_shared<std::vector<int64_t>>();
    ids->reserve(places.size());
    for (const UploadPlace& place : places)
        ids->push_back(place.id());
    return ids;
}

} // namespace seedservice
