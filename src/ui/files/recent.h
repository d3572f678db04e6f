// The two per-user files in the folder "pagera" of the configuration directory: "recent.txt",
// the recently used projects newest first, and "autocorrect.txt", the autocorrect option bits.
// Every failure with them is silent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace ui {

// $XDG_CONFIG_HOME when it is absolute, else $HOME/.config, then "pagera"; none without either.
std::optional<std::filesystem::path> config_dir();

namespace recent {

std::optional<std::filesystem::path> file();
// At most ten paths: lines without a carriage return before the line feed, trimmed, blank ones
// skipped. Empty when the file is missing, unreadable or not UTF-8.
std::vector<std::filesystem::path> load();
// One line per path (invalid UTF-8 replaced), the file replaced whole.
void save(const std::vector<std::filesystem::path>& list);

}  // namespace recent

std::optional<std::filesystem::path> autocorrect_path();
// All four options when there is no file or it does not hold a number from 0 to 255.
std::uint8_t load_autocorrect_bits();
void save_autocorrect_bits(std::uint8_t bits);

struct Shell;
// A click on one of the four AutoCorrect switches: the bit flips and the file is written.
void flip_autocorrect(Shell& shell, std::uint8_t bit);

}  // namespace ui
