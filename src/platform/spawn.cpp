/*
 * Starts child processes with posix_spawnp and, in run_capture, feeds their input and gathers
 * their output on the calling thread with poll. Small owners at the top hold the argument vector,
 * the spawn settings and the descriptors, so an early return releases what was set up.
 * start_detached hands the pid to a thread that only waits. run_capture makes the pipes, spawns,
 * closes the child's ends, polls and collects, in that order; an error found while polling is kept
 * in a local until the child has been killed and collected.
 */
#include "platform/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// Borrows the strings rather than copying them, so program and args must outlive the object. The
// vector ends in the null pointer that marks its end for the spawn call; with no arguments it is
// {program, nullptr}.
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

// ok_ remembers whether init succeeded, since only an initialised object may be destroyed; copying
// is off because two owners would destroy it twice.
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

// The child's signals: the default action for a broken pipe (the editor may ignore it) and
// nothing blocked.
class ChildSignals {
public:
    ChildSignals() {
        ok_ = posix_spawnattr_init(&attr_) == 0;
        if (!ok_) return;
        sigset_t defaults, none;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr_, &defaults);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~ChildSignals() {
        if (ok_) posix_spawnattr_destroy(&attr_);
    }
    ChildSignals(const ChildSignals&) = delete;
    ChildSignals& operator=(const ChildSignals&) = delete;
    bool ok() const { return ok_; }
    posix_spawnattr_t* get() { return &attr_; }

private:
    posix_spawnattr_t attr_{};
    bool ok_ = false;
};

// Owns one descriptor, -1 meaning none. reset closes the held one first, so reset() doubles as an
// early close and a second call does nothing.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// While it lives, a write to a pipe the child closed fails with EPIPE instead of raising SIGPIPE
// in this thread; a SIGPIPE raised meanwhile is taken back before the mask is restored.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_only, &old_);
    }
    ~PipeSignalHeld() {
        sigset_t pending;
        sigpending(&pending);
        if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe_only;
            sigemptyset(&pipe_only);
            sigaddset(&pipe_only, SIGPIPE);
            const timespec zero{0, 0};
            while (sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t old_{};
    bool was_pending_ = false;
};

std::string error_text(int err) { return std::strerror(err); }

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Gives 0 once the child is collected, else the errno; a wait interrupted by a signal starts
// again.
int wait_for(pid_t pid, int& status) {
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return errno;
    return 0;
}

}  // namespace

