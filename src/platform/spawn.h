// Starting external programs: always from an argument vector found on PATH, never through a
// shell.
#pragma once

#include <expected>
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

// Runs the program to its end with standard input from /dev/null and collects its standard
// output; its standard error is the program's own, or dropped when `quiet`.
std::expected<Finished, std::string> run_capture(const std::string& program, const std::vector<std::string>& args,
                                                 bool quiet = false);

}  // namespace platform
