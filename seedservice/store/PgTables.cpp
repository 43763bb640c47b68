/*
 * Runs the SQL behind versions, catalogue seeds, devices, votes, favourites, nicknames, comments,
 * news and social posts. A method hands read or write a lambda that works on the PgSession it is
 * given; statusOf reduces the result to a Status where no value is wanted. Methods that need a
 * platform's own seed table get its name from tableOf and fail when there is none. An expected
 * refusal, such as a nickname held by another device, is an outcome value and not a Failure. Work
 * that alters the catalogue or its counts calls catalogueChanged before it returns.
 */
#include "seedservice/core/Limits.hpp"
#include "seedservice/core/Platforms.hpp"
#include "seedservice/store/PgStoreParts.hpp"

// Every table but the uploads, with the rules of their SQLite twins in store/.
namespace seedservice {
namespace {

bool versionKnown(PgSession& session, const std::string& platform, const std::string& version)
{
    return !session.exec("SELECT 1 FROM \"Versions\" WHERE platform = $1 AND version = $2", platform, version).empty();
}

// There is no ON CONFLICT here: insertSeeds asks versionKnown first, and addVersion leaves a pair
// given twice to the table's own constraints.
void insertVersion(PgSession& session, const std::string& platform, const std::string& version, Latest latest)
{
    session.exec("INSERT INTO \"Versions\"(platform, version, latest) VALUES($1, $2, $3)", platform, version,
                 latest == Latest::Yes ? 1 : 0);
}

// An empty result means the device has not voted, which differs from a vote of 0 stars; rate needs
// this to tell a first vote from a changed one.
std::optional<int> voteOf(PgSession& session, const std::string& udid, const std::string& platform, SeedKey key)
{
    pqxx::result row = session.exec("SELECT stars FROM votes WHERE udid = $1 AND platform = $2 AND seed_key = $3", udid,
                                    platform, key.text());
    return row.empty() ? std::nullopt : std::optional<int>(row[0][0].as<int>());
}

// The nickname comes apart from the record because the callers differ: addComment passes the
// spelling stored for the device, insertComments the one in the record.
void insertComment(PgSession& session, const CommentRecord& comment, const std::string& nickname)
{
    session.exec("INSERT INTO comments(platform, seed_key, udid, nickname, message, seed, version)"
                 " VALUES($1, $2, $3, $4, $5, $6, $7)",
                 comment.platform, comment.key.text(), comment.udid, nickname, comment.message, comment.seed,
                 comment.version);
}

} // namespace

Status PostgresStore::addVersion(const VersionRecord& version)
{
    return statusOf(write<bool>("add version", [&](PgSession& session) -> Result<bool> {
        if (!platformKey(version.platform))
            return Failure{"unknown platform"};
        insertVersion(session, version.platform, version.version, version.latest);
        catalogueChanged();
        return true;
    }));
}

Result<std::vector<VersionRecord>> PostgresStore::versions()
{
    return read<std::vector<VersionRecord>>("read versions", [](PgSession& session) {
        std::vector<VersionRecord> versions;
        for (const pqxx::row& row : session.exec("SELECT platform, version, latest FROM \"Versions\" ORDER BY id"))
            versions.push_back({textOf(row[0]), textOf(row[1]), integerOf(row[2]) == 1 ? Latest::Yes : Latest::No});
        return versions;
    });
}

// An unknown platform is answered with false and not with a Failure, because the query simply
// finds no row for it.
Result<bool> PostgresStore::isVersionOf(const std::string& platform, const std::string& version)
{
    return read<bool>("read versions", [&](PgSession& session) { return versionKnown(session, platform, version); });
}

// Writes the seeds in the order given, so an id that occurs twice ends with the values of its
// later seed. The result is the number of seeds handed in, replacements included. Messages count
// from 1: the seed at index 0 is "seed 1".
Result<int> PostgresStore::insertSeeds(const std::vector<SeedRecord>& seeds, UnknownVersions unknown)
{
    return write<int>("insert seeds", [&](PgSession& session) -> Result<int> {
        // Seeds without an id take the next one of their table, which two writers must not both take.
        session.lock(kCatalogueIdLock);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            const SeedRecord& seed = seeds[i];
            auto table = tableOf(seed.platform);
            if (!table)
                return Failure{"seed " + std::to_string(i + 1) + ": unknown platform"};
            // Unless told to refuse, this adds a missing version on the spot, not marked as
            // latest. Later seeds of the batch with the same version then find it known.
            if (!versionKnown(session, seed.platform, seed.version)) {
                if (unknown == UnknownVersions::Refuse)
                    return Failure{"seed " + std::to_string(i + 1) + ": unknown version " + seed.version};
                insertVersion(session, seed.platform, seed.version, Latest::No);
            }
            // A table name cannot be a bound parameter, so the one from tableOf is joined into the
            // text. An id above 0 is used as it is; otherwise the highest id plus one is taken.
            // With 41 as the highest, a seed with id 0 gets 42 and the next such seed 43; COALESCE
            // makes an empty table start at 1. "user" is quoted because it is a reserved word.
            session.exec("INSERT INTO " + *table +
                             "(id, seed, header, \"user\", directions, filename, pictures, votes, stars, version,"
                             " categories, favourited) VALUES(CASE WHEN $1::bigint > 0 THEN $1::bigint ELSE"
                             " (SELECT COALESCE(MAX(id), 0) + 1 FROM " +
                             *table +
                             ") END, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)"
                             " ON CONFLICT(id) DO UPDATE SET seed = excluded.seed, header = excluded.header,"
                             " \"user\" = excluded.\"user\", directions = excluded.directions,"
                             " filename = excluded.filename, pictures = excluded.pictures, votes = excluded.votes,"
                             " stars = excluded.stars, version = excluded.version, categories = excluded.categories,"
                             " favourited = excluded.favourited",
                         seed.id, seed.seed, seed.header, seed.user, seed.directions, seed.filename, seed.pictures,
                         seed.votes, seed.stars, seed.version, seed.categories, seed.favourited);
            // A seed given again comes with its counts, which replace those counted so far.
            if (seed.id > 0)
                session.exec("DELETE FROM catalogue_counts WHERE platform = $1 AND id = $2", seed.platform, seed.id);
        }
        catalogueChanged();
        return static_cast<int>(seeds.size());
    });
}

