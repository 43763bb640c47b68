#include "seedservice/store/UploadPage.hpp"

#include "seedservice/core/JsonWriter.hpp"
#include "seedservice/store/Store.hpp"

namespace seedservice {

std::shared_ptr<const ListedUpload> listedUpload(const StoredUpload& upload)
{
    auto listed = std::make_shared<ListedUpload>();
    listed->id = upload.id;
    JsonWriter(listed->json)
        .beginObject()
        .field("date", upload.date)
        .field("directions", upload.directions)
        .field("filename", upload.filename)
        .field("header", upload.header)
        .field("id", upload.id)
        .field("pictures", upload.pictures)
        .field("seed", upload.seed)
        .field("stars", upload.stars)
        .field("user", upload.user)
        .field("version", upload.version)
        .field("votes", upload.votes)
        .endObject();
    return listed;
}

std::string pageJson(const UploadPage& page)
{
    std::vector<const ListedUpload*> records;
    records.reserve(page.records.size());
    for (const auto& record : page.records)
        records.push_back(record.get());
    return pageJson(records, page.total);
}

std::string pageJson(const std::vector<const ListedUpload*>& records, int64_t total)
{
    std::size_t bytes = 32;
    for (const ListedUpload* record : records) {
        bytes += record->json.size() + 1;
        // Records lie all over the heap: asking for all their lines at once saves waiting for each in turn.
        for (std::size_t at = 0; at < record->json.size(); at += 64)
            __builtin_prefetch(record->json.data() + at);
    }
    std::string text;
    text.reserve(bytes);
    // The same bytes a JsonWriter gives for the whole array: records and the total comma-separated.
    text.push_back('[');
    for (const ListedUpload* record : records) {
        text.append(record->json);
        text.push_back(',');
    }
    JsonWriter(text).beginArray().value(total).endArray();
    text.push_back(']');
    return text;
}

} // namespace seedservice
