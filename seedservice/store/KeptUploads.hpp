#pragma once

#include "seedservice/store/UploadPage.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace seedservice {

// Uploads as last read from the file and written for pages, as of one upload generation: a page from
// anywhere in a long list then reads only the uploads changed since. Bounded by count; when full, an
// arbitrary one goes.
class KeptUploads {
public:
    explicit KeptUploads(std::size_t maxUploads)
        : m_maxUploads(maxUploads)
    {}

    // The generation the kept uploads are of; below every generation until first brought up to date.
    int64_t generation()
    {
        std::shared_lock lock(m_mutex);
        return m_generation;
    }

    // Moves to a newer generation, forgetting the uploads changed on the way (all of them when changed
    // is none: the changes are not known). Never moves back.
    void advance(int64_t generation, const std::vector<int64_t>* changed)
    {
        std::lock_guard lock(m_mutex);
        if (generation <= m_generation)
            return;
        if (!changed) {
            m_uploads.clear();
        } else {
            for (int64_t id : *changed)
                m_uploads.erase(id);
        }
        m_generation = generation;
    }

    // The kept upload of each id, or null, as of this generation (all null when the kept ones are of
    // another); all at once, so a page takes the lock once, and shared, since every loop asks.
    std::vector<std::shared_ptr<const ListedUpload>> find(const std::vector<int64_t>& ids, int64_t generation)
    {
        std::vector<std::shared_ptr<const ListedUpload>> found(ids.size());
        std::shared_lock lock(m_mutex);
        if (generation != m_generation)
            return found;
        for (std::size_t at = 0; at < ids.size(); ++at) {
            if (auto upload = m_uploads.find(ids[at]); upload != m_uploads.end())
                found[at] = upload->second;
        }
        return found;
    }

    // The page of these ids as pageJson writes it, joined from the kept uploads while the lock is held, so
    // that no upload's count is touched; none when one is not kept or the kept ones are of another
    // generation.
    std::optional<std::string> pageJson(const std::vector<int64_t>& ids, int64_t generation, int64_t total)
    {
        std::vector<const ListedUpload*> records(ids.size());
        std::shared_lock lock(m_mutex);
        if (generation != m_generation)
            return std::nullopt;
        for (std::size_t at = 0; at < ids.size(); ++at) {
            auto upload = m_uploads.find(ids[at]);
            if (upload == m_uploads.end())
                return std::nullopt;
            records[at] = upload->second.get();
        }
        return seedservice::pageJson(records, total);
    }

    // Keeps an upload read at this generation, unless the kept ones have moved on meanwhile.
    void keep(int64_t generation, std::shared_ptr<const ListedUpload> upload)
    {
        std::lock_guard lock(m_mutex);
        if (generation != m_generation)
            return;
        if (m_uploads.size() >= m_maxUploads)
            m_uploads.erase(m_uploads.begin());
        m_uploads[upload->id] = std::move(upload);
    }

private:
    std::size_t m_maxUploads;
    std::shared_mutex m_mutex;
    int64_t m_generation = -1;
    std::unordered_map<int64_t, std::shared_ptr<const ListedUpload>> m_uploads;
};

} // namespace seedservice