Result<std::optional<SeedRecord>> PostgresStore::seed(const std::string& platform, int64_t id)
{
    return read<std::optional<SeedRecord>>("read seed", [&](PgSession& session) -> Result<std::optional<SeedRecord>> {
        auto table = tableOf(platform);
        if (!table)
            return Failure{"unknown platform"};
        // The text from pgCountedSeeds uses $1 for the platform, so the id has to be $2. The
        // indexes 0 to 11 below follow the order of its columns and must change with them.
        pqxx::result rows = session.exec(pgCountedSeeds(*table) + " WHERE s.id = $2", platform, id);
        if (rows.empty())
            return std::optional<SeedRecord>{};
        const pqxx::row& row = rows[0];
        SeedRecord seed;
        seed.platform = platform;
        seed.id = integerOf(row[0]);
        seed.seed = textOf(row[1]);
        seed.header = textOf(row[2]);
        seed.user = textOf(row[3]);
        seed.directions = textOf(row[4]);
        seed.filename = textOf(row[5]);
        seed.pictures = static_cast<int>(integerOf(row[6]));
        seed.votes = static_cast<int>(integerOf(row[7]));
        seed.stars = static_cast<int>(integerOf(row[8]));
        seed.version = textOf(row[9]);
        seed.categories = textOf(row[10]);
        seed.favourited = static_cast<int>(integerOf(row[11]));
        return std::optional<SeedRecord>{std::move(seed)};
    });
}

Result<int64_t> PostgresStore::countSeeds(const std::string& platform)
{
    return read<int64_t>("count seeds", [&](PgSession& session) -> Result<int64_t> {
        auto table = tableOf(platform);
        if (!table)
            return Failure{"unknown platform"};
        return integerOf(session.exec("SELECT COUNT(*) FROM " + *table)[0][0]);
    });
}

