/*
 * Sets what a database has to offer to hold the service's data, from versions and seeds to uploads
 * and admin sessions. An implementation must supply every method but keptUploadPageJson and
 * commitStamp, whose defaults answer none, so an engine without those shortcuts can leave them
 * out. Most answers come as a Status or Result, which keeps a failed call apart from an empty
 * answer.
 */
#pragma once

#include "seedservice/store/Store.hpp"

namespace seedservice {

// What a place the service keeps its data in provides; Store hands every call to one of these. Each
// method means what Store's method of the same name says, on whichever database is behind it.
class StoreEngine {
public:
    // Virtual so that deleting an engine through a StoreEngine pointer runs the destructor of the
    // class behind it.
    virtual ~StoreEngine() = default;

    virtual Status addVersion(const VersionRecord& version) = 0;
    virtual Result<std::vector<VersionRecord>> versions() = 0;
    // A Result tested in a condition tells only whether the call succeeded; the yes or no is in
    // its value. The same holds for the other methods that answer Result<bool>.
    virtual Result<bool> isVersionOf(const std::string& platform, const std::string& version) = 0;
    virtual Result<int> insertSeeds(const std::vector<SeedRecord>& seeds, UnknownVersions unknown) = 0;
    // Three outcomes to tell apart: a Failure, a success holding nullopt, and a success holding a
    // record.
    virtual Result<std::optional<SeedRecord>> seed(const std::string& platform, int64_t id) = 0;
    virtual Result<int64_t> countSeeds(const std::string& platform) = 0;
    virtual Result<bool> seedTaken(const std::string& platform, const std::string& seed,
                                   const std::vector<std::string>& versions) = 0;

    virtual Status registerDevice(const std::string& udid, const std::string& pushToken) = 0;
    virtual Status setPicturesOff(const std::string& udid, bool off) = 0;
    virtual Result<bool> picturesOff(const std::string& udid) = 0;

    virtual Result<RatingOutcome> rate(const std::string& udid, const std::string& platform, SeedKey key,
                                       int stars) = 0;
    virtual Result<std::optional<int>> ownVote(const std::string& udid, const std::string& platform, SeedKey key) = 0;
    virtual Result<FavouriteOutcome> changeFavourite(const std::string& udid, const std::string& platform, int64_t id,
                                                     FavouriteChange change) = 0;

    virtual Result<std::optional<std::string>> nickname(const std::string& udid) = 0;
    virtual Result<NicknameOutcome> claimNickname(const std::string& udid, const std::string& nickname) = 0;

    virtual Result<CommentOutcome> addComment(const CommentRecord& comment) = 0;
    virtual Status insertComments(const std::vector<CommentRecord>& comments) = 0;
    virtual Result<std::vector<wk::protocol::Comment>> comments(const std::string& platform, SeedKey key) = 0;
    virtual Result<int64_t> commentsGeneration(const std::string& platform, SeedKey key) = 0;

    virtual Result<int64_t> addNews(const NewsRecord& item) = 0;
    virtual Result<std::vector<NewsRecord>> news() = 0;
    virtual Result<int64_t> newsGeneration() = 0;

    // placePictures gets the upload by non-const reference, so it can change it, and can report a
    // failure through its Status. The name callback of insertUploads can change its upload too but
    // returns nothing, so it has no such way to refuse.
    virtual Result<StoredUpload> addUpload(StoredUpload draft,
                                           const std::function<Status(StoredUpload&)>& placePictures) = 0;
    virtual Result<UploadAdmission> admitUpload(StoredUpload draft, const PendingUploads& limits,
                                                const std::string& receipt,
                                                const std::function<Status(StoredUpload&)>& placePictures) = 0;
    virtual Result<bool> recentlyReceived(const std::string& udid, const std::string& receipt) = 0;
    virtual Result<std::vector<StoredUpload>> insertUploads(std::vector<StoredUpload> uploads,
                                                            const std::function<void(StoredUpload&)>& name) = 0;
    virtual Result<std::optional<StoredUpload>> upload(int64_t id) = 0;
    virtual Result<PendingUploads> pendingUploads(const std::string& udid) = 0;
    virtual Result<std::vector<StoredUpload>> waitingUploads() = 0;
    virtual Result<std::vector<StoredUpload>> latestApproved(int count) = 0;
    // Here the callback sees the upload as const: it can report a failure but not alter the
    // record.
    virtual Result<std::optional<ModerationChange>> moderate(
        int64_t id, Verdict verdict, const std::function<Status(const StoredUpload&)>& publishPictures) = 0;
    virtual Result<int64_t> uploadGeneration() = 0;
    virtual Result<UploadPage> approvedUploads(const std::string& platform, const UploadFilter& filter, int64_t start,
                                               int pop) = 0;
    virtual Result<UploadPage> searchUploads(const std::string& platform, const wk::SearchQuery& query, int64_t start,
                                             int pop) = 0;

    // Always none where the uploads of pages are not kept apart from the database.
    virtual std::optional<std::string> keptUploadPageJson(const std::string&, int64_t, int, std::optional<uint64_t>,
                                                          std::optional<int64_t>)
    {
        return std::nullopt;
    }

    virtual Result<int64_t> addSocialPost(const SocialPost& post) = 0;
    virtual Result<int64_t> countSocialPosts() = 0;
    // The time comes in as an argument, here and in the other session calls that take now, so
    // expires and now must be in the same unit.
    virtual Status openAdminSession(const std::string& digest, int64_t expires, int64_t now, int kept) = 0;
    virtual Result<bool> adminSessionLive(const std::string& digest, int64_t now) = 0;
    virtual Status closeAdminSession(const std::string& digest) = 0;
    virtual Status setAdminNotice(const std::string& digest, const std::string& notice) = 0;
    virtual Result<std::string> takeAdminNotice(const std::string& digest, int64_t now) = 0;

    // Returns nothing itself: the outcome reaches the caller only through the Status given to
    // committed. Both functions are taken by value, so an engine can keep them beyond the call.
    virtual void inWriterGroup(std::function<void()> work, std::function<void(const Status&)> committed) = 0;
    virtual Status copyCatalogue(const std::filesystem::path& target) = 0;
    // These two are bare numbers with no way to report a failure, unlike uploadGeneration and
    // newsGeneration. SqliteStore's Parts has a counter under each name: a change of seeds raises
    // both, a change of mere counts only the catalogue's, so an unchanged seed generation does not
    // rule out new votes.
    virtual uint64_t catalogueGeneration() const = 0;
    virtual uint64_t seedGeneration() const = 0;
    virtual std::size_t writerQueueDepth() = 0;
    virtual Result<int64_t> dataVersion() = 0;
    virtual bool exportsCatalogue() = 0;
    // None where the database cannot tell without a query: every kept answer is then checked against
    // its generation.
    virtual std::optional<uint64_t> commitStamp() { return std::nullopt; }
};

} // namespace seedservice
