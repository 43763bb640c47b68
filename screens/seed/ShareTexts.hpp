#pragma once

#include "platform/native/MimeMessage.hpp"
#include "platform/native/SocialClient.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wk {

struct AppSettings;
struct ShownSeed;

// What sharing a seed says: the feed post and the mail, both naming the seed string between single quotes and the
// platform by its label.

// "PC version", "Pocket Edition" or "Xbox version"; the key itself for anything else.
std::string platformLabel(std::string_view platform);

// The service's page of the seed on show, which opens it in the app: none for a seed the catalogue lost.
std::optional<std::string> seedWebLink(const ShownSeed& seed, const AppSettings& settings);

// The message, followed by the seed's web link when it has one.
std::string feedMessage(std::string_view seed, std::string_view platform, std::string_view seedLink = {});
// message, name, caption, link and picture of the post on the user's feed.
SocialClient::Fields feedPost(std::string_view seed, std::string_view platform, const AppSettings& settings,
                              std::string_view seedLink = {});

// The mail's HTML body, ending in the seed's web link when it has one. The seed string, the label and the links
// are escaped, so a seed string cannot add markup.
std::string mailBody(std::string_view seed, std::string_view platform, std::string_view storePageUrl,
                     std::string_view seedLink = {});
// One empty recipient, the subject, the body and, unless pictures are off (`stat`), the seed's screenshots from the
// documents folder in order, whether they have arrived yet or not.
MailMessage shareMail(const ShownSeed& seed, bool stat, const AppSettings& settings,
                      const std::filesystem::path& documents);

} // namespace wk