// A seed is taken when one of the given versions has it in the catalogue or among the platform's
// pending or approved uploads. An upload with another status does not block it.
Result<bool> PostgresStore::seedTaken(const std::string& platform, const std::string& seed,
                                      const std::vector<std::string>& versions)
{
    return read<bool>("check seed", [&](PgSession& session) -> Result<bool> {
        auto table = tableOf(platform);
        if (!table)
            return Failure{"unknown platform"};
        // No row can match an empty list, so the query is spared; testing this after the platform
        // lets an unknown platform still fail.
        if (versions.empty())
            return false;
        return session
            .exec("SELECT EXISTS(SELECT 1 FROM " + *table +
                      " WHERE seed = $1 AND version = ANY($2::text[])) OR EXISTS(SELECT 1 FROM uploads"
                      " WHERE platform = $3 AND seed = $1 AND status IN ('pending', 'approved')"
                      " AND version = ANY($2::text[]))",
                  seed, textArray(versions), platform)[0][0]
            .as<bool>();
    });
}

Status PostgresStore::registerDevice(const std::string& udid, const std::string& pushToken)
{
    return statusOf(write<bool>("register device", [&](PgSession& session) {
        // A device keeps one row: registering again replaces its token and renews the time, so no
        // old token stays beside the new one.
        session.exec("INSERT INTO devices(udid, pushtoken, registered) VALUES($1, $2, utc_now())"
                     " ON CONFLICT(udid) DO UPDATE SET pushtoken = excluded.pushtoken,"
                     " registered = excluded.registered",
                     udid, pushToken);
        return true;
    }));
}

// Turning pictures on again writes 0 and does not delete the row; picturesOff reads a 0 and a
// missing row alike.
Status PostgresStore::setPicturesOff(const std::string& udid, bool off)
{
    return statusOf(write<bool>("set status", [&](PgSession& session) {
        session.exec("INSERT INTO device_status(udid, pictures_off) VALUES($1, $2)"
                     " ON CONFLICT(udid) DO UPDATE SET pictures_off = excluded.pictures_off",
                     udid, off ? 1 : 0);
        return true;
    }));
}

Result<bool> PostgresStore::picturesOff(const std::string& udid)
{
    return read<bool>("read status", [&](PgSession& session) {
        pqxx::result row = session.exec("SELECT pictures_off FROM device_status WHERE udid = $1", udid);
        return !row.empty() && integerOf(row[0][0]) != 0;
    });
}

// Keeps the vote row and the seed's totals in step by adding differences. A first vote of 4 stars
// adds 1 vote and 4 stars; changing it to 2 adds 0 votes and -2 stars. The range of stars is not
// checked here, so the caller answers for it.
Result<RatingOutcome> PostgresStore::rate(const std::string& udid, const std::string& platform, SeedKey key, int stars)
{
    return write<RatingOutcome>("rate", [&](PgSession& session) -> Result<RatingOutcome> {
        auto table = tableOf(platform);
        if (!table)
            return Failure{"unknown platform"};
        if (!pgSeedExists(session, platform, *table, key))
            return RatingOutcome::UnknownSeed;
        // A device's two votes for one seed at once must not both count as its first.
        session.exec("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))",
                     "vote\n" + udid + "\n" + platform + "\n" + key.text());
        // Read once the lock is held and before the upsert below overwrites the old stars. The
        // line breaks in the lock's text keep "a" with "bc" apart from "ab" with "c"; two texts
        // with the same hash would merely wait for each other.
        std::optional<int> before = voteOf(session, udid, platform, key);
        session.exec("INSERT INTO votes(udid, platform, seed_key, stars) VALUES($1, $2, $3, $4)"
                     " ON CONFLICT(udid, platform, seed_key) DO UPDATE SET stars = excluded.stars",
                     udid, platform, key.text(), stars);
        int votes = before ? 0 : 1;
        // Votes for a catalogue seed go through pgAddToCounts and mark the catalogue as changed.
        // An upload carries its totals in its own row, so a vote for one leaves the catalogue
        // alone.
        if (key.kind == SeedKey::Kind::Catalogue) {
            pgAddToCounts(session, platform, key.id, votes, stars - before.value_or(0), 0);
            catalogueChanged();
        } else {
            session.exec("UPDATE uploads SET votes = votes + $1, stars = stars + $2 WHERE id = $3", votes,
                         stars - before.value_or(0), key.id);
        }
        return before ? RatingOutcome::Changed : RatingOutcome::Counted;
    });
}

Result<std::optional<int>> PostgresStore::ownVote(const std::string& udid, const std::string& platform, SeedKey key)
{
    return read<std::optional<int>>("read vote",
                                    [&](PgSession& session) { return voteOf(session, udid, platform, key); });
}

