/*
 * Gives the script action names one spelling as compile-time constants, to be shared by whatever
 * builds or reads a request's query.
 */
#pragma once

#include <string_view>

namespace wk::protocol::action {

// The script actions: the first key of a request's query names the one it asks for.

inline constexpr std::string_view kAddUser = "addUser";
// Each view refers to a string literal, which lives for the whole run, so it can be stored without
// a copy. Comparison with these is case-sensitive.
inline constexpr std::string_view kCheckStat = "checkStat";
inline constexpr std::string_view kCheckSeed = "checkSeed";
inline constexpr std::string_view kUploadSeed = "uploadSeed";
inline constexpr std::string_view kAddFav = "addFav";
inline constexpr std::string_view kRemoveFav = "removeFav";
inline constexpr std::string_view kRate = "rate";
inline constexpr std::string_view kCheckVotes = "checkVotes";
inline constexpr std::string_view kFetchComments = "fetchComments";
inline constexpr std::string_view kCheckNick = "checkNick";
inline constexpr std::string_view kAddNick = "addNick";
inline constexpr std::string_view kAddComment = "addComment";
inline constexpr std::string_view kGetNews = "getNews";
inline constexpr std::string_view kGetUserUploads = "getUserUploads";
inline constexpr std::string_view kSearchUploads = "searchUploads";

} // namespace wk::protocol::action
