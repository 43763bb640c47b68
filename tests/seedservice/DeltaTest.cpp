/*
 * Exports the catalogue, changes the store with plain SQL, exports again, and checks that the
 * delta between the two, applied to a copy of the older file, gives the rows of the newer one. The
 * tests ask the router and then decode and apply its answer as a client would. A catalogue is
 * named by the SHA-256 of its file, so a test has to take its copy or tag before the next export
 * replaces db.sqlite. Other tests cover who gets the whole file, how long a delta keeps its own
 * path, and how damaged deltas and range digests are refused.
 */
#include "ServiceFixture.hpp"

#include "seedservice/catalogue/CatalogueDeltas.hpp"
#include "seedservice/catalogue/CatalogueExport.hpp"

#include "data/CatalogueDelta.hpp"
#include "data/CatalogueDigest.hpp"
#include "data/Changesets.hpp"
#include "platform/core/Sha256.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Gives an empty string for a file that cannot be opened, with no error raised.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& file, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // bytes can be read back at once.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The hex form serves as a catalogue's tag: askFor sends it as the held tag, and a delta's base
// and target are compared with it.
std::string sha256(const std::string& bytes)
{
    wk::Sha256 sum;
    sum.add(bytes);
    return sum.hex();
}

// Every row of the four catalogue tables, as the app would read them.
std::vector<std::string> catalogueRows(const fs::path& file)
{
    SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
    std::vector<std::string> rows;
    for (std::string_view table : wk::kCatalogueTables) {
        // Ordering by rowid makes two files with the same rows give equal lists, however their
        // pages are laid out.
        SQLite::Statement query(db, "SELECT * FROM \"" + std::string(table) + "\" ORDER BY rowid");
        while (query.executeStep()) {
            // Starting with the table's name keeps equal rows of different tables apart: the first
            // PC row begins "PC|1|Glacier|".
            std::string row(table);
            for (int i = 0; i < query.getColumnCount(); ++i)
                row += "|" + query.getColumn(i).getString();
            rows.push_back(row);
        }
    }
    return rows;
}

// The name only labels a failure. The order of the entries below matters: the first test applies
// them one on top of the other, and other tests pick them by index, 0 to add rows 3 and 4, 1 to
// change row 1 and 2 to delete row 2.
struct Change {
    const char* name;
    const char* sql;
};

// Each of these is what the admin commands and imports do to the catalogue tables.
const Change kChanges[] = {
    {"rows added",
     "INSERT INTO PC VALUES(3, 'Mesa', 'Red hills', 'Di', 'Mesa at 1, 2, 3', 'mesa', 1, 0, 0, '1.9',"
     " 'Mesa', 0), (4, 'Reef', 'Coral', 'Ed', 'Reef at 4, 5, 6', 'reef', 0, 0, 0, '1.8', 'Ocean', 0)"},
    {"a row changed", "UPDATE PC SET votes = 9, stars = 40, header = 'Ice spikes, bigger' WHERE id = 1"},
    {"a row deleted", "DELETE FROM PC WHERE id = 2"},
    {"a new platform version",
     "INSERT INTO Versions(platform, version, latest) VALUES('PC', '2.0', 1); UPDATE Versions SET latest = 0"
     " WHERE platform = 'PC' AND version = '1.8'"},
    {"a category text changed", "UPDATE iOS SET categories = 'Caves, Mountains' WHERE id = 1"},
};

} // namespace

class DeltaTest : public ServiceFixture {
protected:
    fs::path catalogue() const { return dir() / "db.sqlite"; }

    // Returns the new catalogue's tag, worked out here from the file's bytes rather than taken
    // from an answer, so that the service's own tags can be checked against it.
    std::string exportNow()
    {
        EXPECT_TRUE(seedservice::exportCatalogue(store(), dir()).ok());
        return sha256(readFile(catalogue()));
    }

    // Writes through a second connection of its own, closed on return. The catalogue file does not
    // show the change until exportNow is called.
    void change(const char* sql)
    {
        SQLite::Database db((dir() / "store.sqlite").string(), SQLite::OPEN_READWRITE);
        db.exec(sql);
    }

    // A client's copy of the catalogue now in place.
    fs::path keepCopy(const std::string& name)
    {
        // Overwriting lets a loop reuse one name, as held.sqlite is reused for each change.
        fs::path copy = dir() / name;
        fs::copy_file(catalogue(), copy, fs::copy_options::overwrite_existing);
        return copy;
    }

