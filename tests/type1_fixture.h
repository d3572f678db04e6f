// A Type 1 font program installed on this machine (PFA or PFB), for tests that read one; none
// when no such font is installed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace type1_fixture {

struct Program {
    std::filesystem::path path;
    std::vector<std::uint8_t> bytes;
};

// The Type 1 programs in the usual font directories, by path.
inline std::vector<Program> installed_type1s() {
    namespace fs = std::filesystem;
    std::vector<Program> out;
    for (const char* root : {"/usr/share/fonts", "/usr/share/groff"}) {
        std::vector<fs::path> found;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            const auto ext = it->path().extension();
            if ((ext == ".pfa" || ext == ".pfb") && it->is_regular_file(ec)) found.push_back(it->path());
        }
        std::ranges::sort(found);
        for (const fs::path& p : found) {
            std::ifstream f(p, std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            if (!bytes.empty()) out.push_back(Program{p, std::move(bytes)});
        }
    }
    return out;
}

// The first of them.
inline std::optional<Program> installed_type1() {
    auto all = installed_type1s();
    if (all.empty()) return std::nullopt;
    return std::move(all.front());
}

}  // namespace type1_fixture