std::expected<void, std::string> start_detached(const std::string& program, const std::vector<std::string>& args) {
    FileActions fa;
    ChildSignals attr;
    if (!fa.ok() || !attr.ok()) return std::unexpected(error_text(ENOMEM));
    // The child must not read the editor's terminal.
    posix_spawn_file_actions_addopen(fa.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    Argv argv(program, args);
    pid_t pid = 0;
    if (int err = posix_spawnp(&pid, program.c_str(), fa.get(), attr.get(), argv.get(), environ); err != 0)
        return std::unexpected(error_text(err));
    std::thread([pid] {
        int status = 0;
        wait_for(pid, status);
    }).detach();
    return {};
}

std::expected<Finished, std::string> run_capture(const std::string& program, const std::vector<std::string>& args,
                                                 const RunOptions& options) {
    int out_fds[2];
    // Close-on-exec keeps the pipe ends out of the started program, except for the copies dup2
    // places at the standard descriptors, which lose the flag. A child that inherited the writing
    // end of its own input would never see that input end.
    if (::pipe2(out_fds, O_CLOEXEC) != 0) return std::unexpected(error_text(errno));
    Fd out_r(out_fds[0]), out_w(out_fds[1]);
    Fd in_r, in_w;
    if (!options.in.empty()) {
        int in_fds[2];
        if (::pipe2(in_fds, O_CLOEXEC) != 0) return std::unexpected(error_text(errno));
        in_r.reset(in_fds[0]);
        in_w.reset(in_fds[1]);
        // Written only as far as the pipe takes, so a child that stops reading cannot stall us.
        ::fcntl(in_w.get(), F_SETFL, ::fcntl(in_w.get(), F_GETFL) | O_NONBLOCK);
    }
    FileActions fa;
    ChildSignals attr;
    if (!fa.ok() || !attr.ok()) return std::unexpected(error_text(ENOMEM));
    if (in_r.get() >= 0) posix_spawn_file_actions_adddup2(fa.get(), in_r.get(), STDIN_FILENO);
    else posix_spawn_file_actions_addopen(fa.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.drop_out) posix_spawn_file_actions_addopen(fa.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    else posix_spawn_file_actions_adddup2(fa.get(), out_w.get(), STDOUT_FILENO);
    if (options.quiet) posix_spawn_file_actions_addopen(fa.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Argv argv(program, args);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so errno is not consulted here.
    if (int err = posix_spawnp(&pid, program.c_str(), fa.get(), attr.get(), argv.get(), environ); err != 0)
        return std::unexpected(error_text(err));
    // The parent must drop the child's ends: while it held out_w itself, reading would never reach
    // the end of the output, and with in_r open a write to a child that is gone would not fail
    // with EPIPE.
    in_r.reset();
    out_w.reset();
    // With no output to read, the loop below lasts only while there is input to write.
    if (options.drop_out) out_r.reset();

    const PipeSignalHeld held;
    using Clock = std::chrono::steady_clock;
    const std::optional<Clock::time_point> deadline =
        options.timeout ? std::optional(Clock::now() + *options.timeout) : std::nullopt;
    Finished done;
    std::optional<std::string> failure;
    std::size_t written = 0;
    char buf[65536];
    while (!failure && (in_w.get() >= 0 || out_r.get() >= 0)) {
        int wait_ms = -1;
        if (deadline) {
            // Rounded up, so 0.3 ms left waits 1 ms instead of polling with 0 over and over until
            // the deadline. The cap of 1 << 30 ms keeps a very long timeout within int; poll then
            // returns early and the loop asks again.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) {
                failure = "did not finish in time";
                break;
            }
            wait_ms = int(std::min<long long>(left.count(), 1 << 30));
        }
        pollfd fds[2];
        nfds_t n = 0;
        if (in_w.get() >= 0) fds[n++] = {in_w.get(), POLLOUT, 0};
        if (out_r.get() >= 0) fds[n++] = {out_r.get(), POLLIN, 0};
        if (::poll(fds, n, wait_ms) < 0) {
            if (errno == EINTR) continue;
            failure = error_text(errno);
            break;
        }
        for (nfds_t k = 0; k < n; ++k) {
            // A closed or broken end sets revents too (POLLHUP, POLLERR), though not asked for,
            // and the write or read below then finds out which it was.
            if (!fds[k].revents) continue;
            if (fds[k].fd == in_w.get()) {
                const ssize_t w = ::write(in_w.get(), options.in.data() + written, options.in.size() - written);
                if (w > 0) written += std::size_t(w);
                else if (w < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                // Written whole, or the child closed its end: either way it has all it takes.
                if (w <= 0 || written == options.in.size()) in_w.reset();
            } else {
                const ssize_t r = ::read(out_r.get(), buf, sizeof buf);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) {
                    out_r.reset();
                    continue;
                }
                // Subtracting keeps the test from overflowing at the default limit, and out never
                // exceeds max_bytes, so the difference cannot wrap. With a limit of 100 and 60
                // bytes held, 40 more are taken and 41 fail.
                if (std::size_t(r) > options.max_bytes - done.out.size()) {
                    failure = "wrote more than " + std::to_string(options.max_bytes) + " bytes";
                    break;
                }
                done.out.append(buf, std::size_t(r));
            }
        }
    }
    int status = 0;
    bool reaped = false;
    // Its output closed, it may still be running: the deadline holds until it ends.
    while (!failure && deadline && !reaped) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) reaped = true;
        else if (r < 0 && errno != EINTR) return std::unexpected(error_text(errno));
        else if (Clock::now() >= *deadline) failure = "did not finish in time";
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // failure is set only while the child is uncollected, so the pid still belongs to it; the wait
    // below then collects it.
    if (failure) ::kill(pid, SIGKILL);
    if (!reaped)
        if (int err = wait_for(pid, status); err != 0) return std::unexpected(error_text(err));
    if (failure) return std::unexpected(*failure);
    done.exit_code = exit_code_of(status);
    return done;
}

}  // namespace platform
