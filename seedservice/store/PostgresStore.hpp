#pragma once

#include "seedservice/core/GenerationCache.hpp"
#include "seedservice/core/WorkerPool.hpp"
#include "seedservice/store/PgConnection.hpp"
#include "seedservice/store/PgSingleFlight.hpp"
#include "seedservice/store/StoreEngine.hpp"

#include <atomic>

namespace seedservice {

// The service's data in a PostgreSQL database, with the tables, answers and rules of the SQLite store,
// shared by as many service processes as point at it. Each change is one transaction, answered once
// committed; the rules that compare rows (one vote per device and seed, a nickname's first owner, the
// upload limits) take a lock of the database for their rule first, so racing writers take turns across
// processes as they do on SQLite's one writer. Operations run on connections lent by a pool; a change
// made while a writer group's work runs on this thread joins its transaction under a savepoint.
class PostgresStore final : public StoreEngine {
public:
    static Result<std::unique_ptr<StoreEngine>> open(const std::string& url, int connections);

    ~PostgresStore() override;

    Status addVersion(const VersionRecord& version) override;
    Result<std::vector<VersionRecord>> versions() override;
    Result<bool> isVersionOf(const std::string& platform, const std::string& version) override;
    Result<int> insertSeeds(const std::vector<SeedRecord>& seeds, UnknownVersions unknown) override;
    Result<std::optional<SeedRecord>> seed(const std::string& platform, int64_t id) override;
    Result<int64_t> countSeeds(const std::string& platform) override;
    Result<bool> seedTaken(const std::string& platform, const std::string& seed,
                           const std::vector<std::string>& versions) override;

    Status registerDevice(const std::string& udid, const std::string& pushToken) override;
    Status setPicturesOff(const std::string& udid, bool off) override;
    Result<bool> picturesOff(const std::string& udid) override;

    Result<RatingOutcome> rate(const std::string& udid, const std::string& platform, SeedKey key, int stars) override;
    Result<std::optional<int>> ownVote(const std::string& udid, const std::string& platform, SeedKey key) override;
    Result<FavouriteOutcome> changeFavourite(const std::string& udid, const std::string& platform, int64_t id,
                                             FavouriteChange change) override;

    Result<std::optional<std::string>> nickname(const std::string& udid) override;
    Result<NicknameOutcome> claimNickname(const std::string& udid, const std::string& nickname) override;

    Result<CommentOutcome> addComment(const CommentRecord& comment) override;
    Status insertComments(const std::vector<CommentRecord>& comments) override;
    Result<std::vector<wk::protocol::Comment>> comments(const std::string& platform, SeedKey key) override;
    Result<int64_t> commentsGeneration(const std::string& platform, SeedKey key) override;

    Result<int64_t> addNews(const NewsRecord& item) override;
    Result<std::vector<NewsRecord>> news() override;
    Result<int64_t> newsGeneration() override;

    Result<StoredUpload> addUpload(StoredUpload draft,
                                   const std::function<Status(StoredUpload&)>& placePictures) override;
    Result<UploadAdmission> admitUpload(StoredUpload draft, const PendingUploads& limits, const std::string& receipt,
                                        const std::function<Status(StoredUpload&)>& placePictures) override;
    Result<bool> recentlyReceived(const std::string& udid, const std::string& receipt) override;
    Result<std::vector<StoredUpload>> insertUploads(std::vector<StoredUpload> uploads,
                                                    const std::function<void(StoredUpload&)>& name) override;
    Result<std::optional<StoredUpload>> upload(int64_t id) override;
    Result<PendingUploads> pendingUploads(const std::string& udid) override;
    Result<std::vector<StoredUpload>> waitingUploads() override;
    Result<std::vector<StoredUpload>> latestApproved(int count) override;
    Result<std::optional<ModerationChange>> moderate(
        int64_t id, Verdict verdict, const std::function<Status(const StoredUpload&)>& publishPictures) override;
    Result<int64_t> uploadGeneration() override;
    Result<UploadPage> approvedUploads(const std::string& platform, const UploadFilter& filter, int64_t start,
                                       int pop) override;
    Result<UploadPage> searchUploads(const std::string& platform, const wk::SearchQuery& query, int64_t start,
                                     int pop) override;

    Result<int64_t> addSocialPost(const SocialPost& post) override;
    Result<int64_t> countSocialPosts() override;
    Status openAdminSession(const std::string& digest, int64_t expires, int64_t now, int kept) override;
    Result<bool> adminSessionLive(const std::string& digest, int64_t now) override;
    Status closeAdminSession(const std::string& digest) override;
    Status setAdminNotice(const std::string& digest, const std::string& notice) override;
    Result<std::string> takeAdminNotice(const std::string& digest, int64_t now) override;

    void inWriterGroup(std::function<void()> work, std::function<void(const Status&)> committed) override;
    Status copyCatalogue(const std::filesystem::path& target) override;
    uint64_t catalogueGeneration() const override;
    uint64_t seedGeneration() const override;
    std::size_t writerQueueDepth() override;
    Result<int64_t> dataVersion() override;
    bool exportsCatalogue() override;

private:
    PostgresStore(const std::string& url, int connections);

    template<typename T, typename Operation>
    Result<T> read(const char* what, Operation&& operation);
    // One snapshot of the database for every query of the operation.
    template<typename T, typename Operation>
    Result<T> readSnapshot(const char* what, Operation&& operation);
    template<typename T, typename Operation>
    Result<T> write(const char* what, Operation&& operation);
    // Counted once the change is committed, so an export that sees the count also sees the change.
    void catalogueChanged();
    using UploadMatch = std::function<std::shared_ptr<const std::vector<int64_t>>(PgSession&)>;
    Result<UploadPage> pageOf(const char* what, const std::string& key, int64_t start, int pop,
                              const UploadMatch& match);
    // A page of a list kept at generation, unless the uploads have changed since.
    static std::optional<UploadPage> keptPage(PgSession& session, const std::vector<int64_t>& ids, int64_t generation,
                                              int64_t start, int pop);
    UploadPage pageIn(PgSession& session, const std::string& key, int64_t start, int pop,
                      const std::function<std::shared_ptr<const std::vector<int64_t>>()>& match);
    Result<std::vector<StoredUpload>> uploadsByStatus(const char* status, const char* order, int count);

    PgPool m_pool;
    GenerationCache<std::vector<int64_t>> m_uploadLists{16u << 20};
    PgSingleFlight<std::vector<int64_t>> m_uploadListBuilds;
    std::atomic<uint64_t> m_catalogueGeneration{0};
    // The database's counters as dataVersion last read them.
    std::atomic<uint64_t> m_sharedCatalogue{0};
    std::atomic<uint64_t> m_sharedSeeds{0};
    std::atomic<std::size_t> m_queued{0};
    std::string m_url;
    // The connection holding the export lock while this process is the one that exports.
    std::mutex m_exportMutex;
    std::unique_ptr<pqxx::connection> m_exportTurn;
    // Last, so that its threads stop before the connections they use go.
    WorkerPool m_groups;
};

} // namespace seedservice
