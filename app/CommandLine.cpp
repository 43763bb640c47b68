/*
 * Turns argv into a CommandLine, or into an exit code when the program should end at once. CLI11
 * fills the flags and runs the validators as it parses, so a malformed address or seed link ends
 * as a parse error with a message. An unknown model is the exception: it gets a warning on stderr
 * and the run goes on.
 */
#include "app/CommandLine.hpp"

#include "service/SeedLinks.hpp"

#include "app/DisplayConfiguration.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <iostream>

namespace wk {
namespace {

// The length test comes first, since std::equal would otherwise read past a shorter text. The
// casts matter because std::tolower is undefined for negative char values.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// A CLI11 validator answers with an empty string to accept and with the error message to refuse.
const CLI::Validator kServiceAddress(
    [](std::string& text) {
        return isServiceAddress(text)
            ? std::string()
            : "\"" + text + "\" is not an http:// or https:// address, e.g. http://127.0.0.1:8080/";
    },
    "URL");

// The parsed link is used only as a test; the flag keeps the text as typed.
const CLI::Validator kSeedLink(
    [](std::string& text) {
        return parseSeedLink(text)
            ? std::string()
            : "\"" + text + "\" is not a seed's link, e.g. worldkeys://seed/PC/12 or http://127.0.0.1:8737/s/PC/12";
    },
    "URL");

// An unknown model still runs, as the phone every other model text stands for; the user may have mistyped.
void warnAboutUnknownModel(const std::string& model)
{
    // The match is exact and case-sensitive, so "ipad" gets the warning and runs with a phone's
    // screen.
    if (std::ranges::find(kKnownModels, model) != kKnownModels.end())
        return;
    std::cerr << "worldkeys: unknown --model \"" << model << "\"; it runs as a phone with its screen stretched."
              << " Known models:";
    for (std::size_t i = 0; i < kKnownModels.size(); ++i)
        std::cerr << (i == 0 ? " " : ", ") << '"' << kKnownModels[i] << '"';
    std::cerr << '\n';
}

} // namespace

bool isServiceAddress(std::string_view text)
{
    std::string_view rest;
    if (startsWithIgnoringCase(text, "http://"))
        rest = text.substr(7);
    else if (startsWithIgnoringCase(text, "https://"))
        rest = text.substr(8);
    else
        return false;
    // Accepts bytes 0x21 to 0x7e, which rules out spaces, control characters and anything beyond
    // ASCII. The unsigned parameter keeps high bytes from comparing as negative.
    bool printable = std::ranges::all_of(text, [](unsigned char c) { return c > 0x20 && c < 0x7f; });
    auto host = rest.substr(0, rest.find_first_of("/?#"));
    return printable && !host.empty() && host.front() != ':' && host.find('@') == std::string_view::npos;
}

ParsedCommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine flags;
    CLI::App cli{"Worldkeys: browse world seeds of Stonebound", "worldkeys"};
    // Set before the options are added, because each one copies these defaults when it is created;
    // --help then shows the starting values.
    cli.option_defaults()->always_capture_default();
    cli.add_option("--service", flags.service, "The seed service base address, ending in /")->check(kServiceAddress);
    cli.add_option("--probe", flags.probe, "The connectivity probe address (default: the service + ping)")
        ->check(kServiceAddress);
    cli.add_option("--documents", flags.documents, "The app's documents folder");
    cli.add_flag("--headless", flags.headless, "No window: draw to an offscreen surface");
    // A script that can't be read is the driver's to report, with its own exit code.
    CLI::Option* script =
        cli.add_option("--script", flags.script, "Run an automation script against the app and exit with its result");
    // The script, tour and widgets options are kept as pointers so that --time-launch can exclude
    // them, which means they have to be added before it.
    CLI::Option* tour = cli.add_option("--tour", flags.tour, "Walk the screens and save a PNG of each into DIR");
    CLI::Option* widgets =
        cli.add_option("--widgets", flags.widgets, "Save a sheet of every widget and native control into DIR");
    cli.add_option("--model", flags.model, "The device model (iPhone, iPod touch, iPad, Kindle Fire, ...)");
    cli.add_flag("--device", flags.device, "Run as on a device rather than in a simulator");
    cli.add_option("--scale", flags.scale, "Pixels per point of the window")->check(CLI::IsMember({1, 2}));
    cli.add_option("--photos", flags.photos, "The folder the photo library shows");
    cli.add_flag("--no-mail", flags.noMail, "Behave as a device without a mail account");
    cli.add_option("--graph", flags.graph, "The social network's graph address (default: the service + graph/)")
        ->check(kServiceAddress);
    cli.add_option("--files", flags.files,
                   "Where db.sqlite and the screenshots are fetched from (default: the service)")
        ->check(kServiceAddress);
    cli.add_option("--resources", flags.resources, "The folder of the app's pictures");
    // On the wall clock, as a user's launch runs: a script or the tour would run on their own clock.
    cli.add_flag("--time-launch", flags.timeLaunch,
                 "Print the wall clock (first screen shown: SECONDS.NANOSECONDS) once the first screen is on show, "
                 "then end")
        ->excludes(script)
        ->excludes(tour)
        ->excludes(widgets);
    cli.add_option("--open", flags.open,
                   "Open this seed's page once start-up is done (worldkeys://seed/PC/ID, "
                   "worldkeys://upload/PC/ID or the service's /s/ or /u/ page)")
        ->check(kSeedLink);
    try {
        // CLI11 reports --help by throwing too, so it takes the same path as a wrong flag. exit()
        // prints the help or the error and returns the code, 0 for help.
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return {std::nullopt, cli.exit(error)};
    }
    // Reached only after a successful parse, so --help and wrong flags print no model warning.
    warnAboutUnknownModel(flags.model);
    return {flags, 0};
}

} // namespace wk
