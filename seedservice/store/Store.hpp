#pragma once

#include "platform/core/SearchText.hpp"
#include "protocol/Comment.hpp"
#include "seedservice/core/Failure.hpp"
#include "seedservice/core/SeedKey.hpp"
#include "seedservice/store/UploadFilter.hpp"
#include "seedservice/store/UploadPage.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace seedservice {

class StoreEngine;
struct StoreAddress;

// One text per platform and typed search, the same for searches that list the same uploads.
std::string searchKey(std::string_view platform, const wk::SearchQuery& query);

// One seed of a platform's catalogue table; id 0 asks the store to choose one.
struct SeedRecord {
    std::string platform;
    int64_t id = 0;
    std::string seed;
    std::string header;
    std::string user;
    std::string directions;
    std::string filename;
    int pictures = 0;
    int votes = 0;
    int stars = 0;
    std::string version;
    std::string categories;
    int favourited = 0;
};

enum class Latest { No, Yes };

struct VersionRecord {
    std::string platform;
    std::string version;
    Latest latest = Latest::No;
};

struct CommentRecord {
    std::string platform;
    SeedKey key;
    std::string udid;
    std::string nickname;
    std::string message;
    std::string seed;
    std::string version;
};

struct NewsRecord {
    int64_t id = 0;
    std::string header;
    std::string news;
    std::string date;
};

// pending -> approved (listed, pictures served) -> withdrawn (by a later reject: out of the list, pictures
// deleted); pending -> rejected (pictures deleted). A rejected or withdrawn upload is never approved.
enum class Moderation { Pending, Approved, Rejected, Withdrawn };
enum class Verdict { Approve, Reject };

std::string_view moderationText(Moderation status);

struct StoredUpload {
    int64_t id = 0;
    std::string platform;
    std::string seed;
    std::string user;
    std::string directions;
    std::string filename;
    std::string header;
    int pictures = 0;
    int votes = 0;
    int stars = 0;
    std::string version;
    std::string date;
    Moderation status = Moderation::Pending;
    std::string udid;
};

// Uploads waiting for a moderator: the device's own and everyone's.
struct PendingUploads {
    int64_t ofDevice = 0;
    int64_t total = 0;
};

// Duplicate: the device sent the very same upload a moment ago, and it is stored already.
enum class UploadRefusal { None, DeviceFull, AllFull, Duplicate };

struct UploadAdmission {
    UploadRefusal refusal = UploadRefusal::None;
    // The stored upload when not refused.
    StoredUpload record = {};
};

// What a verdict did to an upload: the state it was in, the one it is in now (the same when the verdict
// changed nothing), and the upload as it was.
struct ModerationChange {
    Moderation before = Moderation::Pending;
    Moderation after = Moderation::Pending;
    StoredUpload upload = {};
};

struct SocialPost {
    std::string message;
    std::string link;
    std::string picture;
    std::string name;
    std::string caption;
    std::string description;
};

enum class RatingOutcome { Counted, Changed, UnknownSeed };
enum class FavouriteOutcome { Changed, Unchanged, UnknownSeed };
enum class FavouriteChange { Add, Remove };
enum class NicknameOutcome { Claimed, Taken };
enum class CommentOutcome { Added, NotOwner, UnknownSeed };
enum class UnknownVersions { Refuse, AddAsOlder };

// The service's data: the catalogue tables the app downloads ("PC", "iOS", "Xbox", "Versions") and the
// service's own tables, in one SQLite file or in a PostgreSQL database that many service processes
// share. Safe to share between threads; every value is bound. A change is answered only once committed.
class Store {
public:
    static Result<Store> open(const std::filesystem::path& file);
    // A SQLite address opens the store file in its folder; a PostgreSQL one holds at most connections
    // connections to the database, creating or upgrading its tables first.
    static Result<Store> open(const StoreAddress& address, int connections);

    Store(Store&&) noexcept;
    Store& operator=(Store&&) noexcept;
    ~Store();

    Status addVersion(const VersionRecord& version);
    Result<std::vector<VersionRecord>> versions();
    Result<bool> isVersionOf(const std::string& platform, const std::string& version);
    Result<int> insertSeeds(const std::vector<SeedRecord>& seeds, UnknownVersions unknown);
    Result<std::optional<SeedRecord>> seed(const std::string& platform, int64_t id);
    Result<int64_t> countSeeds(const std::string& platform);
    Result<bool> seedTaken(const std::string& platform, const std::string& seed,
                           const std::vector<std::string>& versions);

    Status registerDevice(const std::string& udid, const std::string& pushToken);
    Status setPicturesOff(const std::string& udid, bool off);
    // Whether this device is to show no pictures; unknown devices show them.
    Result<bool> picturesOff(const std::string& udid);

    Result<RatingOutcome> rate(const std::string& udid, const std::string& platform, SeedKey key, int stars);
    Result<std::optional<int>> ownVote(const std::string& udid, const std::string& platform, SeedKey key);

    Result<FavouriteOutcome> changeFavourite(const std::string& udid, const std::string& platform, int64_t id,
                                             FavouriteChange change);

    Result<std::optional<std::string>> nickname(const std::string& udid);
    Result<NicknameOutcome> claimNickname(const std::string& udid, const std::string& nickname);

