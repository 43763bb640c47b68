/*
 * Builds a full-text index of the catalogue in a database of its own and answers searches from it
 * or from the catalogue directly. The build fills the tables of each platform in a part file and
 * stores the catalogue's stamp with them, so a later stamp can be compared with the one indexed. A
 * search hands out a run: over the index it steps through SQL statements as it is read, over the
 * catalogue it holds the finished list from the start. The ids of a run then go to rows() for
 * display. A run borrows the database connection of its search.
 */
#include "data/SearchIndex.hpp"

#include "data/Platform.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <iostream>
#include <unordered_set>
#include <utility>

namespace wk {

namespace fs = std::filesystem;

namespace {

// The index's tables for a platform key; the key is checked before it names anything.
std::string seedsTable(std::string_view platform) { return "\"seeds_" + std::string(platform) + "\""; }
std::string wordsTable(std::string_view platform) { return "\"words_" + std::string(platform) + "\""; }
std::string catalogueTable(std::string_view platform) { return "\"" + std::string(platform) + "\""; }

// Every word quoted, so nothing typed is read as FTS5 syntax; the last one may stand for any word it begins.
std::string wordsExpression(const SearchQuery& query)
{
    const std::vector<std::string>& words = query.words;
    std::string expression;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            expression += ' ';
        expression += '"';
        for (char c : words[i]) {
            // FTS5 escapes a quote inside a quoted string by doubling it.
            if (c == '"')
                expression += '"';
            expression += c;
        }
        expression += '"';
        // The star goes after the closing quote, where FTS5 reads it as a prefix mark: the words
        // oak and hou become "oak" "hou"*, and the space between them means both must match.
        if (i + 1 == words.size() && query.lastWordIsPrefix)
            expression += '*';
    }
    return expression;
}

bool tableExists(SQLite::Database& db, std::string_view name)
{
    SQLite::Statement query(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    query.bind(1, std::string(name));
    return query.executeStep();
}

// SQLite calls this while a statement runs; a result other than 0 interrupts the statement, which
// then surfaces as an exception.
int stopWhenCancelled(void* cancel) { return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0; }

void indexPlatform(SQLite::Database& catalogue, SQLite::Database& index, std::string_view platform,
                   const std::atomic<bool>& cancel)
{
    index.exec("CREATE TABLE " + seedsTable(platform) +
               "(id INTEGER PRIMARY KEY, folded TEXT NOT NULL, seed TEXT, header TEXT, stars INTEGER,"
               " votes INTEGER, version TEXT)");
    // The tokenizer ignores case and accents, and the prefix option keeps extra indexes for
    // beginnings of two and three characters, so a short last word need not scan the whole
    // vocabulary.
    index.exec("CREATE VIRTUAL TABLE " + wordsTable(platform) +
               " USING fts5(header, directions, user, categories, tokenize = 'unicode61 remove_diacritics 2',"
               " prefix = '2 3')");
    // The empty tables are made before this check, so a search on a platform the catalogue lacks
    // finds nothing instead of failing.
    if (!tableExists(catalogue, platform))
        return;
    SQLite::Statement source(catalogue,
                             "SELECT CAST(id AS INTEGER), seed, header, directions, user, categories,"
                             " CAST(stars AS INTEGER), CAST(votes AS INTEGER), version FROM " +
                                 catalogueTable(platform));
    // With OR IGNORE a second row with the same id is skipped, where a plain INSERT would end the
    // whole build.
    SQLite::Statement seed(index,
                           "INSERT OR IGNORE INTO " + seedsTable(platform) +
                               "(id, folded, seed, header, stars, votes, version) VALUES(?,?,?,?,?,?,?)");
    SQLite::Statement words(index,
                            "INSERT INTO " + wordsTable(platform) +
                                "(rowid, header, directions, user, categories) VALUES(?,?,?,?,?)");
    // Cancelling only ends the loop here; buildSearchIndex checks the flag again before it
    // commits, so the partly filled tables are not kept.
    while (source.executeStep() && !cancel.load()) {
        auto id = source.getColumn(0).getInt64();
        std::string seedText = source.getColumn(1).getString();
        seed.bind(1, id);
        seed.bind(2, foldForSearch(seedText));
        seed.bind(3, seedText);
        seed.bind(4, source.getColumn(2).getString());
        seed.bind(5, source.getColumn(6).getInt64());
        seed.bind(6, source.getColumn(7).getInt64());
        seed.bind(7, source.getColumn(8).getString());
        seed.exec();
        // SQLite refuses new values on a statement that has been stepped and not reset.
        seed.reset();
        // A repeated id is the catalogue's fault; the first row of it is the one indexed.
        if (index.getChanges() == 0)
            continue;
        // The rowid of the words is the id of the seed, which is what lets a word match be looked
        // up in the seeds table.
        words.bind(1, id);
        // Result columns count from 0 and parameters from 1, but the seed text in column 1 is left
        // out here, so header to categories are number 2 to 5 on both sides.
        for (int column = 2; column <= 5; ++column)
            words.bind(column, source.getColumn(column).getString());
        words.exec();
        words.reset();
    }
    // Made after the rows are in, since sorting them once costs less than keeping the index up to
    // date on each insert. It serves the range search on the folded seed.
    index.exec("CREATE INDEX " + std::string("\"seeds_") + std::string(platform) + "_folded\" ON " +
               seedsTable(platform) + "(folded)");
    // Inserting into the column named after the table is how FTS5 takes commands; this one merges
    // the index into a compact form for faster lookups.
    index.exec("INSERT INTO " + wordsTable(platform) + "(" + wordsTable(platform) + ") VALUES('optimize')");
}

} // namespace

// A file of 4096 bytes gives "4096:" and the tick count of its last change. The text is only good
// for testing equality.
std::optional<std::string> catalogueStamp(const fs::path& database)
{
    std::error_code error;
    auto size = fs::file_size(database, error);
    if (error)
        return std::nullopt;
    auto changed = fs::last_write_time(database, error);
    if (error)
        return std::nullopt;
    return std::to_string(size) + ":" + std::to_string(changed.time_since_epoch().count());
}

// The check for a file comes first so that a missing index, a normal state, prints no message. A
// file that cannot be queried or has no stamp table is reported and treated as no index.
std::optional<std::string> indexedStamp(const fs::path& index)
{
    std::error_code error;
    if (!fs::is_regular_file(index, error))
        return std::nullopt;
    try {
        SQLite::Database db(index.string(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT source FROM stamp");
        if (query.executeStep())
            return query.getColumn(0).getString();
    } catch (const std::exception& failure) {
        std::cout << "search index unreadable: " << failure.what() << "\n";
    }
    return std::nullopt;
}

Status buildSearchIndex(const fs::path& database, const fs::path& index, const std::string& stamp,
                        const std::atomic<bool>& cancel)
{
    fs::path part = index;
    part += ".part";
    std::error_code ignored;
    // A part file left by a build that was cut short would already hold tables, and creating them
    // again would fail.
    fs::remove(part, ignored);
    try {
        SQLite::Database catalogue(database.string(), SQLite::OPEN_READONLY);
        {
            SQLite::Database built(part.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // Both connections get the handler, since a long step may be in reading the catalogue
            // or in writing the index. SQLite calls it about every 10000 virtual machine
            // instructions.
            for (SQLite::Database* db : {&catalogue, &built})
                sqlite3_progress_handler(db->getHandle(), 10000, &stopWhenCancelled,
                                         const_cast<std::atomic<bool>*>(&cancel));
            // A failed build is deleted, not recovered, so it can do without a journal and disk
            // syncs. Both settings must come before the transaction, as SQLite does not change
            // them inside one.
            built.exec("PRAGMA journal_mode = OFF");
            built.exec("PRAGMA synchronous = OFF");
            SQLite::Transaction transaction(built);
            // One read of the catalogue for all three platforms, even if a new copy is renamed over it.
            SQLite::Transaction snapshot(catalogue);
            for (auto platform : kPlatformKeys)
                indexPlatform(catalogue, built, platform, cancel);
            // Written in the same transaction as the tables, so a stamp that can be read means the
            // tables are whole.
            built.exec("CREATE TABLE stamp(source TEXT NOT NULL)");
            SQLite::Statement insert(built, "INSERT INTO stamp(source) VALUES(?)");
            insert.bind(1, stamp);
            insert.exec();
            // The copying loops end quietly on cancel, so without this check a partial index would
            // be committed and renamed into place.
            if (cancel.load())
                throw std::runtime_error("cancelled");
            transaction.commit();
        }
        // The scope above has closed the new database by now, so the file is complete and no
        // longer open when it takes the place of the old index.
        fs::rename(part, index);
        return Status::success();
    } catch (const std::exception& failure) {
        fs::remove(part, ignored);
        return Status::failure(std::string("search index not built: ") + failure.what());
    }
}

// SQLite may notice a damaged file only at the first query, so success here does not promise
// readable tables; start(), read() and rows() catch such failures themselves.
Result<SeedSearch> SeedSearch::open(const fs::path& file, Source source)
{
    try {
        auto db = std::make_unique<SQLite::Database>(file.string(), SQLite::OPEN_READONLY);
        return SeedSearch(std::move(db), source);
    } catch (const std::exception& failure) {
        return Result<SeedSearch>::failure(std::string("search unavailable: ") + failure.what());
    }
}

SeedSearch::SeedSearch(std::unique_ptr<SQLite::Database> db, Source source)
    : m_db(std::move(db))
    , m_source(source)
{}

// Moving hands over the database object without relocating it, so runs already started keep a
// valid pointer. Assigning over a search destroys the database it held, and runs started from that
// one must not be read afterwards.
SeedSearch::SeedSearch(SeedSearch&&) noexcept = default;
SeedSearch& SeedSearch::operator=(SeedSearch&&) noexcept = default;
SeedSearch::~SeedSearch() = default;

// The platform check also guards the SQL, because the platform becomes part of a table name and
// cannot be bound as a value. An empty query gives a run that is already done.
SearchRun SeedSearch::start(std::string_view platform, const SearchQuery& query) const
{
    if (query.isEmpty() || !isPlatformKey(platform))
        return SearchRun(std::vector<std::int64_t>{});
    if (m_source == Source::Index)
        return SearchRun(m_db.get(), std::string(platform), query);
    try {
        return SearchRun(findInCatalogue(platform, query));
    } catch (const std::exception& failure) {
        std::cout << "search failed: " << failure.what() << "\n";
        return SearchRun(std::vector<std::int64_t>{});
    }
}

SearchRun::SearchRun(const SQLite::Database* db, std::string platform, SearchQuery query)
    : m_db(db)
    , m_platform(std::move(platform))
    , m_query(std::move(query))
    , m_stage(Stage::Prefix)
{}

// The stage keeps its default of Done, so read() never prepares a statement and the null database
// is not touched.
SearchRun::SearchRun(std::vector<std::int64_t> all)
    : m_ids(std::move(all))
{}

SearchRun::SearchRun(SearchRun&&) noexcept = default;
SearchRun& SearchRun::operator=(SearchRun&&) noexcept = default;
SearchRun::~SearchRun() = default;

void SearchRun::prepare()
{
    const SQLite::Database& db = *m_db;
    if (m_stage == Stage::Prefix) {
        m_statement = std::make_unique<SQLite::Statement>(
            db, "SELECT id FROM " + seedsTable(m_platform) + " WHERE folded >= ? AND folded < ? ORDER BY id DESC");
        // The two bounds stand for "begins with" in a form the index on folded can serve: for the
        // prefix 12, the texts 12 and 123 lie inside and 13 lies outside.
        m_statement->bind(1, m_query.seedPrefix);
        // No UTF-8 text holds the byte 0xFF, so every text that starts with the prefix sorts below this bound.
        m_statement->bind(2, m_query.seedPrefix + "\xFF");
        return;
    }
    std::string expression = wordsExpression(m_query);
    std::string inTitle = "{header} : (" + expression + ")";
    m_statement = std::make_unique<SQLite::Statement>(db,
                                                      "SELECT rowid FROM " + wordsTable(m_platform) + " WHERE " +
                                                          wordsTable(m_platform) + " MATCH ? ORDER BY rowid DESC");
    // The title stage wants all the words in the header. The last stage accepts them spread over
    // any of the columns but takes out the title matches, so a seed with oak in its title and
    // house in its description comes here, and no seed comes from both stages.
    m_statement->bind(1, m_stage == Stage::Title ? inTitle : "(" + expression + ") NOT " + inTitle);
}

// The budget counts steps, not ids: finding the end of a stage or skipping a repeated id uses one
// up too, which bounds the work of a call. The open statement is kept between calls, so the next
// one goes on where this one stopped.
bool SearchRun::read(std::size_t rows, std::size_t enough)
{
    try {
        for (; rows > 0 && !isDone() && m_ids.size() < enough; --rows) {
            if (!m_statement)
                prepare();
            if (!m_statement->executeStep()) {
                m_statement.reset();
                bool wordsLeft = m_stage != Stage::Fields && !m_query.words.empty();
                // Adding 1 relies on the order of the Stage enumerators. Without words the run
                // goes from Prefix straight to Done.
                m_stage = wordsLeft ? static_cast<Stage>(static_cast<int>(m_stage) + 1) : Stage::Done;
                continue;
            }
            auto id = m_statement->getColumn(0).getInt64();
            // Only a seed whose seed string matched can come twice; it stays where it ranks best.
            if (m_stage == Stage::Prefix) {
                // With no words there are no later stages to repeat an id, so nothing needs
                // remembering.
                if (!m_query.words.empty())
                    m_byPrefix.insert(id);
            } else if (m_byPrefix.contains(id)) {
                continue;
            }
            m_ids.push_back(id);
        }
    } catch (const std::exception& failure) {
        std::cout << "search failed: " << failure.what() << "\n";
        // The ids found so far stay, and the run counts as done so that it is not tried again.
        m_statement.reset();
        m_stage = Stage::Done;
    }
    return isDone();
}

std::vector<std::int64_t> SeedSearch::findInCatalogue(std::string_view platform, const SearchQuery& query) const
{
    if (!tableExists(*m_db, platform))
        return {};
    SQLite::Statement statement(*m_db,
                                "SELECT CAST(id AS INTEGER), seed, header, directions, user, categories FROM " +
                                    catalogueTable(platform));
    std::vector<std::pair<SearchTier, std::int64_t>> hits;
    while (statement.executeStep()) {
        std::string seed = statement.getColumn(1).getString();
        std::string header = statement.getColumn(2).getString();
        std::string directions = statement.getColumn(3).getString();
        std::string user = statement.getColumn(4).getString();
        std::string categories = statement.getColumn(5).getString();
        if (auto tier = matchSearch(query, {seed, header, {directions, user, categories}}))
            hits.emplace_back(*tier, statement.getColumn(0).getInt64());
    }
    // Lower tier first, then higher id: ids 5 and 9 in one tier and 12 in the next come out as 9,
    // 5, 12.
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    // A repeated id is the catalogue's fault; it is listed once, where it ranks best.
    std::vector<std::int64_t> ids;
    std::unordered_set<std::int64_t> listed;
    for (const auto& hit : hits) {
        if (listed.insert(hit.second).second)
            ids.push_back(hit.second);
    }
    return ids;
}

std::vector<SeedRow> SeedSearch::rows(std::string_view platform, const std::vector<std::int64_t>& ids) const
{
    std::vector<SeedRow> rows;
    if (!isPlatformKey(platform))
        return rows;
    try {
        // Both tables have the columns named below, so one query serves either source; the casts
        // matter for a catalogue that stores numbers as text.
        std::string table = m_source == Source::Index ? seedsTable(platform) : catalogueTable(platform);
        SQLite::Statement statement(*m_db,
                                    "SELECT seed, header, CAST(stars AS INTEGER), CAST(votes AS INTEGER),"
                                    " version FROM " +
                                        table + " WHERE id = ?");
        for (std::int64_t id : ids) {
            statement.bind(1, id);
            if (statement.executeStep()) {
                SeedRow row;
                row.id = id;
                row.seed = statement.getColumn(0).getString();
                row.header = statement.getColumn(1).getString();
                row.stars = statement.getColumn(2).getInt64();
                row.votes = statement.getColumn(3).getInt64();
                row.version = statement.getColumn(4).getString();
                rows.push_back(std::move(row));
            }
            // Needed whether or not a row was found, before the next id can be bound.
            statement.reset();
        }
    } catch (const std::exception& failure) {
        // The rows read before the failure are still returned.
        std::cout << "search rows unreadable: " << failure.what() << "\n";
    }
    return rows;
}

} // namespace wk
