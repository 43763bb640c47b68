#pragma once

#include "seedservice/store/Store.hpp"
#include "seedservice/store/UploadFilter.hpp"
#include "seedservice/store/UploadList.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The rules of uploads that do not depend on the database they are kept in.
namespace seedservice {

Moderation moderationFrom(const std::string& text);

// Where a verdict leads from each state; approving is refused from rejected and withdrawn, which keep
// their state.
Moderation afterVerdict(Moderation before, Verdict verdict);

// The limit an upload meets when this many are waiting already, if any: the device's own first.
UploadRefusal admissionRefusal(const PendingUploads& waiting, const PendingUploads& limits);

// A LIKE pattern matching text that holds the word, whose wildcards match only themselves (escaped by
// a backslash).
std::string likePattern(const std::string& word);

// Where an upload with these votes and stars stands in a list of the order.
UploadPlace orderedPlace(UploadOrder order, int64_t id, int votes, int stars);

// Where a search's hit stands: best tier first, then newest.
UploadPlace searchPlace(int64_t id, int64_t tier);

// The ids of the places, in their order.
std::shared_ptr<const std::vector<int64_t>> idsInOrder(std::vector<UploadPlace> places);

} // namespace seedservice
