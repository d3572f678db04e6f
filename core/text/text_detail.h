// Helpers shared by the font library's source files; not part of its interface.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/font_data.h"
#include "text/text.h"

namespace text {
struct ShapedRun;
}

namespace text {

// What name resolution and fallback keep per library; every map under its own lock, held only
// for one lookup or one insert.
struct FontLibrary::Names {
    // The faces' own names, read from their files once, on the first lookup that needs them.
    struct FaceNames {
        std::string family;     // name id 1
        std::string typo;       // name id 16, empty without one
        std::string style;      // name id 2
        std::string typo_style; // name id 17
        std::string full;       // name id 4
        std::string postscript; // name id 6
    };
    // The keys a requested name is compared with, made once: a face matches exactly by any of
    // `exact`, and as a family by either of `family`. Empty keys match nothing.
    struct FaceKeys {
        std::array<std::string, 4> exact;   // PostScript name, full name, family+style, typo family+style
        std::array<std::string, 2> family;  // family, typo family
        bool regular = false;               // its (typo) style is a regular one
        bool named = false;                 // it has a family or typo family at all
    };
    std::once_flag read_once;
    std::vector<FaceKeys> keys;  // parallel to `faces`
    std::vector<FaceNames> faces;
    // "path#index" (as scanned and as resolved on disk) → catalogue face.
    std::unordered_map<std::string, std::size_t> by_path;

    std::mutex find_mu;
    std::unordered_map<std::string, std::optional<std::size_t>> found;

    // Names resolved to a face they are not: (name asked for, the face standing for it).
    std::mutex alias_mu;
    std::vector<std::pair<std::string, std::size_t>> aliases;
    std::unordered_map<std::string, std::size_t> alias_of;  // lower-cased name → position

    std::mutex fallback_mu;
    std::map<std::pair<std::size_t, std::string>, std::shared_ptr<const std::vector<std::size_t>>> orders;
    std::unordered_map<std::string, std::optional<std::size_t>> fallbacks;  // "face|lang|c"
    std::unordered_map<std::size_t, std::shared_ptr<const CharSet>> char_sets;  // null: none

    // Names, languages and characters come from documents, any number of them in a session:
    // past these bounds a memo is forgotten at once and its answers worked out again. Aliases
    // are not bounded: documents hold their positions, and one forgotten would lose the name
    // its document asked for at the next save.
    static constexpr std::size_t kMaxFound = 1024;
    static constexpr std::size_t kMaxOrders = 64;
    static constexpr std::size_t kMaxFallbacks = std::size_t(1) << 15;

    // Each takes its store's lock and gives what the store now holds for the key.
    std::optional<std::size_t> remember_found(const std::string& name, std::optional<std::size_t> face);
    std::shared_ptr<const std::vector<std::size_t>> remember_order(std::size_t face, const std::string& language,
                                                                   std::vector<std::size_t> order);
    std::optional<std::size_t> remember_fallback(const std::string& key, std::optional<std::size_t> face);
    // The position of the alias `key` (a lower-cased name and its face) in `aliases`, added
    // when new.
    std::size_t remember_alias(std::string key, std::string_view name, std::size_t face);
};

}  // namespace text

namespace text::detail {

// The font-name key of `find`: ASCII letters and digits, lower-cased.
std::string name_key(std::string_view s);
// Trims Unicode white space at both ends of valid UTF-8.
std::string trim_unicode(std::string_view s);
// Alphabetic or numeric in the Unicode sense.
bool is_alphanumeric(char32_t c);
// Reads n bytes at offset of an open file; false when they are not all there.
bool read_at(std::ifstream& f, std::uint64_t offset, std::uint8_t* buf, std::size_t n);
// Whether a face with letters that draw nothing is fit to use.
bool usable_uncached(const FontData& font);

// The faces kept open for the process, and this thread's glyph tables, of fonts still alive.
std::size_t cached_faces();
std::size_t glyph_tables();

// Shaping that asks the font reader for every character's glyph and advance,
// with no glyph table: what the tables must reproduce exactly.
void layout_direct(const FontData& font, std::string_view text, float size, ShapedRun& run);
// When set, `layout_into` on this thread shapes as `layout_direct` does, so
// that whole layouts can be compared both ways.
inline thread_local bool DIRECT_SHAPING = false;

}  // namespace text::detail
