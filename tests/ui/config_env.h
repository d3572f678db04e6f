// Points the per-user configuration folder at a temporary folder for the length of a test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "temp_dir.h"

namespace test_files {

class ConfigHome {
public:
    // The old value is copied before setenv runs, because the pointer from getenv may no longer
    // hold afterwards.
    ConfigHome() {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    }
    // A variable that was unset is removed again rather than left empty. The body runs before dir_
    // is destroyed, so the variable no longer names the folder by then.
    ~ConfigHome() {
        if (old_) setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    std::filesystem::path folder() const { return dir_.path() / "pagera"; }
    void write(const std::string& name, const std::string& text) const {
        dir_.write(std::filesystem::path("pagera") / name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

private:
    TempDir dir_;
    std::optional<std::string> old_;
};

}  // namespace test_files
