/*
 * Carries out a maintainer's changes to the seed store: deciding on uploads, adding news, setting
 * a device's picture switch and importing seeds from a JSON file. Input is checked here first, and
 * a refusal comes back as a Failure whose text says what was wrong. Approving and rejecting share
 * one status change but order their picture work differently around it. An import turns each array
 * element into a checked record and hands the store the whole list in one call.
 */
#include "seedservice/AdminCommands.hpp"

#include "platform/core/UtcTime.hpp"
#include "seedservice/FileStem.hpp"
#include "seedservice/Limits.hpp"
#include "seedservice/Platforms.hpp"
#include "seedservice/Store.hpp"
#include "seedservice/UploadIntake.hpp"

#include <nlohmann/json.hpp>

#include <fstream>

namespace seedservice {
namespace {

// Folds two outcomes into one Status: the store's own error, and a call that worked but found no
// such id.
Status moderateUpload(Store& store, int64_t id, Moderation status)
{
    auto outcome = store.moderate(id, status);
    if (!outcome)
        return Failure{outcome.error()};
    if (outcome.value() == ModerationOutcome::UnknownUpload)
        return Failure{"no upload with id " + std::to_string(id)};
    return Status::success();
}

Result<SeedRecord> seedFromJson(const nlohmann::json& object)
{
    if (!object.is_object())
        return Failure{"not an object"};
    SeedRecord seed;
    auto text = [&](const char* key, std::string& target, bool required) -> Status {
        auto found = object.find(key);
        // An absent optional key leaves the record's default, but a key that is present must have
        // the right type, so null is refused even for an optional field.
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
        // The type test comes first because get would throw on text. A number written as 3.0
        // counts as a float and is refused.
        if (!found->is_number_integer() || found->get<int64_t>() < 0 || found->get<int64_t>() > INT32_MAX)
            return Failure{std::string(key) + " must be a whole number of 0 or more"};
        target = found->get<std::remove_reference_t<decltype(target)>>();
        return Status::success();
    };
    // All the reads run, in the order listed, before the loop body starts; the error returned is
    // the first in that order.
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
    // A name passes only if safeFileStem leaves it unchanged, so a bad one is refused rather than
    // silently renamed.
    if (seed.filename != safeFileStem(seed.filename))
        return Failure{"filename may hold only letters, digits, '-' and '_'"};
    if (seed.pictures > kMaxImages)
        return Failure{"at most " + std::to_string(kMaxImages) + " pictures"};
    // Each vote gives one to five stars: 4 votes allow 4 to 20, and 0 votes allow only 0.
    if (seed.stars < seed.votes || seed.stars > 5 * seed.votes)
        return Failure{"stars must lie between votes and five times votes"};
    return seed;
}

} // namespace

Status approveUpload(Store& store, const std::filesystem::path& dataDir, int64_t id)
{
    auto upload = store.upload(id);
    if (!upload)
        return Failure{upload.error()};
    if (!upload.value())
        return Failure{"no upload with id " + std::to_string(id)};
    // Pictures first: an approved upload must never point at pictures that are not served.
    if (auto published = publishUploadPictures(dataDir, *upload.value()); !published)
        return published;
    return moderateUpload(store, id, Moderation::Approved);
}

// The status changes first, so if the store fails or does not know the id, the pictures stay where
// they are.
Status rejectUpload(Store& store, const std::filesystem::path& dataDir, int64_t id)
{
    auto moderated = moderateUpload(store, id, Moderation::Rejected);
    if (moderated)
        discardUploadPictures(dataDir, id);
    return moderated;
}

std::string newsDate(std::chrono::system_clock::time_point when) { return wk::formatUtc(when, "%d %b %Y"); }

Result<int64_t> addNewsItem(Store& store, const std::string& header, const std::string& text,
                            std::chrono::system_clock::time_point when)
{
    // Limits count bytes, not characters, so an accented letter in UTF-8 uses up more than one.
    if (header.empty() || header.size() > kMaxNewsHeaderBytes)
        return Failure{"the header must be 1 to " + std::to_string(kMaxNewsHeaderBytes) + " bytes"};
    if (text.empty() || text.size() > kMaxNewsBytes)
        return Failure{"the text must be 1 to " + std::to_string(kMaxNewsBytes) + " bytes"};
    return store.addNews({0, header, text, newsDate(when)});
}

Status setDeviceStat(Store& store, const std::string& udid, const std::string& value)
{
    // The match is exact: "true" is refused. "True" means pictures off.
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
    // With exceptions turned off, a syntax error gives a discarded value, which the next test
    // catches.
    nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    if (document.is_discarded() || !document.is_array())
        return Failure{file.string() + " is not a JSON array"};
    std::vector<SeedRecord> seeds;
    for (std::size_t i = 0; i < document.size(); ++i) {
        auto seed = seedFromJson(document[i]);
        // One bad seed ends the import before the store is touched. Positions in the message count
        // from 1.
        if (!seed)
            return Failure{"seed " + std::to_string(i + 1) + ": " + seed.error()};
        seeds.push_back(std::move(seed.value()));
    }
    return store.insertSeeds(seeds, UnknownVersions::AddAsOlder);
}

} // namespace seedservice
