#pragma once
#include <CLI/CLI.hpp>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

// The one way the game, the lobby server and the map tool read their command lines: `--opt value`
// and `--opt=value` alike, one layout for --help, one shape for errors ("PROGRAM: what is wrong",
// then where the help is), exit status 2 for a bad option.
namespace cmdline {

constexpr int kExitBadOption = 2;

// Sets the program's help and version flags and the help layout every program shares.
void setUp(CLI::App& app, const std::string& versionLine);

// Parses `args` (without the program's name). Nothing: go on. Otherwise the exit status: 0 with
// the help or the version in `out` (`*version` says which), 2 with the error lines in `err`.
std::optional<int> parse(CLI::App& app, const std::vector<std::string>& args, std::string& out,
                         std::string& err, bool* version = nullptr);
// The same from main()'s arguments, writing to stdout / stderr.
std::optional<int> parse(CLI::App& app, int argc, char** argv);

// "PROGRAM: MESSAGE" and the pointer to --help.
std::string errorText(const std::string& program, const std::string& message);

// A whole number from `lo` to `hi`; anything else is refused with "needs WHAT, not 'VALUE'".
template <typename Int>
CLI::Option* addNumber(CLI::App& app, const std::string& name, Int& to, long long lo, long long hi,
                       const std::string& typeName, const std::string& what, const std::string& help) {
    return app
        .add_option_function<std::string>(
            name,
            [&to, lo, hi, what, name](const std::string& v) {
                long long n = 0;
                const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
                if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < lo || n > hi)
                    throw CLI::ValidationError(name, "needs " + what + ", not '" + v + "'");
                to = static_cast<Int>(n);
            },
            help)
        ->type_name(typeName);
}

}  // namespace cmdline