Result<FavouriteOutcome> PostgresStore::changeFavourite(const std::string& udid, const std::string& platform,
                                                        int64_t id, FavouriteChange change)
{
    bool adding = change == FavouriteChange::Add;
    return write<FavouriteOutcome>(
        adding ? "add favourite" : "remove favourite", [&](PgSession& session) -> Result<FavouriteOutcome> {
            auto table = tableOf(platform);
            if (!table)
                return Failure{"unknown platform"};
            if (!pgCatalogueSeedExists(session, *table, id))
                return FavouriteOutcome::UnknownSeed;
            pqxx::result marked = session.exec(
                adding ? "INSERT INTO favourites(udid, platform, seed_id) VALUES($1, $2, $3) ON CONFLICT DO NOTHING"
                       : "DELETE FROM favourites WHERE udid = $1 AND platform = $2 AND seed_id = $3",
                udid, platform, id);
            // An INSERT that meets an existing mark and a DELETE that finds none both affect 0
            // rows. Stopping there keeps the count right: adding the same favourite twice raises
            // it by 1, not 2.
            if (marked.affected_rows() == 0)
                return FavouriteOutcome::Unchanged;
            pgAddToCounts(session, platform, id, 0, 0, adding ? 1 : -1);
            catalogueChanged();
            return FavouriteOutcome::Changed;
        });
}

Result<std::optional<std::string>> PostgresStore::nickname(const std::string& udid)
{
    return read<std::optional<std::string>>("read nickname", [&](PgSession& session) {
        pqxx::result row = session.exec("SELECT nickname FROM nicknames WHERE udid = $1", udid);
        return row.empty() ? std::nullopt : std::optional<std::string>(textOf(row[0][0]));
    });
}

// nickname_owners holds the names a device may go back to, numbered by claimed; nicknames holds
// the one in use. A claim gets the device's highest number plus one. With a limit of 2, a device
// claiming Ann, Bob, Ann and Cy in turn ends with Ann at 3 and Cy at 4, so Bob, left at 2, is
// dropped and free for others.
Result<NicknameOutcome> PostgresStore::claimNickname(const std::string& udid, const std::string& nickname)
{
    return write<NicknameOutcome>("claim nickname", [&](PgSession& session) {
        // The same rules as the SQLite store's; claims take turns, as they do on its one writer.
        session.lock(kNicknameLock);
        pqxx::result owner =
            session.exec("SELECT udid FROM nickname_owners WHERE nocase(nickname) = nocase($1)", nickname);
        // A name the device already owns passes, so going back to an earlier name or changing its
        // case counts as a fresh claim.
        if (!owner.empty() && textOf(owner[0][0]) != udid)
            return NicknameOutcome::Taken;
        // On a conflict the number alone is renewed: the owner row keeps its first spelling, while
        // nicknames below takes the new one. The check above has shown that such a row belongs to
        // this device.
        session.exec("INSERT INTO nickname_owners(nickname, udid, claimed)"
                     " VALUES($1, $2, (SELECT COALESCE(MAX(claimed), 0) + 1 FROM nickname_owners WHERE udid = $2))"
                     " ON CONFLICT(nocase(nickname)) DO UPDATE SET claimed = excluded.claimed",
                     nickname, udid);
        // Pruning follows the insert, so the new claim, which has the highest number, is among the
        // names kept.
        session.exec("DELETE FROM nickname_owners WHERE udid = $1 AND nickname NOT IN"
                     " (SELECT nickname FROM nickname_owners WHERE udid = $1 ORDER BY claimed DESC LIMIT $2)",
                     udid, kMaxNicknamesPerDevice);
        session.exec("INSERT INTO nicknames(udid, nickname) VALUES($1, $2)"
                     " ON CONFLICT(udid) DO UPDATE SET nickname = excluded.nickname",
                     udid, nickname);
        return NicknameOutcome::Claimed;
    });
}

