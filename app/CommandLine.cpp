#include "app/CommandLine.hpp"

#include <CLI/CLI.hpp>

namespace wk {

ParsedCommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine flags;
    CLI::App cli{"Worldkeys: browse world seeds of Stonebound", "worldkeys"};
    cli.option_defaults()->always_capture_default();
    cli.add_option("--service", flags.service, "The seed service base address, ending in /");
    cli.add_option("--probe", flags.probe, "The connectivity probe address (default: the service + ping)");
    cli.add_option("--documents", flags.documents, "The app's documents folder");
    cli.add_flag("--headless", flags.headless, "No window: draw to an offscreen surface");
    cli.add_option("--script", flags.script, "Run an automation script against the app and exit with its result")
        ->check(CLI::ExistingFile);
    cli.add_option("--tour", flags.tour, "Walk the screens and save a PNG of each into DIR");
    cli.add_option("--widgets", flags.widgets, "Save a sheet of every widget and native control into DIR");
    cli.add_option("--model", flags.model, "The device model (iPhone, iPod touch, iPad, Kindle Fire, ...)");
    cli.add_flag("--device", flags.device, "Run as on a device rather than in a simulator");
    cli.add_option("--scale", flags.scale, "Pixels per point of the window")->check(CLI::IsMember({1, 2}));
    cli.add_option("--photos", flags.photos, "The folder the photo library shows");
    cli.add_flag("--no-mail", flags.noMail, "Behave as a device without a mail account");
    cli.add_option("--graph", flags.graph, "The social network's graph address (default: the service + graph/)");
    cli.add_option("--resources", flags.resources, "The folder of the app's pictures");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return {std::nullopt, cli.exit(error)};
    }
    return {flags, 0};
}

} // namespace wk
