/*
 * Carries out the maintainer's commands on a Store and answers with a value or a Failure whose
 * text can be shown as it is. Approving and rejecting both go through store.moderate, and the
 * state the upload had before the change picks the answer. The waiting list passes user-typed text
 * through printable before table lays it out, since escaping changes the width of a cell. An
 * import turns every JSON object into a checked SeedRecord first and hands them to the store in
 * one call.
 */
#include "seedservice/actions/AdminCommands.hpp"

#include "platform/core/UtcTime.hpp"
#include "seedservice/actions/UploadIntake.hpp"
#include "seedservice/core/FileStem.hpp"
#include "seedservice/core/Limits.hpp"
#include "seedservice/core/Platforms.hpp"
#include "seedservice/store/Store.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace seedservice {
namespace {

std::string uploadName(int64_t id) { return "upload " + std::to_string(id); }

// Gives the length of a UTF-8 sequence from its first byte, or 0 if no sequence can start with it.
// That covers the continuation bytes 80 to BF, C0 and C1, which could only begin overlong forms,
// and everything from F5 up.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    return lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// Typed by users: on a terminal a control character or a broken UTF-8 sequence could move the cursor or
// hide a line, so each such byte is shown as \xNN.
std::string printable(const std::string& text)
{
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        auto byte = static_cast<unsigned char>(text[at]);
        std::size_t length = sequenceLength(byte);
        // The length test must come before the loop below, which would otherwise read past the end
        // of a text cut off in mid-character.
        bool whole = length > 0 && at + length <= text.size();
        // Each following byte must have the form 10xxxxxx; the loop stops at the first that has
        // not.
        for (std::size_t next = 1; whole && next < length; ++next)
            whole = (static_cast<unsigned char>(text[at + next]) & 0xC0) == 0x80;
        // U+0080 to U+009F are control characters written as C2 80 to C2 9F, and some terminals
        // obey them like escape sequences. C2 9B is therefore shown as \xc2 and then, as a stray
        // continuation byte, \x9b.
        bool c1Control = byte == 0xC2 && whole && static_cast<unsigned char>(text[at + 1]) < 0xA0;
        if (!whole || byte < 0x20 || byte == 0x7F || c1Control) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
            // Moves on by one byte, not by the expected length, so characters after a broken lead
            // byte survive: E2 followed by "A" is shown as \xe2A.
            ++at;
            continue;
        }
        shown.append(text, at, length);
        at += length;
    }
    return shown;
}

// Columns apart by two blanks, each as wide as its widest cell counted in characters, not bytes.
std::string table(const std::vector<std::vector<std::string>>& rows)
{
    auto width = [](const std::string& text) {
        // Counts the bytes that are not UTF-8 continuation bytes, so a two-byte letter is one
        // character wide.
        return static_cast<std::size_t>(std::count_if(
            text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    };
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Only ever grows, so a short row after a long one keeps the widths found so far; new
        // columns start at 0.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], width(row[column]));
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            // The last cell gets no padding, so lines do not end in blanks. In a column 4 wide,
            // "id" is followed by 4 - 2 + 2 = 4 blanks.
            if (column + 1 < row.size())
                line += std::string(widths[column] - width(row[column]) + 2, ' ');
        }
        text += line + "\n";
    }
    return text;
}

Result<SeedRecord> seedFromJson(const nlohmann::json& object)
{
    if (!object.is_object())
        return Failure{"not an object"};
    SeedRecord seed;
    // An absent key is an error only if required; otherwise the target keeps its default. A key
    // that is there must hold a string, so null is refused even for an optional one.
    auto text = [&](const char* key, std::string& target, bool required) -> Status {
        auto found = object.find(key);
        if (found == object.end()) {
            if (required)
                return Failure{std::string("missing ") + key};
            return Status::success();
        }
        if (!found->is_string())
            return Failure{std::string(key) + " must be text"};
        target = found->get<std::string>();
        return Status::success();
    };
    auto number = [&](const char* key, auto& target) -> Status {
        auto found = object.find(key);
        if (found == object.end())
            return Status::success();
        // A number written as 3.0 is not an integer here and is refused. An unsigned value too
        // large for int64_t turns negative in the conversion and fails the first range test.
        if (!found->is_number_integer() || found->get<int64_t>() < 0 || found->get<int64_t>() > INT32_MAX)
            return Failure{std::string(key) + " must be a whole number of 0 or more"};
        target = found->get<std::remove_reference_t<decltype(target)>>();
        return Status::success();
    };
    // All fields are read while the list is built, before the loop starts; the loop then reports
    // the first failure in the order of the list.
    for (Status status :
         {text("platform", seed.platform, true), text("seed", seed.seed, true), text("header", seed.header, false),
          text("user", seed.user, false), text("directions", seed.directions, false),
          text("filename", seed.filename, false), text("version", seed.version, true),
          text("categories", seed.categories, false), number("id", seed.id), number("pictures", seed.pictures),
          number("votes", seed.votes), number("stars", seed.stars), number("favourited", seed.favourited)}) {
        if (!status)
            return Failure{status.error()};
    }
    if (!platformKey(seed.platform))
        return Failure{"unknown platform " + seed.platform};
    if (!isSafePathSegment(seed.version))
        return Failure{"version cannot name a folder: " + seed.version};
    if (seed.filename.empty())
        seed.filename = safeFileStem(seed.seed);
    // A name counts as valid when safeFileStem leaves it unchanged. This also runs on the name
    // derived just above, so safeFileStem must return its own results unchanged.
    if (seed.filename != safeFileStem(seed.filename))
        return Failure{"filename may hold only letters, digits, '-' and '_'"};
    if (seed.pictures > kMaxImages)
        return Failure{"at most " + std::to_string(kMaxImages) + " pictures"};
    // Each vote gives one to five stars: 3 votes allow 3 to 15 stars, and 0 votes allow only 0.
    if (seed.stars < seed.votes || seed.stars > 5 * seed.votes)
        return Failure{"stars must lie between votes and five times votes"};
    return seed;
}

} // namespace

