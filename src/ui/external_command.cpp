/*
 * Starts programs directly from an argument vector, either collecting their output or leaving them
 * to run. Both paths build a C argument array and spawn through PATH. The capturing path reads a
 * pipe until it ends and then waits for the exit status, while the detached path gives the waiting
 * to a background thread.
 */
#include "ui/external_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace ui {

namespace {

struct FileActions {
    posix_spawn_file_actions_t fa;
    FileActions() { posix_spawn_file_actions_init(&fa); }
    ~FileActions() { posix_spawn_file_actions_destroy(&fa); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

// The pointers borrow the strings of `argv`, which must stay alive and unchanged until the spawn
// call returns. The closing null marks the end of the array.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

int wait_for(pid_t pid) {
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so EINTR retries.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<CommandOutput> run_capture(const std::vector<std::string>& argv, std::size_t cap) {
    if (argv.empty()) return std::nullopt;
    int out[2];
    // Close-on-exec, so that programs other threads start do not hold the pipe open.
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    FileActions fa;
    posix_spawn_file_actions_addopen(&fa.fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa.fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&fa.fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args = c_argv(argv);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &fa.fa, nullptr, args.data(), environ);
    // The parent's write end must close before reading starts; while it is open, read would never
    // report end of file.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return std::nullopt;
    }
    CommandOutput result;
    char buf[4096];
    while (true) {
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Past the cap the output is still drained, so the program is not left blocked.
        const std::size_t room = cap - std::min(cap, result.stdout_text.size());
        // With a cap of 10 and 8 bytes kept, room is 2, so a 5-byte read adds 2 and drops 3.
        result.stdout_text.append(buf, std::min(room, std::size_t(n)));
    }
    close(out[0]);
    // Waiting comes after draining, since a child blocked on a full pipe would never exit.
    result.status = wait_for(pid);
    return result;
}

std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return std::unexpected(std::string("no program"));
    std::vector<char*> args = c_argv(argv);
    pid_t pid = 0;
    // posix_spawnp returns its error number, so the message comes from rc and not errno.
    if (const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ); rc != 0)
        return std::unexpected(std::string(std::strerror(rc)));
    try {
        std::thread([pid] { wait_for(pid); }).detach();
    } catch (...) {
        // Without a thread to reap it the program still runs; it stays a zombie until exit.
    }
    return {};
}

}  // namespace ui
