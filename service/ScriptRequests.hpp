#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wk::seedscript {

// The address of each action of the service's script, built from the service base (ending in "/").
// Keys stand in the order the service expects; values marked escaped in the protocol are URL-escaped,
// the others go in as they are.

// The seed a request is about: its key (the id, or "u" + id for a user upload), platform and game version.
struct SeedTarget {
    std::string which;
    std::string platform;
    std::string version;
};

// What the suggest form sends with `uploadSeed`.
struct SeedSubmission {
    std::string seed;
    std::string version;
    std::string platform;
    std::string udid;
    std::string from;
    std::string description;
};

std::string addUser(std::string_view base, std::string_view udid, std::string_view pushToken);
std::string checkStat(std::string_view base, std::string_view udid);
std::string checkSeed(std::string_view base, std::string_view seed, std::string_view versionClause,
                      std::string_view platform);
// "version='a' OR version='b'" over the platform's current versions, in their stored order.
std::string versionClause(const std::vector<std::string>& latest);
std::string uploadSeed(std::string_view base, const SeedSubmission& submission);
// "image_file1=<Base64>&…&image_count=k" for 1 to 4 JPEG pictures, given as their bytes.
std::string uploadSeedBody(const std::vector<std::string>& pictures);
std::string addFav(std::string_view base, std::int64_t id, std::string_view platform, std::string_view udid,
                   std::string_view version);
std::string removeFav(std::string_view base, std::int64_t id, std::string_view platform, std::string_view udid,
                      std::string_view version);
// The favourites list's form: the id and platform as read from favs.txt, which may hold anything, so both
// are escaped (a platform key or a number reads the same escaped).
std::string removeFav(std::string_view base, std::string_view which, std::string_view platform, std::string_view udid,
                      std::string_view version);
std::string rate(std::string_view base, int stars, const SeedTarget& target, std::string_view udid,
                 std::string_view prevScene);
std::string checkVotes(std::string_view base, std::string_view udid, const SeedTarget& target,
                       std::string_view prevScene);
std::string fetchComments(std::string_view base, const SeedTarget& target);
std::string checkNick(std::string_view base, std::string_view udid);
std::string addNick(std::string_view base, std::string_view nickname, std::string_view udid);
std::string addComment(std::string_view base, std::string_view nickname, const SeedTarget& target,
                       std::string_view udid, std::string_view comment, std::string_view seed);
std::string getNews(std::string_view base);
std::string getUserUploads(std::string_view base, std::string_view platform, std::string_view sqlQuery,
                           std::int64_t start, std::int64_t pop);
// The user uploads whose seed string starts with the typed text or whose title, description or poster holds
// its words, paged like getUserUploads.
std::string searchUploads(std::string_view base, std::string_view platform, std::string_view text, std::int64_t start,
                          std::int64_t pop);

} // namespace wk::seedscript