Result<std::string> approveUpload(Store& store, const std::filesystem::path& dataDir, int64_t id)
{
    // The pictures move inside the change, so an approved upload never points at pictures not served.
    auto change = store.moderate(id, Verdict::Approve,
                                 [&](const StoredUpload& upload) { return publishUploadPictures(dataDir, upload); });
    if (!change)
        return Failure{change.error()};
    // A failed change means the store reported an error; a change that succeeded but is empty
    // means there is no upload with this id.
    if (!change.value())
        return Failure{"no " + uploadName(id)};
    const ModerationChange& done = *change.value();
    // Chosen by the state before the change. A repeated approval is a success, while the last two
    // states leave the switch and become the failure below.
    switch (done.before) {
    case Moderation::Pending: return "approved " + uploadName(id);
    case Moderation::Approved: return uploadName(id) + " was approved already";
    case Moderation::Rejected:
    case Moderation::Withdrawn: break;
    }
    return Failure{"cannot approve " + uploadName(id) + ": it was " + std::string(moderationText(done.before)) +
                   " and its pictures are deleted"};
}

Result<std::string> rejectUpload(Store& store, const std::filesystem::path& dataDir, int64_t id)
{
    // With no step passed in, moderate touches no pictures; they are deleted further down, so both
    // early returns leave the files alone.
    auto change = store.moderate(id, Verdict::Reject, {});
    if (!change)
        return Failure{change.error()};
    if (!change.value())
        return Failure{"no " + uploadName(id)};
    const ModerationChange& done = *change.value();
    // Deleted once out of the list, and again on a repeated reject, which finishes an interrupted one.
    if (auto discarded = discardUploadPictures(dataDir, done.upload); !discarded)
        return Failure{discarded.error()};
    switch (done.before) {
    case Moderation::Pending: return "rejected " + uploadName(id);
    case Moderation::Approved: return "withdrew " + uploadName(id) + ": it is no longer listed nor its pictures served";
    case Moderation::Rejected:
    case Moderation::Withdrawn: break;
    }
    return uploadName(id) + " was " + std::string(moderationText(done.before)) + " already";
}

Result<std::string> listWaitingUploads(Store& store, const std::filesystem::path& dataDir)
{
    auto waiting = store.waitingUploads();
    if (!waiting)
        return Failure{waiting.error()};
    if (waiting.value().empty())
        return std::string("no uploads are waiting\n");
    // The headings are an ordinary first row, so they count towards the column widths.
    std::vector<std::vector<std::string>> rows{{"id", "platform", "version", "seed", "from", "date", "pictures"}};
    for (const StoredUpload& upload : waiting.value()) {
        rows.push_back({std::to_string(upload.id), upload.platform, printable(upload.version), printable(upload.seed),
                        printable(upload.user), printable(upload.date), std::to_string(upload.pictures)});
    }
    // ID in the path stands for the number in the first column and matches pendingPictureFolder:
    // upload 7 has its pictures in pending/7.
    return table(rows) + std::to_string(waiting.value().size()) + " waiting; the pictures of upload ID are in " +
        (dataDir / "pending" / "ID").string() + "\n";
}

std::string newsDate(std::chrono::system_clock::time_point when) { return wk::formatUtc(when, "%d %b %Y"); }

Result<int64_t> addNewsItem(Store& store, const std::string& header, const std::string& text,
                            std::chrono::system_clock::time_point when)
{
    // Both limits count bytes, not characters, so a letter outside ASCII uses up two or more.
    if (header.empty() || header.size() > kMaxNewsHeaderBytes)
        return Failure{"the header must be 1 to " + std::to_string(kMaxNewsHeaderBytes) + " bytes"};
    if (text.empty() || text.size() > kMaxNewsBytes)
        return Failure{"the text must be 1 to " + std::to_string(kMaxNewsBytes) + " bytes"};
    return store.addNews({0, header, text, newsDate(when)});
}

Status setDeviceStat(Store& store, const std::string& udid, const std::string& value)
{
    // The spelling must match exactly; "true" is refused rather than taken as False.
    if (value != "True" && value != "False")
        return Failure{"the value must be True or False"};
    if (udid.empty() || udid.size() > kMaxUdidBytes)
        return Failure{"bad device id"};
    return store.setPicturesOff(udid, value == "True");
}

Result<int> importSeedsFile(Store& store, const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in)
        return Failure{"cannot read " + file.string()};
    // The last argument turns off exceptions: malformed JSON comes back as a discarded value,
    // which the next test catches.
    nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    if (document.is_discarded() || !document.is_array())
        return Failure{file.string() + " is not a JSON array"};
    std::vector<SeedRecord> seeds;
    for (std::size_t i = 0; i < document.size(); ++i) {
        auto seed = seedFromJson(document[i]);
        // Counted from 1 for the reader. Returning here leaves the store untouched, because
        // nothing is inserted until the whole array has passed.
        if (!seed)
            return Failure{"seed " + std::to_string(i + 1) + ": " + seed.error()};
        seeds.push_back(std::move(seed.value()));
    }
    return store.insertSeeds(seeds, UnknownVersions::AddAsOlder);
}

} // namespace seedservice
