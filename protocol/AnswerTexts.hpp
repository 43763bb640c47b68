#pragma once

#include <string_view>

namespace wk::protocol {

// The answer bodies the app tells apart, as the service sends them.

// checkSeed
inline constexpr std::string_view kSeedTaken = "Taken";
inline constexpr std::string_view kSeedFree = "Free";
// rate: the device's earlier vote was replaced.
inline constexpr std::string_view kVoteChanged = "Vote changed";
// checkVotes: the device has not rated the seed.
inline constexpr std::string_view kNoVote = "No vote";
// checkNick: the device has no nickname yet.
inline constexpr std::string_view kNoSuchUser = "No such user";
// addNick: another device holds the nickname.
inline constexpr std::string_view kNameTaken = "Name taken";

} // namespace wk::protocol
