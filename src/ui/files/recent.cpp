/*
 * Keeps the recent files and the autocorrect bits as small text files in the user's configuration
 * folder. Reads and writes share two helpers that turn a missing folder, an unreadable file or a
 * failed write into no result, so callers get an empty list or the default bits instead of an
 * error.
 */
#include "ui/files/recent.h"

#include "base/atomic_file.h"
#include "base/utf8.h"
#include "text/text_detail.h"
#include "ui/shell/shell.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace ui {

namespace {

// Both files hold a few lines; anything larger is not ours.
constexpr std::uint64_t kMaxFileBytes = 1 << 20;

std::optional<std::string> read_text(const std::optional<std::filesystem::path>& p) {
    if (!p) return std::nullopt;
    auto bytes = atomic_file::read(*p, kMaxFileBytes);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

void write_text(const std::optional<std::filesystem::path>& p, std::string_view text) {
    if (!p) return;
    std::error_code ec;
    // The error code keeps a failure here from throwing; the write below then fails and is ignored
    // too.
    std::filesystem::create_directories(p->parent_path(), ec);
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    (void)atomic_file::write(*p, {data, text.size()});
}

}  // namespace

std::optional<std::filesystem::path> config_dir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // An empty or relative value is passed over: "conf" falls through to `.config` under HOME.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "pagera";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".config" / "pagera";
    return std::nullopt;
}

namespace recent {

std::optional<std::filesystem::path> file() {
    auto dir = config_dir();
    if (!dir) return std::nullopt;
    return *dir / "recent.txt";
}

std::vector<std::filesystem::path> load() {
    std::vector<std::filesystem::path> out;
    const auto text = read_text(file());
    if (!text || !utf8::is_valid(*text)) return out;
    std::string_view rest = *text;
    while (!rest.empty() && out.size() < kMaxRecent) {
        const std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        // A last line without a break ends the loop: "a\nb" gives "a", then "b" with `rest` empty.
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string trimmed = text::detail::trim_unicode(line);
        // Blank lines are dropped and do not count towards `kMaxRecent`.
        if (!trimmed.empty()) out.emplace_back(std::move(trimmed));
    }
    return out;
}

void save(const std::vector<std::filesystem::path>& list) {
    std::string text;
    for (const auto& p : list) {
        // Loading rejects the whole file for one invalid sequence, so a single unrepaired name
        // would lose every entry.
        text += utf8::repair(p.native());
        text += '\n';
    }
    write_text(file(), text);
}

}  // namespace recent

std::optional<std::filesystem::path> autocorrect_path() {
    auto dir = config_dir();
    if (!dir) return std::nullopt;
    return *dir / "autocorrect.txt";
}

std::uint8_t load_autocorrect_bits() {
    const auto text = read_text(autocorrect_path());
    if (!text || !utf8::is_valid(*text)) return kAutocorrectAll;
    return parse_autocorrect_bits(*text);
}

void save_autocorrect_bits(std::uint8_t bits) { write_text(autocorrect_path(), std::to_string(bits)); }

void flip_autocorrect(Shell& shell, std::uint8_t bit) {
    // Exclusive or, so a second call restores the first state: 5 with bit 4 gives 1, then 5 again.
    shell.autocorrect ^= bit;
    save_autocorrect_bits(shell.autocorrect);
}

}  // namespace ui
