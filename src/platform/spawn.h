// Starting external programs: always from an argument vector found on PATH, never through a
// shell. A child starts with the default action for every signal the editor ignores.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Starts the program with the arguments (not counting its name) and does not wait for it; a
// thread of its own collects it when it ends, so no zombie is left. The operating system's text
// when it could not be started (a missing program gives that of ENOENT).
std::expected<void, std::string> start_detached(const std::string& program, const std::vector<std::string>& args);

struct Finished {
    int exit_code = -1;  // -1 when it did not end normally
    std::string out;     // its standard output
};

struct RunOptions {
    std::span<const std::uint8_t> in;  // its standard input; empty: /dev/null
    bool quiet = false;                // its standard error dropped rather than the editor's own
    // Its standard output goes to /dev/null: for a program that stays behind to serve a request
    // and would hold the pipe open.
    bool drop_out = false;
    std::optional<std::chrono::milliseconds> timeout;  // none: waits for its end
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max();  // of its standard output
};

// Runs the program to its end and collects its standard output. A program that outlives the
// timeout or writes more than `max_bytes` is killed and gives an error, as does one that cannot
// be started. A program that exits without reading all of its input is no failure of the editor.
std::expected<Finished, std::string> run_capture(const std::string& program, const std::vector<std::string>& args,
                                                 const RunOptions& options = {});

}  // namespace platform
