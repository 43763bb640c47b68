/*
 * Keeps a small state machine in one text file holding a stage word, "false" and a counter, or
 * just "true" once the user chose to rate. Each call either adds one to the counter or, when the
 * counter equals the number in the stage word, shows the prompt. The answer then writes the next
 * state: "true", or the following stage with its counter at 1.
 */
#include "screens/rateapp.hpp"

#include "data/LocalFiles.hpp"
#include "platform/core/TextFile.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/OpenAddress.hpp"
#include "platform/native/System.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace wk {

namespace {

constexpr std::string_view kRated = "true";
constexpr const char* kPromptMessage =
    "If you find this app helpful, please help us out by rating it on the App Store. It would help us a lot!";

bool isDigits(std::string_view text)
{
    // The empty check matters because all_of is true for an empty range, which would accept a text
    // without a counter.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "true", or a stage word, " false " and a decimal counter.
bool isKnownForm(std::string_view text)
{
    if (text == kRated)
        return true;
    for (std::string_view stage : {"f10", "60", "9999999"}) {
        std::string prefix = std::string(stage) + " false ";
        if (text.substr(0, prefix.size()) == prefix && isDigits(text.substr(prefix.size())))
            return true;
    }
    return false;
}

std::string withoutSpaces(std::string_view text)
{
    std::string kept(text);
    kept.erase(std::remove(kept.begin(), kept.end(), ' '), kept.end());
    return kept;
}

std::optional<std::string> stageOf(std::string_view text)
{
    // The stage is cut by fixed length and then stripped: "60 false 7" gives "60 " and so "60".
    if (text.find("f10 ") != std::string_view::npos || text.find("60 ") != std::string_view::npos)
        return withoutSpaces(text.substr(0, 3));
    if (text.find("9999999 ") != std::string_view::npos)
        return withoutSpaces(text.substr(0, 8));
    return std::nullopt;
}

// The counter is read from the last two characters only, so in the third stage 100 becomes 1 again.
int lastTwoDigits(std::string_view text)
{
    // A shorter text is taken whole, since size() - 2 would wrap around. A one-digit counter
    // brings its leading space along, " 7", which the loop skips.
    std::string_view tail = text.substr(text.size() >= 2 ? text.size() - 2 : 0);
    int value = 0;
    for (char c : tail) {
        if (c != ' ')
            value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<AlertId> checkHasRated(Owner& owner, const std::filesystem::path& documents, Alerts& alerts,
                                     System& system, const std::string& storeReviewUrl)
{
    const std::filesystem::path file = documents / kHasRatedFile;
    auto text = readTextFile(file);
    if (!text || !isKnownForm(*text) || *text == kRated)
        return std::nullopt;
    auto stage = stageOf(*text);
    if (!stage)
        return std::nullopt;
    std::string threshold = *stage;
    threshold.erase(std::remove(threshold.begin(), threshold.end(), 'f'), threshold.end());
    // With "f10 false 9" the texts differ and "f10 false 10" is written; the next call finds them
    // equal and prompts. In the last stage the counter wraps long before 9999999, so counting
    // never leads to another prompt.
    if (*text != *stage + " false " + threshold) {
        replaceTextFile(file, *stage + " false " + std::to_string(lastTwoDigits(*text) + 1));
        return std::nullopt;
    }
    // The answer comes later, so the path, stage and address are captured by value, while owner,
    // alerts and system are references that must outlive the alert.
    return alerts.show(owner, "", kPromptMessage, {"Rate this app", "Nope"},
                       [file, stage = *stage, &owner, &alerts, &system, storeReviewUrl](AlertResult result) {
                           // Closing without a button leaves the file at its threshold, so the
                           // next call prompts again.
                           if (!result.button)
                               return;
                           if (*result.button == 0) {
                               openAddress(system, alerts, owner, storeReviewUrl);
                               replaceTextFile(file, kRated);
                           } else {
                               replaceTextFile(file, stage == "f10" ? "60 false 1" : "9999999 false 1");
                           }
                       });
}

} // namespace wk
