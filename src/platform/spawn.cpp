#include "platform/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

namespace {

class Argv {
public:
    Argv(const std::string& program, const std::vector<std::string>& args) {
        ptrs_.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) ptrs_.push_back(const_cast<char*>(a.c_str()));
        ptrs_.push_back(nullptr);
    }
    char* const* get() { return ptrs_.data(); }

private:
    std::vector<char*> ptrs_;
};

class FileActions {
public:
    FileActions() { ok_ = posix_spawn_file_actions_init(&fa_) == 0; }
    ~FileActions() {
        if (ok_) posix_spawn_file_actions_destroy(&fa_);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &fa_; }

private:
    posix_spawn_file_actions_t fa_{};
    bool ok_ = false;
};

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

std::string error_text(int err) { return std::strerror(err); }

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

std::expected<void, std::string> start_detached(const std::string& program, const std::vector<std::string>& args) {
    FileActions fa;
    if (!fa.ok()) return std::unexpected(error_text(ENOMEM));
    // The child must not read the editor's terminal.
    posix_spawn_file_actions_addopen(fa.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    Argv argv(program, args);
    pid_t pid = 0;
    if (int err = posix_spawnp(&pid, program.c_str(), fa.get(), nullptr, argv.get(), environ); err != 0)
        return std::unexpected(error_text(err));
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

std::expected<Finished, std::string> run_capture(const std::string& program, const std::vector<std::string>& args,
                                                 bool quiet) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(error_text(errno));
    Fd read_end(fds[0]), write_end(fds[1]);
    FileActions fa;
    if (!fa.ok()) return std::unexpected(error_text(ENOMEM));
    posix_spawn_file_actions_addopen(fa.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(fa.get(), write_end.get(), STDOUT_FILENO);
    if (quiet) posix_spawn_file_actions_addopen(fa.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Argv argv(program, args);
    pid_t pid = 0;
    if (int err = posix_spawnp(&pid, program.c_str(), fa.get(), nullptr, argv.get(), environ); err != 0)
        return std::unexpected(error_text(err));
    write_end.reset();
    Finished done;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(read_end.get(), buf, sizeof buf);
        if (n > 0) done.out.append(buf, std::size_t(n));
        else if (n == 0 || errno != EINTR) break;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(error_text(errno));
    }
    done.exit_code = exit_code_of(status);
    return done;
}

}  // namespace platform
