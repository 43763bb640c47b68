/*
 * Puts together what the share menu sends, in functions that keep no state. feedPost() wraps the
 * text of feedMessage() in the post's fields, and shareMail() wraps mailBody() in a message with
 * attachments. In both, an empty seed link stands for a seed without a web page and drops that
 * part of the text. The feed message is plain text and goes in as it is, while the mail body is
 * HTML and has its inserted values escaped.
 */
#include "screens/seed/ShareTexts.hpp"

#include "platform/native/HtmlText.hpp"
#include "screens/seed/ShownSeed.hpp"
#include "service/SeedLinks.hpp"
#include "state/AppSettings.hpp"

namespace wk {

namespace {

constexpr const char* kAppName = "Worldkeys \xE2\x80\x94 For Stonebound";

} // namespace

std::string platformLabel(std::string_view platform)
{
    // The keys are matched exactly, case included: "iOS" gives "Pocket Edition", but "ios" comes
    // back as "ios".
    if (platform == "PC")
        return "PC version";
    if (platform == "iOS")
        return "Pocket Edition";
    if (platform == "Xbox")
        return "Xbox version";
    return std::string(platform);
}

std::optional<std::string> seedWebLink(const ShownSeed& seed, const AppSettings& settings)
{
    if (!seed.row)
        return std::nullopt;
    // The link carries the origin as well as the id, because an id alone does not tell an upload
    // from a catalogue seed.
    auto kind = seed.origin == SeedOrigin::UserUpload ? SeedLink::Kind::Upload : SeedLink::Kind::Seed;
    return webLink(settings.serviceBaseUrl, SeedLink{kind, seed.platform, seed.id});
}

std::string feedMessage(std::string_view seed, std::string_view platform, std::string_view seedLink)
{
    std::string message = "I just found the seed '" + std::string(seed) + "' in the iPhone app " + kAppName +
        ". Extremely awesome seed for the " + platformLabel(platform) + "! Check it out!!";
    return seedLink.empty() ? message : message + " " + std::string(seedLink);
}

SocialClient::Fields feedPost(std::string_view seed, std::string_view platform, const AppSettings& settings,
                              std::string_view seedLink)
{
    // The post's own link is the store page. The seed's page is reached only through the link at
    // the end of the message.
    return {{"message", feedMessage(seed, platform, seedLink)},
            {"name", "The greatest collection of Stonebound seeds!"},
            {"caption",
             std::string("Browse a huge collection of Stonebound seeds in the new iPhone app ") + kAppName + "!"},
            {"link", settings.storePageUrl},
            {"picture", settings.sharePictureUrl}};
}

std::string mailBody(std::string_view seed, std::string_view platform, std::string_view storePageUrl,
                     std::string_view seedLink)
{
    // The tags written here must stay unescaped, so each value is escaped on its own: a seed `a<b`
    // goes in as `a&lt;b`.
    std::string body = "Hey,<br>I just found the seed '" + escapeHtml(seed) + "' in the iPhone app <b>" + kAppName +
        "</b>. Extremely awesome seed for the " + escapeHtml(platformLabel(platform)) +
        "! Check it out!!<br><br>App link: " + escapeHtml(storePageUrl);
    return seedLink.empty() ? body : body + "<br>Seed link: " + escapeHtml(seedLink);
}

MailMessage shareMail(const ShownSeed& seed, bool stat, const AppSettings& settings,
                      const std::filesystem::path& documents)
{
    MailMessage mail;
    mail.recipients = {""};
    mail.subject = "Stonebound Seed";
    std::string seedText = seed.row ? seed.row->seed : seed.knownTitle;
    mail.htmlBody = mailBody(seedText, seed.platform, settings.storePageUrl, seedWebLink(seed, settings).value_or(""));
    // Must come before screenshotSource(), which reads the row without checking that there is one.
    if (stat || !seed.row)
        return mail;
    ScreenshotSource source = seed.screenshotSource();
    // Screenshots are numbered from 1. pictures() limits the count, so a row claiming 25 leads to
    // 10 names at most.
    for (int n = 1; n <= seed.pictures(); ++n) {
        // A name that could reach outside the documents folder is never attached.
        if (auto name = screenshotFileName(source, n))
            mail.attachments.push_back(documents / *name);
    }
    return mail;
}

} // namespace wk
