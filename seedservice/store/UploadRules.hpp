#pragma once

#include "platform/core/SearchText.hpp"
#include "seedservice/store/Store.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The rules of uploads that do not depend on the database they are kept in.
namespace seedservice {

Moderation moderationFrom(const std::string& text);

// Where a verdict leads from each state; approving is refused from rejected and withdrawn, which keep
// their state.
Moderation afterVerdict(Moderation before, Verdict verdict);

// A LIKE pattern matching text that holds the word, whose wildcards match only themselves (escaped by
// a backslash).
std::string likePattern(const std::string& word);

// A search's hits in the order they are listed: best first, then newest.
std::shared_ptr<const std::vector<int64_t>> bestFirst(std::vector<std::pair<wk::SearchTier, int64_t>> hits);

} // namespace seedservice
