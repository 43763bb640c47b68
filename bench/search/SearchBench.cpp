/*
 * Measures seed search over a generated catalogue of 100,000 rows per platform. It first times the
 * app's index build against a plain FTS5 build of the same text. Then it types sample searches
 * into the running search scene, one key at a time, and after each key runs the equivalent SQL
 * directly on the same index file. The catalogue must be written before the index is built, and
 * the index is built before the app starts. The sample lists collected on the way are reduced to
 * percentiles at the end.
 */
#include "app/App.hpp"
#include "bench/support/OfflineApp.hpp"
#include "bench/support/Timing.hpp"
#include "data/LocalFiles.hpp"
#include "data/Platform.hpp"
#include "data/SearchIndex.hpp"
#include "data/SeedDatabase.hpp"
#include "platform/core/SearchText.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "scenes/SceneRegistry.hpp"
#include "scenes/stagehand.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace wk;

constexpr int kRowsPerPlatform = 100000;
constexpr int kBuildRuns = 1;
// About 200 ms between keys, a quick typist's pace.
constexpr int kFramesBetweenKeys = 12;

// Two words carry accents, so that the typed hohlensee and zoe have to match through accent
// folding.
const std::vector<std::string> kWords{
    "castle",   "river",    "village",   "temple",    "desert",     "island",    "glacier",  "cave",   "ravine",
    "mesa",     "jungle",   "spawn",     "diamond",   "lava",       "ocean",     "mountain", "forest", "swamp",
    "tundra",   "canyon",   "waterfall", "mineshaft", "stronghold", "fortress",  "portal",   "witch",  "hut",
    "pyramid",  "mushroom", "plains",    "savanna",   "taiga",      "Höhlensee", "Zoë",      "frozen", "hidden",
    "floating", "giant",    "tiny",      "ancient",   "sunken",     "double",    "north",    "south",  "east",
    "west",     "bridge",   "tower",     "lake",      "bay",        "peak",      "valley",   "cliff",  "dungeon",
    "spider",   "skeleton", "gold",      "iron",      "emerald",    "obsidian",  "snow",     "ice",    "sand",
    "clay",     "gravel",   "coal",      "redstone"};
const std::vector<std::string> kCategories{"Caves",     "Villages",   "Islands", "Survival", "Temples",
                                           "Mountains", "Waterfalls", "Deserts", "Jungles",  "Oceans"};

// Draws words with repetition, separated by single spaces. A count of zero gives an empty string.
std::string someWords(std::mt19937& random, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + kWords[random() % kWords.size()];
    return text;
}

// Expects a new file, since creating a table that already exists would throw.
void writeCatalogue(const fs::path& file)
{
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE Versions(platform TEXT, version TEXT, latest INTEGER)");
    db.exec("INSERT INTO Versions VALUES ('PC','1.7',0),('PC','1.8',1),('iOS','0.10',1),('Xbox','TU14',1)");
    // A fixed seed, so repeated runs draw the same numbers.
    std::mt19937 random(7);
    // One transaction spans all tables. Without it each insert would be committed on its own,
    // which is far slower.
    SQLite::Transaction fill(db);
    for (auto platform : kPlatformKeys) {
        std::string table(platform);
        db.exec("CREATE TABLE \"" + table +
                "\"(id INTEGER PRIMARY KEY, seed TEXT, header TEXT, user TEXT, directions TEXT, filename TEXT,"
                " pictures INTEGER, votes INTEGER, stars INTEGER, version TEXT, categories TEXT, favourited INTEGER)");
        // The pictures and favourited columns are filled by the literals 2 and 0, so parameter
        // numbers differ from column numbers after the sixth: parameter 7 is votes, the eighth
        // column.
        SQLite::Statement insert(db, "INSERT INTO \"" + table + "\" VALUES (?, ?, ?, ?, ?, ?, 2, ?, ?, ?, ?, 0)");
        for (int id = 1; id <= kRowsPerPlatform; ++id) {
            int votes = static_cast<int>(random() % 50);
            insert.bind(1, id);
            // About half the seeds are plain numbers and the rest a word with a number, such as
            // castle4711, so searches like 12345 and diamond99 can match by prefix.
            insert.bind(2,
                        random() % 2 ? std::to_string(random())
                                     : kWords[random() % kWords.size()] + std::to_string(random() % 100000));
            insert.bind(3, someWords(random, 3 + static_cast<int>(random() % 3)));
            insert.bind(4, kWords[random() % kWords.size()] + std::to_string(random() % 1000));
            insert.bind(5, someWords(random, 10 + static_cast<int>(random() % 10)));
            insert.bind(6, "shot" + std::to_string(id));
            insert.bind(7, votes);
            // Stars are a total, not an average: 12 votes at 4 each give 48, and no votes give 0.
            insert.bind(8, votes * (1 + static_cast<int>(random() % 5)));
            // About three quarters of the PC rows get 1.8, the version marked latest above. Each
            // other platform has a single version.
            insert.bind(9, platform == "PC" ? (random() % 4 ? "1.8" : "1.7") : platform == "iOS" ? "0.10" : "TU14");
            insert.bind(10,
                        kCategories[random() % kCategories.size()] + ", " + kCategories[random() % kCategories.size()]);
            insert.exec();
            // A statement that has been run must be reset before new values can be bound to it.
            insert.reset();
        }
    }
    // Leaving the scope without a commit would roll every row back.
    fill.commit();
}

