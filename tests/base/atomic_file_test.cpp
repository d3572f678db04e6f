// Replacing a file whole or not at all: new and existing files, permission bits, links, and
// failures part-way (an injected write error, a full file system, a read-only folder) that must
// leave the previous file byte for byte and no temporary file behind.
#include "base/atomic_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes contents(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

unsigned mode_of(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// A write call that takes `budget` bytes and then fails as a full disk does.
std::size_t g_budget = 0;
long failing_write(int fd, const void* data, std::size_t n) {
    if (g_budget == 0) {
        errno = ENOSPC;
        return -1;
    }
    const std::size_t take = std::min(n, g_budget);
    g_budget -= take;
    return ::write(fd, data, take);
}

TEST(AtomicFile, WritesNewAndReplacesExistingFiles) {
    const test_files::TempDir dir;
    const fs::path target = dir.path() / "project.pgr";
    ASSERT_TRUE(atomic_file::write(target, bytes_of("first")));
    EXPECT_EQ(contents(target), bytes_of("first"));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode_of(target), 0666u & ~mask);

    // An existing file keeps its permission bits.
    fs::permissions(target, fs::perms(0640));
    ASSERT_TRUE(atomic_file::write(target, bytes_of("second, longer")));
    EXPECT_EQ(contents(target), bytes_of("second, longer"));
    EXPECT_EQ(mode_of(target), 0640u);

    // Nothing at all is a file too.
    ASSERT_TRUE(atomic_file::write(target, {}));
    EXPECT_TRUE(contents(target).empty());
    EXPECT_EQ(listing(dir.path()), std::set<std::string>{"project.pgr"});

    // A relative name is written in the working folder.
    const fs::path here = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_TRUE(atomic_file::write("relative.txt", bytes_of("r")));
    fs::current_path(here);
    EXPECT_EQ(contents(dir.path() / "relative.txt"), bytes_of("r"));
}

TEST(AtomicFile, FailurePartWayKeepsThePreviousFile) {
    const test_files::TempDir dir;
    const fs::path target = dir.path() / "doc.pgr";
    const Bytes old = bytes_of("the previous project");
    ASSERT_TRUE(atomic_file::write(target, old));

    for (std::size_t budget : {std::size_t{0}, std::size_t{1}, std::size_t{100000}}) {
        g_budget = budget;
        const auto r = atomic_file::write(target, Bytes(300000, 0xAB), failing_write);
        ASSERT_FALSE(r) << budget;
        EXPECT_EQ(r.error(), std::strerror(ENOSPC));
        EXPECT_EQ(contents(target), old) << budget;
        EXPECT_EQ(listing(dir.path()), std::set<std::string>{"doc.pgr"}) << budget;
    }
}

TEST(AtomicFile, LinksAreWrittenThrough) {
    const test_files::TempDir dir;
    fs::create_directories(dir.path() / "real");
    const fs::path file = dir.path() / "real" / "doc.pgr";
    ASSERT_TRUE(atomic_file::write(file, bytes_of("old")));
    fs::permissions(file, fs::perms(0600));
    // A relative link to a relative link.
    fs::create_symlink("real/doc.pgr", dir.path() / "link1");
    fs::create_symlink("link1", dir.path() / "link2");

    ASSERT_TRUE(atomic_file::write(dir.path() / "link2", bytes_of("new")));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link1"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link2"));
    EXPECT_EQ(fs::read_symlink(dir.path() / "link2"), "link1");
    EXPECT_EQ(contents(file), bytes_of("new"));
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(listing(dir.path() / "real"), std::set<std::string>{"doc.pgr"});

    // A link to a file not there yet makes that file.
    fs::create_symlink("real/later.pgr", dir.path() / "dangling");
    ASSERT_TRUE(atomic_file::write(dir.path() / "dangling", bytes_of("made")));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling"));
    EXPECT_EQ(contents(dir.path() / "real" / "later.pgr"), bytes_of("made"));

    // A loop of links is refused.
    fs::create_symlink("loop_b", dir.path() / "loop_a");
    fs::create_symlink("loop_a", dir.path() / "loop_b");
    const auto r = atomic_file::write(dir.path() / "loop_a", bytes_of("x"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::strerror(ELOOP));
}