    // An entity tag is quoted in HTTP, so the quotes are added here and callers pass the bare hex.
    // With offerDelta false the request differs only in its empty acceptIm, which should bring the
    // whole file.
    seedservice::Response askFor(const std::string& heldTag, bool offerDelta = true)
    {
        seedservice::Request request{"GET", "/db.sqlite", "a=1", ""};
        request.ifNoneMatch = "\"" + heldTag + "\"";
        request.acceptIm = offerDelta ? "catalogue-delta" : "";
        return router().handle(request);
    }

    // Applies the delta the service answers to a copy of `held` and gives the result's rows.
    std::vector<std::string> rowsAfterDelta(const fs::path& held, const std::string& heldTag)
    {
        // ASSERT macros cannot be used in a function that returns a value, so failures are
        // recorded with EXPECT or ADD_FAILURE and an empty list is returned. 226 is HTTP's "IM
        // Used", the status for an answer given as a delta.
        auto answer = askFor(heldTag);
        EXPECT_EQ(answer.status, 226);
        auto delta = wk::decodeCatalogueDelta(answer.body, 1 << 24);
        if (!delta) {
            ADD_FAILURE() << delta.error();
            return {};
        }
        EXPECT_EQ(delta.value().base, heldTag);
        // Checked by reading every row, and by reading again only the ranges the delta touches.
        fs::path everyRow = dir() / "applied-every-row.sqlite";
        auto checkedWhole = wk::applyCatalogueDelta(held, delta.value(), everyRow);
        EXPECT_TRUE(checkedWhole.ok()) << checkedWhole.error();
        fs::path result = dir() / "applied.sqlite";
        auto applied = wk::applyCatalogueDelta(held, delta.value(), result, digestsOf(held));
        EXPECT_TRUE(applied.ok()) << applied.error();
        if (!applied || !checkedWhole)
            return {};
        // Applying with digests also gives back the digests of the result. They have to equal
        // those read afresh from the finished file, or a client that kept them would start its
        // next delta from wrong ones.
        EXPECT_EQ(applied.value().encode(), digestsOf(result).encode()) << "the ranges kept are the ranges read";
        EXPECT_EQ(catalogueRows(everyRow), catalogueRows(result));
        return catalogueRows(result);
    }

    // Computes the digests afresh from the file, which makes it the reference for those that
    // applying a delta returns.
    static wk::CatalogueDigests digestsOf(const fs::path& file)
    {
        SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
        return wk::CatalogueDigests::of(db.getHandle()).value();
    }

    using Status = wk::Status;
};

TEST_F(DeltaTest, EachKindOfChangeGivesTheRowsOfTheFullDownload)
{
    std::string first = exportNow();
    fs::path firstCopy = keepCopy("first.sqlite");
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.name);
        // Each round starts from the catalogue the round before left, so the changes pile up and
        // this tag is always that of the export just before the change.
        std::string held = sha256(readFile(catalogue()));
        fs::path heldCopy = keepCopy("held.sqlite");
        std::string heldBytes = readFile(heldCopy);
        change(c.sql);
        std::string next = exportNow();
        // With an equal tag the service would answer 304 and there would be no delta to test.
        ASSERT_NE(next, held) << "the change reached the snapshot";

        fs::path full = dir() / "full.sqlite";
        writeFile(full, askFor(held, false).body);
        // Rows are compared, not file bytes: the delta has to reproduce the content, and the
        // patched file may be laid out differently from the exported one.
        EXPECT_EQ(rowsAfterDelta(heldCopy, held), catalogueRows(full));
        EXPECT_EQ(readFile(heldCopy), heldBytes) << "the held copy is never written";
    }
    // A client that missed every one of those changes gets one delta that does them all.
    EXPECT_EQ(rowsAfterDelta(firstCopy, first), catalogueRows(catalogue()));
}

TEST_F(DeltaTest, TwoDeltasInARowBringAClientUpToDate)
{
    std::string first = exportNow();
    fs::path client = keepCopy("client.sqlite");
    // Adds rows 3 and 4, then deletes row 2, so the client ends with PC rows 1, 3 and 4. The
    // second delta is applied to the result of the first, not to a fresh download.
    for (const char* sql : {kChanges[0].sql, kChanges[2].sql}) {
        change(sql);
        exportNow();
        auto delta = wk::decodeCatalogueDelta(askFor(first).body, 1 << 24);
        ASSERT_TRUE(delta) << delta.error();
        fs::path next = dir() / "client-next.sqlite";
        ASSERT_TRUE(wk::applyCatalogueDelta(client, delta.value(), next).ok());
        fs::rename(next, client);
        // From here on `first` is the tag of what the client holds. It is taken from the delta,
        // since the client's own patched file need not hash to the same value.
        first = delta.value().target;
        EXPECT_EQ(first, sha256(readFile(catalogue())));
        EXPECT_EQ(catalogueRows(client), catalogueRows(catalogue()));
    }
}

