#pragma once

#include "seedservice/core/Failure.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace seedservice {

// What a '+' stands for: a literal plus in the app's percent-escaped queries and Base64 bodies,
// a blank in HTML form bodies.
enum class PlusMeans { Plus, Space };

// Decodes %XX escapes; a broken escape is a failure rather than a guess.
Result<std::string> percentDecode(std::string_view text, PlusMeans plus);

// The pairs of a query or form body, decoded, in the order they came; the first one names the action.
class QueryString {
public:
    struct Pair {
        std::string key;
        std::string value;
    };

    static Result<QueryString> parse(std::string_view raw, PlusMeans plus);

    const std::vector<Pair>& pairs() const { return m_pairs; }
    // The value of the first pair with this key, or null.
    const std::string* find(std::string_view key) const;

private:
    std::vector<Pair> m_pairs;
};

} // namespace seedservice
