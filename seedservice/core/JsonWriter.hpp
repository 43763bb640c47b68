#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace seedservice {

// Writes JSON text straight into a string, byte for byte as the answers have always been written (compact,
// UTF-8 kept as it is, each broken UTF-8 sequence replaced by U+FFFD), without building a tree of values
// first: the tree and its allocations cost most of an answer's time. The caller writes an object's keys in
// the order the app has always seen them, sorted.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out)
        : m_out(out)
    {}

    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(int64_t number);

    // A key and its value in one.
    template<typename Value>
    JsonWriter& field(std::string_view name, const Value& fieldValue)
    {
        return key(name).value(fieldValue);
    }

private:
    void separate();
    void open(char bracket);
    void close(char bracket);

    std::string& m_out;
    // Per open array or object, whether it holds a value yet.
    std::vector<bool> m_filled;
    bool m_afterKey = false;
};

// A string as a JSON string, quotes included.
void appendJsonString(std::string& out, std::string_view text);

} // namespace seedservice