    Result<CommentOutcome> addComment(const CommentRecord& comment);
    // Comments as given, without the owner check; for catalogues built by the service itself.
    Status insertComments(const std::vector<CommentRecord>& comments);
    Result<std::vector<wk::protocol::Comment>> comments(const std::string& platform, SeedKey key);
    // Moves with every change to the seed's comments, whichever process makes it, and with no other.
    Result<int64_t> commentsGeneration(const std::string& platform, SeedKey key);

    Result<int64_t> addNews(const NewsRecord& item);
    Result<std::vector<NewsRecord>> news();
    // Moves with every change to the news, whichever process makes it.
    Result<int64_t> newsGeneration();

    // Stores an upload with the status it carries. placePictures runs inside the transaction once the
    // record has its id; it may set the filename, and a failure there leaves nothing stored.
    Result<StoredUpload> addUpload(StoredUpload draft, const std::function<Status(StoredUpload&)>& placePictures);
    // addUpload for a pending upload from a device, unless the device or everyone already has as many
    // uploads waiting as the limits allow, or the device sent the same upload (by its receipt, a digest of
    // the request) within kResendSeconds; asked inside the transaction, so uploads arriving together
    // cannot all slip under the limits nor a resend be stored twice.
    Result<UploadAdmission> admitUpload(StoredUpload draft, const PendingUploads& limits, const std::string& receipt,
                                        const std::function<Status(StoredUpload&)>& placePictures);
    // Whether the device sent an upload with this receipt within kResendSeconds.
    Result<bool> recentlyReceived(const std::string& udid, const std::string& receipt);
    // Stores uploads as given, in one group; name runs once each has its id, and may set its filename.
    Result<std::vector<StoredUpload>> insertUploads(std::vector<StoredUpload> uploads,
                                                    const std::function<void(StoredUpload&)>& name);
    Result<std::optional<StoredUpload>> upload(int64_t id);
    Result<PendingUploads> pendingUploads(const std::string& udid);
    // Every upload waiting for a moderator, the oldest first.
    Result<std::vector<StoredUpload>> waitingUploads();
    // The approved uploads, the most recently uploaded first; at most count.
    Result<std::vector<StoredUpload>> latestApproved(int count);
    // Applies a verdict by the rules of Moderation; none when there is no such upload. A pending upload
    // is approved only if publishPictures, run inside the transaction, succeeds. Deleting pictures is the
    // caller's, once the change is in the file.
    Result<std::optional<ModerationChange>> moderate(int64_t id, Verdict verdict,
                                                     const std::function<Status(const StoredUpload&)>& publishPictures);
    // Moves with every change to the uploads, whichever process makes it.
    Result<int64_t> uploadGeneration();
    Result<UploadPage> approvedUploads(const std::string& platform, const UploadFilter& filter, int64_t start, int pop);
    // Approved uploads of every version whose seed string starts with the typed text or whose title,
    // description or poster holds its words, best first, then newest.
    Result<UploadPage> searchUploads(const std::string& platform, const wk::SearchQuery& query, int64_t start, int pop);
    // The pageJson of the page approvedUploads or searchUploads gives of the list named by key (filterKey,
    // searchKey), from what the store keeps alone, without a query: when the list and the uploads of the page
    // were last found current at this stamp, or are of this upload generation (read after the stamp was
    // taken, and then known current at it). None otherwise, and always where the store keeps no uploads
    // that way.
    std::optional<std::string> keptUploadPageJson(const std::string& key, int64_t start, int pop,
                                                  std::optional<uint64_t> stamp, std::optional<int64_t> generation);

    Result<int64_t> addSocialPost(const SocialPost& post);
    Result<int64_t> countSocialPosts();

    // Moderators' /admin sessions, known by a digest of the session id alone; times are Unix seconds. Opening
    // one drops those run out and, beyond kept, those closest to running out.
    Status openAdminSession(const std::string& digest, int64_t expires, int64_t now, int kept);
    Result<bool> adminSessionLive(const std::string& digest, int64_t now);
    Status closeAdminSession(const std::string& digest);
    Status setAdminNotice(const std::string& digest, const std::string& notice);
    Result<std::string> takeAdminNotice(const std::string& digest, int64_t now);

    // Runs work on the writer's thread inside its next group's transaction, where the changes it makes
    // through this store join that group at once; committed is told afterwards, on that thread, whether
    // they are in the file. Lets many requests wait for their commit without a thread waiting for each.
    void inWriterGroup(std::function<void()> work, std::function<void(const Status&)> committed);

    // Writes the catalogue tables, as of one read snapshot, into a new file; the writer is never held up.
    Status copyCatalogue(const std::filesystem::path& target);
    // Grows with every change to the catalogue tables made through this object.
    uint64_t catalogueGeneration() const;
    // Grows with the changes among those that add or alter seeds or versions, not only their counts.
    uint64_t seedGeneration() const;
    // Changes queued for the writer and not yet in a group.
    std::size_t writerQueueDepth();
    // Changes when another connection (an admin command) commits to the file.
    Result<int64_t> dataVersion();
    // Whether this process is the one to export the catalogue: always on SQLite; on PostgreSQL the one
    // process of those sharing the database that holds its export lock, taken here when free, and
    // freed by the database when the process goes. The others serve what it publishes.
    bool exportsCatalogue();
    // Stays the same while nothing at all is committed to the store, by any process, and is read without
    // a query; none when the store cannot tell that way (or not at this moment). What was current at a
    // stamp is current while the stamp is.
    std::optional<uint64_t> commitStamp();

private:
    explicit Store(std::unique_ptr<StoreEngine> engine);

    std::unique_ptr<StoreEngine> m_engine;
};

} // namespace seedservice
