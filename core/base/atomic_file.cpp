#include "base/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace atomic_file {
namespace {

namespace fs = std::filesystem;

// Links are followed at most this many times, as the kernel does.
constexpr int kMaxLinks = 40;
// Names tried for the temporary file before giving up.
constexpr int kMaxTempTries = 100;

std::string os_text(int err) { return std::strerror(err); }

class Fd {
public:
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }
    // Closes now, since close can report a failed write; 0 or the error number.
    int close() noexcept {
        const int fd = std::exchange(fd_, -1);
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int fd_;
};

long system_write(int fd, const void* data, std::size_t n) { return ::write(fd, data, n); }

// The file a chain of links ends at (the path itself when it is no link or does not exist).
std::expected<fs::path, int> follow_links(fs::path p) {
    for (int i = 0; i <= kMaxLinks; ++i) {
        struct stat st{};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::error_code ec;
        const fs::path link = fs::read_symlink(p, ec);
        if (ec) return std::unexpected(ec.value());
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    return std::unexpected(ELOOP);
}

std::string temp_suffix() {
    static thread_local std::mt19937_64 rng{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    return fmt::format("{:016x}", rng());
}

}  // namespace

std::expected<void, std::string> write(const fs::path& target, std::span<const std::uint8_t> bytes, WriteCall call) {
    if (!call) call = system_write;
    const auto real = follow_links(target);
    if (!real) return std::unexpected(os_text(real.error()));
    if (!real->has_filename()) return std::unexpected(os_text(EISDIR));
    const fs::path dir = real->parent_path().empty() ? fs::path(".") : real->parent_path();

    struct stat old{};
    const bool exists = ::stat(real->c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return std::unexpected(os_text(EISDIR));

    fs::path temp;
    int fd = -1;
    for (int i = 0; i < kMaxTempTries && fd < 0; ++i) {
        temp = dir / fmt::format(".{}.{}.tmp", real->filename().string(), temp_suffix());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return std::unexpected(os_text(errno));
    }
    if (fd < 0) return std::unexpected(os_text(EEXIST));
    Fd file(fd);
    const auto fail = [&](int err) -> std::expected<void, std::string> {
        file.close();
        ::unlink(temp.c_str());
        return std::unexpected(os_text(err));
    };

    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) return fail(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long n = call(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) return fail(EIO);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return fail(errno);
    if (const int err = file.close()) return fail(err);
    if (::rename(temp.c_str(), real->c_str()) != 0) return fail(errno);

    // The rename is durable only once the folder is on the disk too; some file systems cannot
    // flush a folder, which is no failure of the write.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        Fd folder(dfd);
        if (::fsync(dfd) != 0 && errno != EINVAL && errno != EROFS) return std::unexpected(os_text(errno));
    }
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> read(const fs::path& path, std::uint64_t max_bytes) {
    // Not blocking: opening a pipe nobody writes to would wait for ever.
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return std::unexpected(os_text(errno));
    struct stat st{};
    if (::fstat(file.get(), &st) != 0) return std::unexpected(os_text(errno));
    if (S_ISDIR(st.st_mode)) return std::unexpected(os_text(EISDIR));
    // A pipe or a device has no size to bound and may never end.
    if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("not a regular file"));
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_bytes) return std::unexpected(os_text(EFBIG));
    std::vector<std::uint8_t> out;
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    for (;;) {
        // The file may grow while it is read: read on until its end, within the bound.
        if (done == out.size()) {
            if (out.size() >= max_bytes) {
                std::uint8_t probe = 0;
                const long n = ::read(file.get(), &probe, 1);
                if (n == 0) break;
                if (n < 0 && errno == EINTR) continue;
                return std::unexpected(os_text(n < 0 ? errno : EFBIG));
            }
            out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(max_bytes, out.size() + 65536)));
        }
        const long n = ::read(file.get(), out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(os_text(errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return out;
}

}  // namespace atomic_file