TEST_F(DeltaTest, WhoGetsTheWholeFile)
{
    std::string first = exportNow();
    change(kChanges[0].sql);
    std::string current = exportNow();

    // The request does offer to take a delta, but a matching tag comes first.
    EXPECT_EQ(askFor(current).status, 304) << "an unchanged catalogue costs nothing, delta or not";
    auto withoutOffer = askFor(first, false);
    EXPECT_EQ(withoutOffer.status, 200) << "a client that asks for no delta gets none";
    EXPECT_EQ(withoutOffer.body, readFile(catalogue()));
    // Has the length and the digits of a SHA-256, yet belongs to no export, so there is nothing to
    // make a delta from.
    auto unknown = askFor(std::string(64, 'a'));
    EXPECT_EQ(unknown.status, 200) << "a tag the service never gave";
    EXPECT_EQ(unknown.body, readFile(catalogue()));
    seedservice::Request notOurs{"GET", "/db.sqlite", "a=1", ""};
    notOurs.ifNoneMatch = "\"../../store\"";
    notOurs.acceptIm = "catalogue-delta";
    EXPECT_EQ(router().handle(notOurs).status, 200) << "a tag that is no SHA-256 names no file";

    // Each round adds a vote because only a changed catalogue makes a new generation. Afterwards
    // `current` is exactly kKeptGenerations exports back and `first` one more, which puts the two
    // checks below on either side of the limit.
    for (std::size_t i = 0; i < seedservice::kKeptGenerations; ++i) {
        change(("UPDATE PC SET votes = votes + 1 WHERE id = 1"));
        exportNow();
    }
    EXPECT_EQ(askFor(first).status, 200) << "more generations back than are kept";
    EXPECT_EQ(askFor(current).status, 226) << "still kept";
}

TEST_F(DeltaTest, ADeltaIsServedUnderTheNameOfItsTwoTagsForAnyCacheToKeep)
{
    std::string first = exportNow();
    change(kChanges[0].sql);
    std::string next = exportNow();

    // The route of a client that sends no held tag: it reads the current tag here, then builds the
    // delta's path from its own tag and this one.
    auto tag = router().handle({"GET", "/db.sqlite.sha256", "a=1", ""});
    EXPECT_EQ(tag.status, 200);
    EXPECT_EQ(tag.body, next);
    // catalogueDeltaPath gives a path without a leading slash, so one is put before it.
    auto named = router().handle({"GET", "/" + wk::catalogueDeltaPath(first, next), "", ""});
    ASSERT_EQ(named.status, 200);
    EXPECT_EQ(named.body, askFor(first).body) << "the same delta as the 226 answer";
    // The path holds the digests of both ends, so what it names never needs to change and a cache
    // may keep it for the full year.
    EXPECT_TRUE(
        std::count(named.headers.begin(), named.headers.end(),
                   std::pair<std::string, std::string>{"Cache-Control", "public, max-age=31536000, immutable"}));

    change(kChanges[2].sql);
    std::string third = exportNow();
    EXPECT_EQ(router().handle({"GET", "/" + wk::catalogueDeltaPath(first, next), "", ""}).status, 200)
        << "kept one export longer, for a client that read the tag just before";
    EXPECT_EQ(router().handle({"GET", "/" + wk::catalogueDeltaPath(first, third), "", ""}).status, 200);
    // The second export after `next`: the delta from first to next outlived one export and has to
    // be gone after this one.
    change(kChanges[1].sql);
    exportNow();
    EXPECT_EQ(router().handle({"GET", "/" + wk::catalogueDeltaPath(first, next), "", ""}).status, 404);

    // One tag alone, a path that climbs out of the folder, something after the name, and a name
    // that is no pair of tags: only the exact form may reach a file.
    for (const std::string& path : {"/deltas/" + first + ".delta", std::string("/deltas/../store.sqlite"),
                                    "/deltas/" + first + "-" + next + ".delta/x", std::string("/deltas/generations")})
        EXPECT_EQ(router().handle({"GET", path, "", ""}).status, 404) << path;
}

