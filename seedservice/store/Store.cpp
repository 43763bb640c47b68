/*
 * Picks a storage engine, SQLite or PostgreSQL, when a store is opened and hands later calls on to
 * it, so callers deal with one type whichever database is behind it. Opening gives either a
 * Failure or a Store that owns its engine, and the forwarding methods use that engine without a
 * check. Little else is decided here: the three calls that store uploads first refuse a platform
 * that platformKey does not know, the same for both engines, and searchKey builds the text that
 * names a search's list.
 */
#include "seedservice/store/Store.hpp"

#include "seedservice/core/Platforms.hpp"
#include "seedservice/store/PostgresStore.hpp"
#include "seedservice/store/SqliteStore.hpp"
#include "seedservice/store/StoreAddress.hpp"

namespace seedservice {

// Of the query, only seedPrefix enters the key, so two queries that agree in it share one list.
// Platform "PC" with prefix "abc" gives "search", "PC" and "abc", parted by newlines.
std::string searchKey(std::string_view platform, const wk::SearchQuery& query)
{
    return "search\n" + std::string(platform) + "\n" + query.seedPrefix;
}

Result<Store> Store::open(const std::filesystem::path& file)
{
    // The engine's Result has another type than this one, so its error is wrapped anew rather than
    // returned as it is.
    auto engine = SqliteStore::open(file);
    if (!engine)
        return Failure{engine.error()};
    return Store(std::move(engine.value()));
}

Result<Store> Store::open(const StoreAddress& address, int connections)
{
    // Here connections goes unused. SQLite creates a missing file but not a missing folder, so the
    // folder has to exist already.
    if (address.kind == StoreAddress::Kind::Sqlite)
        return open(address.folder / "store.sqlite");
    // Every kind other than Sqlite ends up here, so a new kind of address needs a branch of its
    // own above.
    auto engine = PostgresStore::open(address.url, connections);
    if (!engine)
        return Failure{engine.error()};
    return Store(std::move(engine.value()));
}

// Private, and called by the two open functions after their engine opened without error; that is
// what lets the methods below use m_engine unchecked.
Store::Store(std::unique_ptr<StoreEngine> engine)
    : m_engine(std::move(engine))
{}
// The moves and the destructor are defaulted here rather than in the header, which only declares
// StoreEngine: unique_ptr needs the complete type to delete it. A store that was moved from holds
// no engine, so it may be assigned to or destroyed but not called.
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;
Store::~Store() = default;

Status Store::addVersion(const VersionRecord& version) { return m_engine->addVersion(version); }
Result<std::vector<VersionRecord>> Store::versions() { return m_engine->versions(); }
Result<bool> Store::isVersionOf(const std::string& platform, const std::string& version)
{
    return m_engine->isVersionOf(platform, version);
}
Result<int> Store::insertSeeds(const std::vector<SeedRecord>& seeds, UnknownVersions unknown)
{
    return m_engine->insertSeeds(seeds, unknown);
}
// Failure and absence are separate layers: check the Result first, then the optional inside it.
// The same holds for ownVote, nickname, upload and moderate.
Result<std::optional<SeedRecord>> Store::seed(const std::string& platform, int64_t id)
{
    return m_engine->seed(platform, id);
}
Result<int64_t> Store::countSeeds(const std::string& platform) { return m_engine->countSeeds(platform); }
Result<bool> Store::seedTaken(const std::string& platform, const std::string& seed,
                              const std::vector<std::string>& versions)
{
    return m_engine->seedTaken(platform, seed, versions);
}
Status Store::registerDevice(const std::string& udid, const std::string& pushToken)
{
    return m_engine->registerDevice(udid, pushToken);
}
Status Store::setPicturesOff(const std::string& udid, bool off) { return m_engine->setPicturesOff(udid, off); }
Result<bool> Store::picturesOff(const std::string& udid) { return m_engine->picturesOff(udid); }
Result<RatingOutcome> Store::rate(const std::string& udid, const std::string& platform, SeedKey key, int stars)
{
    return m_engine->rate(udid, platform, key, stars);
}
Result<std::optional<int>> Store::ownVote(const std::string& udid, const std::string& platform, SeedKey key)
{
    return m_engine->ownVote(udid, platform, key);
}
Result<FavouriteOutcome> Store::changeFavourite(const std::string& udid, const std::string& platform, int64_t id,
                                                FavouriteChange change)
{
    return m_engine->changeFavourite(udid, platform, id, change);
}
Result<std::optional<std::string>> Store::nickname(const std::string& udid) { return m_engine->nickname(udid); }
Result<NicknameOutcome> Store::claimNickname(const std::string& udid, const std::string& nickname)
{
    return m_engine->claimNickname(udid, nickname);
}
Result<CommentOutcome> Store::addComment(const CommentRecord& comment) { return m_engine->addComment(comment); }
Status Store::insertComments(const std::vector<CommentRecord>& comments) { return m_engine->insertComments(comments); }
Result<std::vector<wk::protocol::Comment>> Store::comments(const std::string& platform, SeedKey key)
{
    return m_engine->comments(platform, key);
}
Result<int64_t> Store::commentsGeneration(const std::string& platform, SeedKey key)
{
    return m_engine->commentsGeneration(platform, key);
}
Result<int64_t> Store::addNews(const NewsRecord& item) { return m_engine->addNews(item); }
Result<std::vector<NewsRecord>> Store::news() { return m_engine->news(); }
Result<int64_t> Store::newsGeneration() { return m_engine->newsGeneration(); }
Result<StoredUpload> Store::addUpload(StoredUpload draft, const std::function<Status(StoredUpload&)>& placePictures)
{
    // Asked before the engine is, so for an unknown platform no transaction begins and
    // placePictures does not run.
    if (!platformKey(draft.platform))
        return Failure{"unknown platform"};
    return m_engine->addUpload(std::move(draft), placePictures);
}
Result<UploadAdmission> Store::admitUpload(StoredUpload draft, const PendingUploads& limits, const std::string& receipt,
                                           const std::function<Status(StoredUpload&)>& placePictures)
{
    // An unknown platform comes back as a Failure, not as an UploadRefusal, so callers must handle
    // both.
    if (!platformKey(draft.platform))
        return Failure{"unknown platform"};
    return m_engine->admitUpload(std::move(draft), limits, receipt, placePictures);
}
Result<bool> Store::recentlyReceived(const std::string& udid, const std::string& receipt)
{
    return m_engine->recentlyReceived(udid, receipt);
}
Result<std::vector<StoredUpload>> Store::insertUploads(std::vector<StoredUpload> uploads,
                                                       const std::function<void(StoredUpload&)>& name)
{
    // The whole batch is checked before the engine sees it: if the third of three uploads has an
    // unknown platform, the first two are not stored either. An empty batch passes and goes on to
    // the engine.
    for (const StoredUpload& record : uploads) {
        if (!platformKey(record.platform))
            return Failure{"unknown platform"};
    }
    return m_engine->insertUploads(std::move(uploads), name);
}
Result<std::optional<StoredUpload>> Store::upload(int64_t id) { return m_engine->upload(id); }
Result<PendingUploads> Store::pendingUploads(const std::string& udid) { return m_engine->pendingUploads(udid); }
Result<std::vector<StoredUpload>> Store::waitingUploads() { return m_engine->waitingUploads(); }
Result<std::vector<StoredUpload>> Store::latestApproved(int count) { return m_engine->latestApproved(count); }
Result<std::optional<ModerationChange>> Store::moderate(
    int64_t id, Verdict verdict, const std::function<Status(const StoredUpload&)>& publishPictures)
{
    return m_engine->moderate(id, verdict, publishPictures);
}
Result<int64_t> Store::uploadGeneration() { return m_engine->uploadGeneration(); }
Result<UploadPage> Store::approvedUploads(const std::string& platform, const UploadFilter& filter, int64_t start,
                                          int pop)
{
    return m_engine->approvedUploads(platform, filter, start, pop);
}
Result<UploadPage> Store::searchUploads(const std::string& platform, const wk::SearchQuery& query, int64_t start,
                                        int pop)
{
    return m_engine->searchUploads(platform, query, start, pop);
}
// Gives a plain optional, so none is no error but the sign to ask approvedUploads or searchUploads
// instead. The stamp has to be taken before the generation is read: a commit in between then
// leaves a new generation beside an old stamp, which costs one more check, while the other order
// could mark an outdated list as current.
std::optional<std::string> Store::keptUploadPageJson(const std::string& key, int64_t start, int pop,
                                                     std::optional<uint64_t> stamp, std::optional<int64_t> generation)
{
    return m_engine->keptUploadPageJson(key, start, pop, stamp, generation);
}
Result<int64_t> Store::addSocialPost(const SocialPost& post) { return m_engine->addSocialPost(post); }
Result<int64_t> Store::countSocialPosts() { return m_engine->countSocialPosts(); }

// The time comes from the caller here, in adminSessionLive and in takeAdminNotice, so all three
// must be given the same clock as the one expires was reckoned by.
Status Store::openAdminSession(const std::string& digest, int64_t expires, int64_t now, int kept)
{
    return m_engine->openAdminSession(digest, expires, now, kept);
}
Result<bool> Store::adminSessionLive(const std::string& digest, int64_t now)
{
    return m_engine->adminSessionLive(digest, now);
}
Status Store::closeAdminSession(const std::string& digest) { return m_engine->closeAdminSession(digest); }
Status Store::setAdminNotice(const std::string& digest, const std::string& notice)
{
    return m_engine->setAdminNotice(digest, notice);
}
Result<std::string> Store::takeAdminNotice(const std::string& digest, int64_t now)
{
    return m_engine->takeAdminNotice(digest, now);
}
// Returns nothing, so the outcome arrives through committed alone. Both functions run on the
// writer's thread, possibly after this call has returned, so whatever they capture by reference
// must live until committed has run.
void Store::inWriterGroup(std::function<void()> work, std::function<void(const Status&)> committed)
{
    m_engine->inWriterGroup(std::move(work), std::move(committed));
}
Status Store::copyCatalogue(const std::filesystem::path& target) { return m_engine->copyCatalogue(target); }
// In the SQLite store this and seedGeneration read counters in memory, without a query and without
// a way to fail. Commits by other processes do not show in them; dataVersion is for those.
uint64_t Store::catalogueGeneration() const { return m_engine->catalogueGeneration(); }
uint64_t Store::seedGeneration() const { return m_engine->seedGeneration(); }
std::size_t Store::writerQueueDepth() { return m_engine->writerQueueDepth(); }
// The SQLite store asks this on the writer's connection, so the call waits its turn behind queued
// changes. The number means something only when compared with an earlier answer from the same open
// store.
Result<int64_t> Store::dataVersion() { return m_engine->dataVersion(); }
bool Store::exportsCatalogue() { return m_engine->exportsCatalogue(); }

// Two empty optionals compare equal, so check that there is a stamp before taking equal answers as
// proof that nothing was committed.
std::optional<uint64_t> Store::commitStamp() { return m_engine->commitStamp(); }

} // namespace seedservice
