#pragma once

#include "seedservice/store/StoreEngine.hpp"

namespace seedservice {

class Connection;
struct KeptUploadList;
struct UploadListRecipe;

// The service's data in one SQLite file: the catalogue tables the app downloads ("PC", "iOS", "Xbox",
// "Versions") and the service's own tables. Safe to share between threads: reads each take a connection
// of their own, changes queue for the one writer, which commits them in groups (see GroupWriter). Every
// value is bound. The methods live in store/, one file per group of tables.
class SqliteStore final : public StoreEngine {
public:
    static Result<std::unique_ptr<StoreEngine>> open(const std::filesystem::path& file);

    ~SqliteStore() override;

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
    std::optional<std::string> keptUploadPageJson(const std::string& key, int64_t start, int pop,
                                                  std::optional<uint64_t> stamp,
                                                  std::optional<int64_t> generation) override;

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
    std::optional<uint64_t> commitStamp() override;

private:
    struct Parts;
    explicit SqliteStore(std::unique_ptr<Parts> parts);
    // The page from start of the upload list the key names: the list is kept, and brought up to date
    // with the uploads changed since, rather than made anew by the recipe; it is then known current at
    // the stamp, taken before the connection's snapshot began.
    UploadPage pageOf(Connection& connection, const std::string& key, int64_t start, int pop,
                      const UploadListRecipe& recipe, std::optional<uint64_t> stamp);
    void bringUpToDate(Connection& connection, const std::string& key, KeptUploadList& kept, int64_t current,
                       const UploadListRecipe& recipe);
    // Run one operation on a connection of its own, or in the writer's next group, and turn SQLite's
    // exceptions into a Failure.
    template<typename T, typename Operation>
    Result<T> read(const char* what, Operation&& operation);
    template<typename T, typename Operation>
    Result<T> write(const char* what, Operation&& operation);
    // A negative count takes every one.
    Result<std::vector<StoredUpload>> uploadsByStatus(const char* status, const char* order, int count);

    std::unique_ptr<Parts> m_parts;
};

} // namespace seedservice