// sqlite3 on its own: the same words of the same rows into FTS5 tables of the same kind.
double plainFtsBuildMs(const fs::path& catalogue, const fs::path& target)
{
    // A file left from an earlier run would make the CREATE statements fail. Removing it isn't
    // timed, but opening and closing the new one is.
    fs::remove(target);
    auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    sqlite3_open(target.c_str(), &db);
    std::string sql =
        "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; ATTACH '" + catalogue.string() + "' AS cat; BEGIN;";
    for (auto platform : kPlatformKeys) {
        std::string p(platform);
        // The row id is the seed's id, so a match leads straight back to its seed. The prefix
        // option adds indexes for the first two and three characters, and the final optimize
        // command merges the index into one segment.
        sql += "CREATE VIRTUAL TABLE w_" + p +
            " USING fts5(header, directions, user, categories, tokenize = 'unicode61 remove_diacritics 2',"
            " prefix = '2 3');"
            "INSERT INTO w_" +
            p +
            "(rowid, header, directions, user, categories) SELECT id, header, directions,"
            " user, categories FROM cat.\"" +
            p +
            "\";"
            "INSERT INTO w_" +
            p + "(w_" + p + ") VALUES('optimize');";
    }
    sql += "COMMIT;";
    char* error = nullptr;
    // Execution stops at the first failing statement. The message is SQLite's own allocation, so
    // sqlite3_free releases it, and the elapsed time is still returned.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::printf("plain build failed: %s\n", error);
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return bench::elapsedMs(start);
}

// The statement the screen's search runs, alone through sqlite3, with the first page of rows.
std::string wordsExpression(const SearchQuery& query)
{
    // Words castle and riv, with the last one a prefix, become "castle" "riv"*. Neighbouring
    // strings mean that both must match, and the quotes keep a typed word like NOT from being read
    // as an operator. Only the last word can take the star, as it may still be unfinished.
    const auto& words = query.words;
    std::string expression;
    for (std::size_t i = 0; i < words.size(); ++i)
        expression += (i ? " \"" : "\"") + words[i] + (i + 1 == words.size() && query.lastWordIsPrefix ? "\"*" : "\"");
    return expression;
}

// Appends the first column of each row to ids without clearing it, so one list can collect several
// queries in order.
void stepIds(sqlite3* db, const std::string& sql, const std::vector<std::string>& values,
             std::vector<sqlite3_int64>& ids)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    // SQLite numbers parameters from 1. SQLITE_STATIC means the text isn't copied, so values must
    // stay alive and unchanged until the statement is finalized.
    for (std::size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_STATIC);
    while (sqlite3_step(statement) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
}

double rawQueryMs(sqlite3* db, const std::string& typed)
{
    // Parsing happens before the clock starts, so only the database work is timed.
    SearchQuery query = parseSearch(typed);
    auto start = std::chrono::steady_clock::now();
    std::vector<sqlite3_int64> ids;
    // Finds seeds by prefix as a range that an index can serve. The byte FF never occurs in UTF-8,
    // so for diam the range up to diam plus FF holds every string starting with diam.
    stepIds(db, "SELECT id FROM \"seeds_PC\" WHERE folded >= ? AND folded < ? ORDER BY id DESC",
            {query.seedPrefix, query.seedPrefix + "\xFF"}, ids);
    if (!query.words.empty()) {
        std::string expression = wordsExpression(query);
        // Matches in the title come first, then matches that need the other columns. The NOT keeps
        // a row found by the first query out of the second.
        std::string inTitle = "{header} : (" + expression + ")";
        for (const std::string& match : {inTitle, "(" + expression + ") NOT " + inTitle})
            stepIds(db, "SELECT rowid FROM \"words_PC\" WHERE \"words_PC\" MATCH ? ORDER BY rowid DESC", {match}, ids);
    }
    sqlite3_stmt* row = nullptr;
    sqlite3_prepare_v2(db, "SELECT seed, header, stars, votes, version FROM \"seeds_PC\" WHERE id = ?", -1, &row,
                       nullptr);
    // Reads at most 50 rows, one lookup per id, through a single prepared statement that is reset
    // between ids.
    for (std::size_t i = 0; i < ids.size() && i < 50; ++i) {
        sqlite3_bind_int64(row, 1, ids[i]);
        while (sqlite3_step(row) == SQLITE_ROW) {
        }
        sqlite3_reset(row);
    }
    sqlite3_finalize(row);
    return bench::elapsedMs(start);
}

} // namespace

