#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace wk {

// Keeps the search index in step with db.sqlite: refresh() builds it on a thread of its own when the
// catalogue in place is not the one indexed, so the event thread never waits for it. Everything else
// about the index is read from its file.
class SearchIndexer {
public:
    // The runtime event the app dispatches on the event thread for each index put in place.
    static constexpr const char* kBuiltEvent = "searchIndexBuilt";

    // `onBuilt` is called on the building thread each time an index is put in place.
    SearchIndexer(std::filesystem::path documents, std::function<void()> onBuilt);
    ~SearchIndexer();
    SearchIndexer(const SearchIndexer&) = delete;
    SearchIndexer& operator=(const SearchIndexer&) = delete;

    // A catalogue may have arrived: builds the index unless it is current or a build is under way (which
    // looks again when it ends).
    void refresh();
    // The index in place was built from the db.sqlite in place.
    bool isReady();
    std::filesystem::path indexFile() const;

private:
    void buildUntilCurrent();

    const std::filesystem::path m_documents;
    const std::function<void()> m_onBuilt;
    std::mutex m_mutex;
    // The stamp of the catalogue the index in place was built from, once known.
    std::optional<std::string> m_indexed;
    bool m_indexedRead = false;
    bool m_building = false;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};

} // namespace wk