TEST_F(DeltaTest, ADamagedDeltaLeavesTheHeldCatalogueUntouched)
{
    std::string held = exportNow();
    fs::path heldCopy = keepCopy("held.sqlite");
    std::string heldBytes = readFile(heldCopy);
    change(kChanges[1].sql);
    exportNow();
    std::string served = askFor(held).body;
    auto good = wk::decodeCatalogueDelta(served, 1 << 24);
    ASSERT_TRUE(good);

    // Another catalogue's change to row 1, under this one's name: its old values are not the held ones.
    fs::path other = keepCopy("other.sqlite");
    {
        SQLite::Database db(other.string(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE PC SET votes = 77 WHERE id = 1");
    }
    // Both altered deltas start from the good one, so base and target still fit and only the
    // changed field can cause the refusal. The conflicting one expects votes to be 77 in row 1,
    // which the held copy does not have.
    wk::CatalogueDelta conflicting = good.value();
    conflicting.changeset = wk::catalogueChangeset(other, catalogue()).value();
    wk::CatalogueDelta wrongDigest = good.value();
    wrongDigest.digest = std::string(64, 'f');

    struct Case {
        const char* name;
        std::string bytes;
    };
    // Alters every seventh byte of the second half. XOR with a value other than zero changes each
    // byte it touches, and the first half stays as served.
    std::string garbled = served;
    for (std::size_t i = served.size() / 2; i < served.size(); i += 7)
        garbled[i] = static_cast<char>(garbled[i] ^ 0x5a);
    const Case cases[] = {{"cut off", served.substr(0, served.size() / 2)},
                          {"garbled", garbled},
                          {"wrong digest", wk::encodeCatalogueDelta(wrongDigest)},
                          {"conflict", wk::encodeCatalogueDelta(conflicting)}};
    // Checked by every row, and by the held copy's range digests: neither lets a wrong catalogue through.
    const std::optional<wk::CatalogueDigests> kept[] = {std::nullopt, digestsOf(heldCopy)};
    for (const Case& c : cases) {
        for (const auto& digests : kept) {
            SCOPED_TRACE(std::string(c.name) + (digests ? ", range digests" : ", every row"));
            fs::path result = dir() / "result.sqlite";
            auto delta = wk::decodeCatalogueDelta(c.bytes, 1 << 24);
            // Decoding may already refuse the bytes, which is just as good. What has to hold
            // either way is checked below: no result file, and a held copy with the same bytes.
            if (delta) {
                EXPECT_FALSE(wk::applyCatalogueDelta(heldCopy, delta.value(), result, digests).ok());
            }
            EXPECT_FALSE(fs::exists(result));
            EXPECT_EQ(readFile(heldCopy), heldBytes);
        }
    }
    // Range digests kept for another catalogue than the one held, where the delta changes nothing: the
    // good delta's result is not taken on their word.
    fs::path elsewhere = keepCopy("elsewhere.sqlite");
    {
        SQLite::Database db(elsewhere.string(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE iOS SET votes = 77 WHERE id = 1");
    }
    // These digests differ from the held copy's in iOS, while the delta only touches PC. The
    // ranges read again would therefore look right, and only the total over all ranges can show
    // the mismatch.
    auto otherDigests = digestsOf(elsewhere);
    fs::path result = dir() / "result.sqlite";
    EXPECT_FALSE(wk::applyCatalogueDelta(heldCopy, good.value(), result, otherDigests).ok());
    // The same delta with the right digests goes through, so the refusal above came from the
    // digests alone.
    EXPECT_TRUE(wk::applyCatalogueDelta(heldCopy, good.value(), result, digestsOf(heldCopy)).ok());
}

TEST_F(DeltaTest, RangeDigestsAreReadBackOnlyWhole)
{
    exportNow();
    auto digests = digestsOf(catalogue());
    std::string text = digests.encode();
    auto back = wk::CatalogueDigests::decode(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->encode(), text);

    // Everything after the head line, so it begins with the first range's line.
    std::string line = text.substr(text.find('\n') + 1);
    // Apart from the first two, each entry is the valid text with one bad line added, so that line
    // alone has to make decode refuse the whole. A line is a table's number, a range's number and
    // a digest of 64 hex digits; with four tables, 9 names none.
    const std::pair<const char*, std::string> damaged[] = {
        {"cut off", text.substr(0, text.size() - 5)},
        {"no head", line},
        {"a table out of range", text + "9 0 " + std::string(64, 'a') + "\n"},
        {"a range twice", text + line.substr(0, line.find('\n') + 1)},
        {"a short digest", text + "0 99 abc\n"},
        {"a range that is no number", text + "0 x " + std::string(64, 'a') + "\n"},
    };
    for (const auto& [name, bytes] : damaged)
        EXPECT_FALSE(wk::CatalogueDigests::decode(bytes)) << name;
}