int main()
{
    fs::path folder = fs::temp_directory_path() / ("wk-search-bench-" + std::to_string(::getpid()));
    fs::path documents = folder / "documents";
    fs::create_directories(documents);
    fs::path catalogue = documents / kSeedDatabaseFile;
    writeCatalogue(catalogue);
    // Local files and the rated marker are in place before the app is built over this folder.
    createLocalFiles(documents);
    std::ofstream(documents / kHasRatedFile) << "true";

    std::vector<double> ours;
    std::vector<double> plain;
    std::atomic<bool> never{false};
    for (int run = 0; run < kBuildRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        // The stamp is dereferenced at once, so the catalogue must exist by now. The index goes
        // into the documents folder, where the raw connection below opens it too.
        auto built = buildSearchIndex(catalogue, documents / kSearchIndexFile, *catalogueStamp(catalogue), never);
        ours.push_back(bench::elapsedMs(start));
        if (!built)
            std::printf("%s\n", built.error().c_str());
        plain.push_back(plainFtsBuildMs(catalogue, folder / "plain.sqlite"));
    }
    double oursMs = bench::percentile(ours, 0.5);
    double plainMs = bench::percentile(plain, 0.5);
    std::printf("index build, %d seeds per platform (3 platforms); %d run\n", kRowsPerPlatform, kBuildRuns);
    std::printf("  ours (FTS5 + seed strings) %8.0f ms   sqlite3's own FTS5 build %8.0f ms   ratio %.2f\n", oursMs,
                plainMs, oursMs / plainMs);

    bench::OfflineApp offline(folder, documents);
    Engine& engine = offline.engine;
    App& app = *offline.app;
    AppState& state = app.state();
    state.versions["PC"].latest = {"1.8"};
    app.stagehand().changeScene(kSearchScene);
    // Moves the engine on by 500 ms after the scene change, before the first key is sent and
    // timed.
    engine.advance(500);

    sqlite3* raw = nullptr;
    // A separate read-only connection, so the raw queries don't go through the app's own.
    sqlite3_open_v2((documents / kSearchIndexFile).c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Mixes single words, several words, accent folding, numbers and very short texts, which match
    // many rows. One round is 83 keys, so three rounds give 249 keystroke samples.
    const std::vector<std::string> typed{
        "castle river", "hohlensee",         "zoe", "12345", "frozen lake bay", "waterfalls",
        "diamond99",    "stronghold portal", "c",   "sp"};
    std::vector<double> keystrokes;
    std::vector<double> queries;
    std::vector<double> handled;
    std::vector<double> following;
    for (int round = 0; round < 3; ++round) {
        for (const std::string& text : typed) {
            std::string sofar;
            // Each key is a search of its own over all the text typed so far, so castle alone
            // gives six searches, from c to the full word.
            for (char c : text) {
                sofar += c;
                auto start = std::chrono::steady_clock::now();
                engine.input().textInput(std::string(1, c));
                // Read from the same start as the full keystroke below, so this part is contained
                // in that figure and isn't an addition to it.
                handled.push_back(bench::elapsedMs(start));
                engine.frame();
                keystrokes.push_back(bench::elapsedMs(start));
                // Runs after the app's own measurement ends and on the same text, so each
                // keystroke has a matching raw sample.
                queries.push_back(rawQueryMs(raw, sofar));
                // The pause before the next key: the frames in which the rest of a large result is read.
                for (int frame = 0; frame < kFramesBetweenKeys; ++frame) {
                    // Timed apart from the keystroke, so reading the rest of a result shows up
                    // here and not in the keystroke figures.
                    auto next = std::chrono::steady_clock::now();
                    engine.advance(Engine::kFrameMs);
                    following.push_back(bench::elapsedMs(next));
                }
            }
            // One backspace per byte empties the field, since the sample texts are plain ASCII.
            // The frame after it is untimed and lets the cleared field settle before the next
            // text.
            for (std::size_t i = 0; i < text.size(); ++i)
                engine.input().key(KeyEvent{Key::Backspace});
            engine.frame();
        }
    }
    // Closed before the folder that holds its file is removed.
    sqlite3_close(raw);
    std::size_t samples = keystrokes.size();
    double keyP50 = bench::percentile(keystrokes, 0.5);
    double keyP99 = bench::percentile(keystrokes, 0.99);
    double rawP50 = bench::percentile(queries, 0.5);
    double rawP99 = bench::percentile(queries, 0.99);
    std::printf("keystroke to its results drawn, %zu keystrokes over %d PC seeds (goal: p99 under 16 ms)\n", samples,
                kRowsPerPlatform);
    std::printf("  keystroke p50 %6.2f ms  p99 %6.2f ms   (of which before drawing: p50 %6.2f ms  p99 %6.2f ms)\n",
                keyP50, keyP99, bench::percentile(handled, 0.5), bench::percentile(handled, 0.99));
    std::printf("  same query alone p50 %6.2f ms  p99 %6.2f ms   p99 ratio %.2f (goal at most 1.2)\n", rawP50, rawP99,
                keyP99 / rawP99);
    std::printf("  the %d frames after each keystroke, the rest of its result read and counted: p50 %6.2f ms  p99 "
                "%6.2f ms  max %6.2f ms\n",
                kFramesBetweenKeys, bench::percentile(following, 0.5), bench::percentile(following, 0.99),
                bench::percentile(following, 1.0));
    fs::remove_all(folder);
    return 0;
}
