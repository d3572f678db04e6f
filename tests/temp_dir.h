// A temporary folder for test files, removed with everything in it at the end of the test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace test_files {

// Owns the folder from construction to destruction. Copying is deleted because a copy's destructor
// would remove a folder the other object still uses.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("pagera-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The overload taking an error code reports a failed removal instead of throwing; an
        // exception leaving a destructor would end the whole test run.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::filesystem::path& rel, const std::vector<std::uint8_t>& data) const {
        const std::filesystem::path p = path_ / rel;
        // An output stream creates a file but not its folders, so a path such as a/b.bin needs
        // them made first.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return p;
    }

private:
    std::filesystem::path path_;
};

}  // namespace test_files