TEST(AtomicFile, TargetsThatCannotBeWritten) {
    const test_files::TempDir dir;
    fs::create_directories(dir.path() / "folder");
    auto r = atomic_file::write(dir.path() / "folder", bytes_of("x"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::strerror(EISDIR));
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));

    r = atomic_file::write(dir.path() / "missing" / "doc.pgr", bytes_of("x"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::strerror(ENOENT));
    EXPECT_EQ(listing(dir.path()), std::set<std::string>{"folder"});
}

// Runs `check` in a child with its own mount namespace and a fresh tmpfs at `dir`, mounted
// with `options`; the result is the child's exit code, or -1 when this
// machine does not let the test mount file systems.
template <class Check>
int with_tmpfs(const fs::path& dir, const char* options, Check check) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) != 0)
            ::_exit(77);
        ::_exit(check());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 100;
    return WEXITSTATUS(status) == 77 ? -1 : WEXITSTATUS(status);
}

TEST(AtomicFile, FullFileSystemKeepsThePreviousFile) {
    const test_files::TempDir dir;
    const fs::path mnt = dir.path() / "small";
    fs::create_directories(mnt);
    const int code = with_tmpfs(mnt, "size=256k", [&] {
        const fs::path target = mnt / "doc.pgr";
        const Bytes old(100000, 1);
        if (!atomic_file::write(target, old)) return 1;
        // The new file and the old one do not fit together.
        const auto r = atomic_file::write(target, Bytes(200000, 2));
        if (r || r.error() != std::strerror(ENOSPC)) return 2;
        if (contents(target) != old) return 3;
        if (listing(mnt) != std::set<std::string>{"doc.pgr"}) return 4;
        return 0;
    });
    if (code < 0) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    EXPECT_EQ(code, 0) << "1: first write, 2: no ENOSPC, 3: old file changed, 4: temporary file left";
}

TEST(AtomicFile, ReadOnlyFolderKeepsThePreviousFile) {
    const test_files::TempDir dir;
    const fs::path ro = dir.path() / "ro";
    fs::create_directories(ro);
    const Bytes old = bytes_of("kept");
    const auto check = [&] {
        const fs::path target = ro / "doc.pgr";
        const auto r = atomic_file::write(target, bytes_of("lost?"));
        if (r) return 1;
        if (r.error() != std::strerror(EROFS) && r.error() != std::strerror(EACCES)) return 2;
        if (contents(target) != old) return 3;
        if (listing(ro) != std::set<std::string>{"doc.pgr"}) return 4;
        return 0;
    };
    if (::geteuid() != 0) {
        // Without the right to write the folder.
        ASSERT_TRUE(atomic_file::write(ro / "doc.pgr", old));
        fs::permissions(ro, fs::perms(0555));
        EXPECT_EQ(check(), 0);
        fs::permissions(ro, fs::perms(0755));
        return;
    }
    // The superuser may write any folder; a read-only file system stops it too.
    const int code = with_tmpfs(ro, "size=64k", [&] {
        if (!atomic_file::write(ro / "doc.pgr", old)) return 5;
        if (::mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 77;
        return check();
    });
    if (code < 0) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    EXPECT_EQ(code, 0) << "1: write succeeded, 2: wrong message, 3: old file changed, 4: temporary file left";
}

TEST(AtomicFile, ReadsWholeFilesWithinTheBound) {
    const test_files::TempDir dir;
    const Bytes data(70000, 7);
    const fs::path p = dir.write("a.bin", data);
    auto r = atomic_file::read(p, data.size());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, data);

    r = atomic_file::read(p, data.size() - 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::strerror(EFBIG));

    r = atomic_file::read(dir.path() / "none", 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::strerror(ENOENT));

    r = atomic_file::read(dir.path(), 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::strerror(EISDIR));

    // A pipe nobody writes to is refused at once rather than waited on, a device too.
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    r = atomic_file::read(fifo, 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "not a regular file");
    r = atomic_file::read("/dev/zero", 1 << 20);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "not a regular file");
}

}  // namespace
