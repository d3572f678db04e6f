// External programs started with an argument vector, never through a shell.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct CommandOutput {
    int status = -1;     // the exit status; -1 when the program did not end normally
    std::string stdout_text;
};

// Runs the program (looked up on PATH) with standard input from /dev/null, waits for it and
// collects its standard output, of which at most `cap` bytes are kept; its standard error is
// dropped. None when it could not be started.
std::optional<CommandOutput> run_capture(const std::vector<std::string>& argv, std::size_t cap = 1 << 20);

// Starts the program with the program's own standard streams and does not wait for it (it is
// reaped in the background); the error that kept it from starting.
std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv);

}  // namespace ui
