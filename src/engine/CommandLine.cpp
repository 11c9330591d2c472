/*
 * Sets up a CLI11 parser and turns the outcome of a parse into an optional exit status plus text;
 * setUp has to run before parse for the version flag and shared layout to apply.
 */
#include "engine/CommandLine.h"

#include <algorithm>
#include <cstdio>

namespace cmdline {

void setUp(CLI::App& app, const std::string& versionLine) {
    app.set_help_flag("-h,--help", "show this text and exit");
    app.set_version_flag("--version", versionLine, "show the version and exit");
    // An option given twice takes its last value, as launchers and wrappers expect.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    auto f = app.get_formatter();
    f->column_width(26);
    f->label("SUBCOMMAND", "COMMAND");
    f->label("Subcommands", "Commands");
    f->label("Positionals", "Arguments");
}

std::string errorText(const std::string& program, const std::string& message) {
    return program + ": " + message + "\nTry '" + program + " --help' for more information.\n";
}

std::optional<int> parse(CLI::App& app, const std::vector<std::string>& args, std::string& out,
                         std::string& err, bool* version) {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // CLI11 signals help and version by throwing types derived from ParseError, so their handlers
    // must come before the general one, or --help would end with status 2.
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out = app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        // The exception itself carries the version line given to setUp, while the help text is
        // built by the app.
        out = std::string(e.what()) + "\n";
        if (version) *version = true;
        return 0;
    } catch (const CLI::ParseError& e) {
        err = errorText(app.get_name(), e.what());
        return kExitBadOption;
    }
    return std::nullopt;
}

std::optional<int> parse(CLI::App& app, int argc, char** argv) {
    std::string out, err;
    // Skips the program's name; with argc 0 the minimum is 0, giving an empty range instead of one
    // that starts past its end.
    const auto rc = parse(app, std::vector<std::string>(argv + std::min(argc, 1), argv + argc), out, err);
    // Both strings are empty when parsing succeeds, so nothing is printed then.
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return rc;
}

}  // namespace cmdline