// Ownership is tested against the nickname in use now, ignoring case; an earlier name still held
// in nickname_owners does not count. The stored spelling is what gets written, so a device named
// Ann that sends "ANN" appears as Ann.
Result<CommentOutcome> PostgresStore::addComment(const CommentRecord& comment)
{
    return write<CommentOutcome>("add comment", [&](PgSession& session) -> Result<CommentOutcome> {
        auto table = tableOf(comment.platform);
        if (!table)
            return Failure{"unknown platform"};
        pqxx::result owner =
            session.exec("SELECT nickname FROM nicknames WHERE udid = $1 AND nocase(nickname) = nocase($2)",
                         comment.udid, comment.nickname);
        if (owner.empty())
            return CommentOutcome::NotOwner;
        if (!pgSeedExists(session, comment.platform, *table, comment.key))
            return CommentOutcome::UnknownSeed;
        insertComment(session, comment, textOf(owner[0][0]));
        return CommentOutcome::Added;
    });
}

// Stores platform, seed and nickname as given, without the checks of addComment, so the caller
// answers for them. An empty list succeeds.
Status PostgresStore::insertComments(const std::vector<CommentRecord>& comments)
{
    return statusOf(write<bool>("insert comments", [&](PgSession& session) {
        for (const CommentRecord& comment : comments)
            insertComment(session, comment, comment.nickname);
        return true;
    }));
}

Result<std::vector<wk::protocol::Comment>> PostgresStore::comments(const std::string& platform, SeedKey key)
{
    return read<std::vector<wk::protocol::Comment>>("read comments", [&](PgSession& session) {
        std::vector<wk::protocol::Comment> comments;
        for (const pqxx::row& row :
             session.exec("SELECT nickname, message FROM comments WHERE platform = $1 AND seed_key = $2 ORDER BY id",
                          platform, key.text()))
            comments.push_back({textOf(row[0]), textOf(row[1])});
        return comments;
    });
}

// A seed without a row of its own is at generation 0, so a missing row is no error.
Result<int64_t> PostgresStore::commentsGeneration(const std::string& platform, SeedKey key)
{
    return read<int64_t>("read comments generation", [&](PgSession& session) {
        pqxx::result row = session.exec("SELECT n FROM comment_generations WHERE platform = $1 AND seed_key = $2",
                                        platform, key.text());
        return row.empty() ? int64_t{0} : integerOf(row[0][0]);
    });
}

// RETURNING takes the new id from the INSERT itself, so no second query could pick up another
// writer's row.
Result<int64_t> PostgresStore::addNews(const NewsRecord& item)
{
    return write<int64_t>("add news", [&](PgSession& session) {
        return integerOf(session.exec("INSERT INTO news(header, news, date) VALUES($1, $2, $3) RETURNING id",
                                      item.header, item.news, item.date)[0][0]);
    });
}

Result<std::vector<NewsRecord>> PostgresStore::news()
{
    return read<std::vector<NewsRecord>>("read news", [](PgSession& session) {
        std::vector<NewsRecord> items;
        for (const pqxx::row& row : session.exec("SELECT id, header, news, date FROM news ORDER BY id DESC"))
            items.push_back({integerOf(row[0]), textOf(row[1]), textOf(row[2]), textOf(row[3])});
        return items;
    });
}

// The number may be spread over several rows, so the generation is their sum.
Result<int64_t> PostgresStore::newsGeneration()
{
    return read<int64_t>("read news generation", [](PgSession& session) {
        return integerOf(session.exec("SELECT SUM(n) FROM news_generation")[0][0]);
    });
}

// If kKeptSocialPosts were 100, post 250 would delete the ids up to 150 and leave 151 to 250. Gaps
// in the ids make the window hold fewer posts, not older ones.
Result<int64_t> PostgresStore::addSocialPost(const SocialPost& post)
{
    return write<int64_t>("add social post", [&](PgSession& session) {
        int64_t id = integerOf(session.exec("INSERT INTO social_posts(message, link, picture, name, caption,"
                                            " description) VALUES($1, $2, $3, $4, $5, $6) RETURNING id",
                                            post.message, post.link, post.picture, post.name, post.caption,
                                            post.description)[0][0]);
        // Anyone may post, so only a recent window is kept; ids only grow, so the window is an id range.
        session.exec("DELETE FROM social_posts WHERE id <= $1", id - kKeptSocialPosts);
        return id;
    });
}

Result<int64_t> PostgresStore::countSocialPosts()
{
    return read<int64_t>("count social posts", [](PgSession& session) {
        return integerOf(session.exec("SELECT COUNT(*) FROM social_posts")[0][0]);
    });
}

} // namespace seedservice
