// The font library: scanning the font folders, naming faces, name resolution and
// the font-data cache. Reading faces through the font reader is in text_face.cpp.
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include <fmt/format.h>

#include "text/hmtx_fix.h"
#include "text/sfnt.h"
#include "text/text.h"
#include "text/text_detail.h"
#include "base/utf8.h"

#include <limits>

namespace fs = std::filesystem;

namespace text {

// ---- font handles --------------------------------------------------------------

FontData FontData::from_bytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                              std::uint32_t index) {
    // Ids start at 1 and grow by one per call, so two handles made from the same bytes still get
    // different ids. Relaxed ordering is enough because only the uniqueness of the number matters,
    // not the order of other memory writes.
    static std::atomic<std::uint64_t> next_id{1};
    return FontData{std::move(bytes), next_id.fetch_add(1, std::memory_order_relaxed), index};
}

// ---- small text helpers ---------------------------------------------------------

namespace {

// Full Unicode lower-casing in the root locale.
std::string lower_full(std::string_view s) {
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
    // The root locale keeps the result independent of the user's language: "I" becomes "i" even
    // under Turkish settings, so sort keys and the searches for "bold" or "italic" come out the
    // same everywhere.
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}


// Returns a name that is valid UTF-8 and not empty, because a path on disk may hold arbitrary
// bytes; in that case the literal "font" is used.
std::string fallback_stem(const fs::path& path) {
    const std::string stem = path.stem().string();
    if (!stem.empty() && utf8::is_valid(stem)) return stem;
    return "font";
}

}  // namespace

namespace detail {

// Keeps only ASCII letters and digits, lower-cased, so that spelling variants compare equal:
// "Times New Roman,Bold" and "TimesNewRoman-Bold" both become "timesnewromanbold". A name with no
// ASCII letters or digits gives an empty key, which by_prefix skips.
std::string name_key(std::string_view s) {
    std::string k;
    for (char c : s)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) k += c;
        else if (c >= 'A' && c <= 'Z') k += utf8::ascii_lower(c);
    return k;
}

std::string trim_unicode(std::string_view s) {
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
    // Both positions count UTF-16 units, while the test is made on whole code points, hence the
    // steps of U16_LENGTH, which is 1 or 2.
    std::int32_t start = 0, end = u.length();
    while (start < end) {
        const UChar32 c = u.char32At(start);
        if (!u_isUWhiteSpace(c)) break;
        start += U16_LENGTH(c);
    }
    while (end > start) {
        // When the last unit is the second half of a surrogate pair, char32At still returns the
        // whole code point, so reading at end - 1 works for both lengths. The test end > start
        // stops the loop on text that is nothing but white space.
        const UChar32 c = u.char32At(end - 1);
        if (!u_isUWhiteSpace(c)) break;
        end -= U16_LENGTH(c);
    }
    std::string out;
    // The temporary substring aliases the buffer of u, so it is converted at once, while u is
    // still alive and unchanged.
    u.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

// Accepts letters by the Alphabetic property and adds the three number categories, so characters
// such as "²" and "½" count as well as the plain digits.
bool is_alphanumeric(char32_t c) {
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
    const auto t = u_charType(static_cast<UChar32>(c));
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

}  // namespace detail

using detail::name_key;
using detail::trim_unicode;

// ---- name tables -----------------------------------------------------------------

std::optional<std::string> parse_name_table(std::span<const std::uint8_t> t) {
    // The header takes six bytes. This test is what allows the two reads below to be dereferenced
    // without checking them.
    if (t.size() < 6) return std::nullopt;
    const std::uint16_t count = *sfnt::u16_at(t, 2);
    const std::uint16_t string_offset = *sfnt::u16_at(t, 4);
    if (count == 0) return std::nullopt;

    // The table is walked once, keeping the best name so far: the first non-blank family name (id
    // 1) holds until the first non-blank full name (id 4) replaces it. With "Foo" as family and
    // "Foo Bold" as full name the result is "Foo Bold", whichever record comes first.
    std::optional<std::string> kept;
    bool kept_is_full = false;
    for (std::size_t i = 0; i < count; ++i) {
        // Records are 12 bytes each and follow the 6-byte header, so record 2 covers bytes 30 to
        // 41. One fits check per record covers the four field reads below.
        const std::size_t r = 6 + 12 * i;
        if (!sfnt::fits(t.size(), r, 12)) return std::nullopt;
        const std::uint16_t platform = *sfnt::u16_at(t, r);
        const std::uint16_t name_id = *sfnt::u16_at(t, r + 6);
        const std::uint16_t length = *sfnt::u16_at(t, r + 8);
        const std::uint16_t offset = *sfnt::u16_at(t, r + 10);
        // Other ids are skipped before their string is located, so a bad string range in an
        // unrelated record does not reject the table. A bad range in a family or full name does.
        if (name_id != 1 && name_id != 4) continue;
        // The sum is made in 64 bits, and slice then checks it against the table, so neither
        // offset can point outside t.
        auto str = sfnt::slice(t, std::uint64_t{string_offset} + offset, length);
        if (!str) return std::nullopt;

        std::string decoded;
        if (platform == 0 || platform == 3) {
            // These platforms store big-endian UTF-16. Integer division drops an odd last byte: a
            // length of 5 gives 2 units.
            const std::size_t units = length / 2;
            for (std::size_t u = 0; u < units; ++u) {
                const char16_t hi = static_cast<char16_t>(((*str)[2 * u] << 8) | (*str)[2 * u + 1]);
                if (hi >= 0xD800 && hi <= 0xDBFF) {
                    // A high surrogate as the last unit has no partner. Unpaired surrogates make
                    // the whole table fail rather than yield a damaged name.
                    if (u + 1 >= units) return std::nullopt;
                    const char16_t lo =
                        static_cast<char16_t>(((*str)[2 * u + 2] << 8) | (*str)[2 * u + 3]);
                    if (lo < 0xDC00 || lo > 0xDFFF) return std::nullopt;
                    // Joins the pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    utf8::append(decoded, 0x10000 + ((char32_t{hi} - 0xD800) << 10) + (lo - 0xDC00));
                    // The low half has been consumed, so it is stepped over here in addition to
                    // the loop's own increment.
                    ++u;
                } else if (hi >= 0xDC00 && hi <= 0xDFFF) {
                    return std::nullopt;
                } else {
                    utf8::append(decoded, hi);
                }
            }
        } else {
            // For the remaining platforms each byte is taken as the code point of the same value,
            // so 0xE9 becomes U+00E9, whatever encoding the record declares.
            for (std::uint8_t b : *str) utf8::append(decoded, b);
        }
        std::string trimmed = trim_unicode(decoded);
        if (trimmed.empty()) continue;
        // Once a full name is held nothing replaces it, and a later family name never replaces an
        // earlier one.
        if (!kept || (!kept_is_full && name_id == 4)) {
            kept = std::move(trimmed);
            kept_is_full = name_id == 4;
        }
    }
    return kept;
}

// ---- collections ---------------------------------------------------------------------

std::vector<std::pair<std::uint32_t, std::string>> ttc_face_names(const fs::path& path,
                                                                  std::uint32_t count) {
    const std::string stem = fallback_stem(path);
    std::vector<std::pair<std::uint32_t, std::string>> out;
    // A count of zero still yields one entry, so a caller always gets at least face 0. A count of
    // 3 for "Foo.ttc" gives "Foo", "Foo #1" and "Foo #2".
    const std::uint32_t n = std::max<std::uint32_t>(count, 1);
    out.reserve(n);
    for (std::uint32_t k = 0; k < n; ++k) out.emplace_back(k, k == 0 ? stem : fmt::format("{} #{}", stem, k));
    return out;
}

bool detail::read_at(std::ifstream& f, std::uint64_t offset, std::uint8_t* buf, std::size_t n) {
    // An earlier short read leaves the end and fail bits set, and seekg would then fail, so they
    // are cleared first. A read that gets fewer than n bytes counts as a failure.
    f.clear();
    f.seekg(static_cast<std::streamoff>(offset));
    if (!f) return false;
    f.read(reinterpret_cast<char*>(buf), static_cast<std::streamsize>(n));
    return f.gcount() == static_cast<std::streamsize>(n);
}

namespace {

using detail::read_at;

std::optional<std::string> member_name(std::ifstream& f, std::uint64_t file_size, std::uint32_t dir_offset) {
    std::uint8_t head[12];
    if (!read_at(f, dir_offset, head, sizeof head)) return std::nullopt;
    const std::uint16_t num_tables = *sfnt::u16_at(head, 4);
    // All the records must be there, but they are read one by one: a hostile
    // count must not size a buffer.
    if (!sfnt::fits(file_size, std::uint64_t{dir_offset} + 12, sfnt::kTableRecordSize * std::uint64_t{num_tables}))
        return std::nullopt;
    std::uint8_t rec[sfnt::kTableRecordSize];
    // A read of zero bytes only moves the stream to the first record. The loop then reads the
    // records one after another without seeking again.
    if (!read_at(f, std::uint64_t{dir_offset} + 12, rec, 0)) return std::nullopt;
    for (std::size_t i = 0; i < num_tables; ++i) {
        f.read(reinterpret_cast<char*>(rec), sizeof rec);
        if (f.gcount() != static_cast<std::streamsize>(sizeof rec)) return std::nullopt;
        if (*sfnt::tag_at(rec, 0) != sfnt::tag("name")) continue;
        const std::uint32_t offset = *sfnt::u32_at(rec, 8);
        // The length comes from the file and sizes the buffer, so it is capped. If the cap cuts a
        // table short, a family or full name lying past the cut makes parse_name_table return
        // none.
        const std::uint32_t length = std::min(*sfnt::u32_at(rec, 12), kMaxNameTableBytes);
        std::vector<std::uint8_t> table(length);
        if (!read_at(f, offset, table.data(), table.size())) return std::nullopt;
        // The first "name" record decides: when its table gives no name, no later record is tried.
        return parse_name_table(table);
    }
    return std::nullopt;
}

// The (index, name) pairs of a collection file, read with seeks only.
std::vector<std::pair<std::uint32_t, std::string>> read_collection(const fs::path& path) {
    // A file that cannot be opened contributes no faces at all, while one that opens but is not a
    // readable collection is listed as a single face under its file stem.
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    std::uint8_t head[12];
    if (!read_at(f, 0, head, sizeof head) || *sfnt::tag_at(head, 0) != sfnt::kCollectionTag)
        return ttc_face_names(path, 1);
    const std::uint32_t declared = *sfnt::u32_at(head, 8);
    // The declared count is capped before it sizes the offset buffer; members past the cap are not
    // listed.
    const std::uint32_t n = std::min(declared, kMaxCollectionMembers);
    std::vector<std::uint8_t> offsets(std::size_t{n} * 4);
    if (!read_at(f, 12, offsets.data(), offsets.size())) return ttc_face_names(path, 1);
    if (declared == 0) return ttc_face_names(path, 0);
    std::error_code ec;
    const std::uint64_t size = fs::file_size(path, ec);
    if (ec) return ttc_face_names(path, n);
    std::vector<std::pair<std::uint32_t, std::string>> out;
    // A member without a readable name is left out, but the others keep their own index in the
    // file, which may leave gaps such as 0 and 2. That index is later used to pick the face, so it
    // must not be renumbered.
    for (std::uint32_t i = 0; i < n; ++i)
        if (auto name = member_name(f, size, *sfnt::u32_at(offsets, 4 * std::size_t{i})))
            out.emplace_back(i, std::move(*name));
    // When no member could be named, the numbered stem names stand in for all n of them.
    if (out.empty()) return ttc_face_names(path, n);
    return out;
}

}  // namespace

// ---- scanning ------------------------------------------------------------------------

void scan_font_dir(const fs::path& dir, int depth, std::vector<FontFace>& out) {
    // Callers start at depth 0, so folders nested up to kMaxScanDepth levels below the root are
    // listed. Errors are swallowed throughout: an unreadable folder or entry is passed over and
    // the scan goes on.
    if (depth > kMaxScanDepth) return;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path& p = it->path();
        std::error_code sec;
        // The status is that of the entry itself, not of a link's target, so a linked folder does
        // not take the recursive branch below. This also prevents endless loops through links that
        // point back up.
        const auto st = fs::symlink_status(p, sec);
        if (sec) continue;
        if (st.type() == fs::file_type::directory) {
            scan_font_dir(p, depth + 1, out);
            continue;
        }
        if (st.type() == fs::file_type::symlink) {
            std::error_code tec;
            if (fs::is_directory(p, tec)) continue;  // links to folders are not followed
        }
        std::string ext = p.extension().string();
        // The extension comes with its dot, so ".TTF" becomes "TTF" here and "ttf" after
        // lower-casing.
        if (!ext.empty()) ext.erase(0, 1);
        if (!utf8::is_valid(ext)) continue;
        ext = lower_full(ext);
        if (ext == "ttf" || ext == "otf") {
            const std::string stem = p.stem().string();
            if (stem.empty() || !utf8::is_valid(stem)) continue;
            // Single-face files are listed by name without being opened; their bytes are read only
            // when font_data is asked for them.
            out.push_back({stem, p, 0});
        } else if (ext == "ttc") {
            // Only regular files are opened: reading a FIFO would block the scan.
            std::error_code rec;
            if (!fs::is_regular_file(p, rec)) continue;
            for (auto& [index, name] : read_collection(p)) out.push_back({std::move(name), p, index});
        }
    }
}

// The order of this list matters: when two folders hold a face of the same name, scan_dirs keeps
// the one found first. The folder from the environment variable comes last, so it adds faces but
// does not override earlier ones.
std::vector<fs::path> font_directories() {
    std::vector<fs::path> dirs = {"/System/Library/Fonts",       "/System/Library/Fonts/Supplemental",
                                  "/Library/Fonts",              "/usr/share/fonts",
                                  "/usr/local/share/fonts",      "/run/host/usr/share/fonts",
                                  "C:\\Windows\\Fonts"};
    if (const char* home = std::getenv("HOME")) {
        const fs::path h = home;
        dirs.push_back(h / "Library/Fonts");
        dirs.push_back(h / ".fonts");
        dirs.push_back(h / ".local/share/fonts");
    }
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) {
        // For a program at /opt/app/bin/x this adds /opt/app/bin/fonts and
        // /opt/app/share/pagera/fonts. Where the link cannot be read, the whole block is skipped.
        const fs::path dir = exe.parent_path();
        dirs.push_back(dir / "fonts");
        if (dir.has_parent_path() && dir.parent_path() != dir)
            dirs.push_back(dir.parent_path() / "share/pagera/fonts");
    }
    if (const char* extra = std::getenv("PAGERA_FONTS_DIR")) dirs.emplace_back(extra);
    return dirs;
}

std::vector<FontFace> FontLibrary::scan_dirs(std::span<const fs::path> dirs) {
    std::vector<FontFace> faces;
    for (const auto& d : dirs) scan_font_dir(d, 0, faces);
    // Names with a leading dot are dropped before the cap below is applied, so they do not use up
    // places in the list.
    std::erase_if(faces, [](const FontFace& f) { return f.name.starts_with('.'); });

    std::vector<std::pair<std::string, FontFace>> keyed;
    keyed.reserve(faces.size());
    // The key is computed before the face is moved: std::move is only a cast, and the move itself
    // happens when the pair is built inside emplace_back.
    for (auto& f : faces) keyed.emplace_back(lower_full(f.name), std::move(f));
    // Stability keeps faces with equal keys in folder order, which is what lets the earlier folder
    // win below.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<FontFace> out;
    out.reserve(std::min(keyed.size(), kMaxFaces));
    for (auto& [key, face] : keyed) {
        // Sorting has brought equal names together, so comparing with the last face kept is enough
        // to find a repeat.
        if (!out.empty() && utf8::ascii_iequal(out.back().name, face.name)) continue;
        if (out.size() == kMaxFaces) break;
        out.push_back(std::move(face));
    }
    return out;
}

// ---- the catalogue --------------------------------------------------------------------

struct FontLibrary::Caches {
    // Guards both data and files. The keys of data are real face indexes; aliases are turned into
    // faces before any lookup. The files map holds weak pointers, so it never keeps a collection's
    // bytes in memory by itself.
    std::mutex data_mu;
    std::unordered_map<std::size_t, FontData> data;
    // Bytes of collection files already in memory, so that the members of one
    // collection share one copy instead of reading the file once per member.
    std::map<fs::path, std::weak_ptr<const std::vector<std::uint8_t>>> files;
    // A separate lock for the usable map. It is not held while a font is loaded, so the two locks
    // are never nested.
    std::mutex usable_mu;
    std::unordered_map<std::size_t, bool> usable;
    // The default face is asked for by every font a PDF page selects: worked out once.
    std::once_flag default_once;
    std::size_t default_face = 0;
};

FontLibrary::FontLibrary() : caches_(std::make_unique<Caches>()), names_(std::make_unique<Names>()) {}
FontLibrary::FontLibrary(std::vector<FontFace> faces)
    : faces_(std::move(faces)), caches_(std::make_unique<Caches>()), names_(std::make_unique<Names>()) {
    // find_keys_ runs parallel to faces_, entry i describing face i, and by_prefix relies on that.
    // "Arial Bold" gives the key "arialbold" with bold set and italic clear.
    find_keys_.reserve(faces_.size());
    for (const auto& f : faces_) {
        const std::string low = lower_full(f.name);
        find_keys_.push_back({name_key(f.name), low.find("bold") != std::string::npos,
                              low.find("italic") != std::string::npos ||
                                  low.find("oblique") != std::string::npos});
    }
}
// The moves and the destructor are defined here because Caches is complete only in this source
// file. A moved-from library has lost its caches and names, so it must be assigned again before it
// is queried.
FontLibrary::FontLibrary(FontLibrary&&) noexcept = default;
FontLibrary& FontLibrary::operator=(FontLibrary&&) noexcept = default;
FontLibrary::~FontLibrary() = default;

FontLibrary FontLibrary::scan() {
    const auto dirs = font_directories();
    return FontLibrary(scan_dirs(dirs));
}

std::string FontLibrary::name(std::size_t index) const {
    // Indexes below faces_.size() are faces and those from there on are aliases: with 500 faces,
    // index 502 is alias 2. The alias list can grow from another thread, so it is read under its
    // lock and the name is returned as a copy.
    if (index < faces_.size()) return faces_[index].name;
    std::lock_guard lock(names_->alias_mu);
    const std::size_t k = index - faces_.size();
    return k < names_->aliases.size() ? names_->aliases[k].first : std::string();
}

std::size_t FontLibrary::face_of(std::size_t index) const {
    if (index < faces_.size()) return index;
    std::lock_guard lock(names_->alias_mu);
    const std::size_t k = index - faces_.size();
    // An index that stands for nothing is returned unchanged. Callers detect this by the result
    // still being at or above faces_.size().
    return k < names_->aliases.size() ? names_->aliases[k].second : index;
}

std::size_t FontLibrary::default_index() const {
    // find_default runs inside call_once, so nothing it calls may ask for default_index again:
    // re-entering the same flag would deadlock.
    std::call_once(caches_->default_once, [&] { caches_->default_face = find_default(); });
    return caches_->default_face;
}

std::size_t FontLibrary::find_default() const {
    // With no faces the answer is still 0, which is not a valid face; font_data returns none for
    // it.
    if (faces_.empty()) return 0;
    static constexpr std::string_view kPreferred[] = {
        "Helvetica",     "Arial",  "Helvetica Neue", "Times New Roman", "Times",
        "San Francisco", "SF Pro", "Liberation Sans", "Noto Sans",      "DejaVu Sans"};
    // Single-face files are named by their file stems, which write a family as
    // "LiberationSans-Regular" or "DejaVuSans"; without this second form no
    // preferred family would ever match on a typical Linux system.
    auto stem_form = [](std::string_view name) {
        std::string s;
        for (char c : name)
            if (c != ' ') s += utf8::ascii_lower(c);
        // Removes the eight characters of "-regular", so "LiberationSans-Regular" and "Liberation
        // Sans" both end up as "liberationsans".
        if (s.ends_with("-regular")) s.resize(s.size() - 8);
        return s;
    };
    for (auto want : kPreferred) {
        std::optional<std::size_t> exact, stem;
        const std::string want_stem = stem_form(want);
        for (std::size_t i = 0; i < faces_.size() && !exact; ++i) {
            if (utf8::ascii_iequal(faces_[i].name, want)) exact = i;
            else if (!stem && stem_form(faces_[i].name) == want_stem) stem = i;
        }
        // An exact name beats a stem match, even one found earlier in the list. If the chosen face
        // cannot be used, the search moves on to the next preferred family.
        if (auto pick = exact ? exact : stem; pick && usable(*pick)) return *pick;
    }
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        const std::string low = lower_full(faces_[i].name);
        if (low.find("bold") != std::string::npos || low.find("italic") != std::string::npos ||
            low.find("oblique") != std::string::npos || low.find("light") != std::string::npos)
            continue;
        // Tested after the name filter because usable may have to read the whole font file.
        if (usable(i)) return i;
    }
    return 0;
}

std::optional<std::size_t> FontLibrary::find(std::string_view requested) const {
    // PDF subset fonts carry a tag before a plus sign: "ABCDEF+Arial" is looked up as "Arial".
    // Everything up to the last plus is dropped.
    if (auto plus = requested.rfind('+'); plus != std::string_view::npos) requested.remove_prefix(plus + 1);
    const std::string asked(requested);
    {
        // The lock covers only the lookup, not the slow search, so two threads may work out the
        // same name at the same time.
        std::lock_guard lock(names_->find_mu);
        if (auto it = names_->found.find(asked); it != names_->found.end()) return it->second;
    }
    return names_->remember_found(asked, find_uncached(asked));
}

std::optional<std::size_t> FontLibrary::by_prefix(std::string_view requested) const {
    const std::string key = name_key(requested);
    if (key.size() < 3) return std::nullopt;
    const bool want_bold = key.find("bold") != std::string::npos;
    const bool want_italic =
        key.find("italic") != std::string::npos || key.find("oblique") != std::string::npos;

    // Picks the face whose key shares the longest prefix with the request. For "Arial-BoldMT",
    // "arialbold" (9 characters) beats "arial" (5).
    std::optional<std::size_t> best;
    std::size_t best_len = 0;
    int best_score = -1;
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        const FindKey& fk = find_keys_[i];
        if (fk.key.empty()) continue;
        const std::size_t n = std::min(fk.key.size(), key.size());
        std::size_t common = 0;
        while (common < n && fk.key[common] == key[common]) ++common;
        // Fewer than four shared characters are too weak a sign of kinship to propose a face.
        if (common < 4) continue;
        const int score = (fk.bold == want_bold ? 1 : 0) + (fk.italic == want_italic ? 1 : 0);
        // Style only breaks ties. For "timesnewromanpsboldmt" both "timesnewroman" and
        // "timesnewromanbold" share 13 characters, and the bold one wins with a score of 2 against
        // 1. On a full tie the lower index stays.
        if (common > best_len || (common == best_len && score > best_score)) {
            best = i;
            best_len = common;
            best_score = score;
        }
    }
    return best;
}

namespace {
constexpr std::size_t kMaxLoggedSubstitutions = 256;
// One list per thread, so no lock is needed, but take_font_substitutions returns only what the
// calling thread itself has resolved.
thread_local std::vector<std::pair<std::string, std::string>> FONT_SUBSTITUTIONS;
}

std::size_t FontLibrary::resolve_logged(std::string_view requested, std::size_t fallback) const {
    // A face with exactly this name, ignoring ASCII case, is returned directly: it is neither
    // logged as a substitution nor given an alias.
    for (std::size_t i = 0; i < faces_.size(); ++i)
        if (utf8::ascii_iequal(faces_[i].name, requested)) return i;
    const std::size_t result = find(requested).value_or(fallback);
    const bool seen = std::any_of(FONT_SUBSTITUTIONS.begin(), FONT_SUBSTITUTIONS.end(),
                                  [&](const auto& p) { return utf8::ascii_iequal(p.first, requested); });
    // A thread nobody takes the list from (a worker's) keeps only the first ones.
    if (!seen && FONT_SUBSTITUTIONS.size() < kMaxLoggedSubstitutions)
        FONT_SUBSTITUTIONS.emplace_back(std::string(requested), name(face_of(result)));
    const std::size_t face = face_of(result);
    // Without a name to preserve, or without a real face behind the result, no alias is made and
    // the plain index goes back.
    if (requested.empty() || face >= faces_.size()) return result;
    // The name stays what the document asked for, for the exports and the next save.
    // One index per name and face: the same name resolved with another fallback stands for
    // that one.
    std::string key(requested);
    for (char& c : key) c = utf8::ascii_lower(c);
    // The zero character separates name from number; without it "Foo1" with face 2 and "Foo" with
    // face 12 would share the key "foo12".
    key += '\0' + std::to_string(face);
    // Adding faces_.size() moves the alias position into the range that name and face_of undo by
    // subtraction, so faces_ must not change size once aliases exist.
    return faces_.size() + names_->remember_alias(std::move(key), requested, face);
}

std::vector<std::pair<std::string, std::string>> take_font_substitutions() {
    // The exchange leaves an empty list behind, so names already reported can be logged again
    // afterwards.
    return std::exchange(FONT_SUBSTITUTIONS, {});
}

namespace {

constexpr std::uintmax_t kMaxFontFileBytes = std::uintmax_t{1} << 30;

std::optional<std::vector<std::uint8_t>> read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    f.seekg(0, std::ios::end);
    const auto end = f.tellg();
    // The size is checked before the buffer is allocated. A negative position means the stream
    // could not tell its end; the limit is 1 GiB.
    if (end < 0 || static_cast<std::uintmax_t>(end) > kMaxFontFileBytes) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end));
    f.seekg(0);
    f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after it was measured gives a short read and is refused, not returned
    // with a tail of zeros.
    if (f.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<FontData> run_face(const FontLibrary& fonts, std::span<const FontData> embedded,
                                 std::optional<std::uint32_t> embedded_index, std::uint64_t font) {
    if (embedded_index) {
        // An embedded index past the list fails outright, whereas an entry that exists but holds
        // no font falls through to the library face.
        if (*embedded_index >= embedded.size()) return std::nullopt;
        if (embedded[*embedded_index].holds_font()) return embedded[*embedded_index];
    }
    // Where size_t is 32 bits wide, the cast below would cut a larger number down to the index of
    // some other face.
    if (font > std::numeric_limits<std::size_t>::max()) return std::nullopt;
    return fonts.font_data(static_cast<std::size_t>(font));
}

std::optional<FontData> FontLibrary::font_data(std::size_t index) const {
    // An alias is replaced by its face first, so all names for one face share one cached handle
    // and one id.
    if (index >= faces_.size()) {
        const std::size_t face = face_of(index);
        if (face >= faces_.size()) return std::nullopt;
        index = face;
    }
    {
        std::lock_guard lock(caches_->data_mu);
        if (auto it = caches_->data.find(index); it != caches_->data.end()) return it->second;
    }
    if (index >= faces_.size()) return std::nullopt;
    const FontFace& face = faces_[index];
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    {
        std::lock_guard lock(caches_->data_mu);
        // The weak pointer gives null once the last holder of the bytes is gone, and the file is
        // then read again. The lock is released before reading, so slow disk access does not hold
        // up other threads.
        if (auto it = caches_->files.find(face.path); it != caches_->files.end()) bytes = it->second.lock();
    }
    if (!bytes) {
        auto read = read_file(face.path);
        if (!read) return std::nullopt;
        bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*read));
    }
    FontData fd;
    if (auto stripped = hmtx_fix::strip_bitmap_tables(*bytes, face.index)) {
        // The stripped data is handed on with index 0, no longer with the face's place in the
        // original file.
        fd = FontData::from_bytes(std::move(*stripped), 0);
    } else {
        fd = FontData::from_bytes(bytes, face.index);
    }
    std::lock_guard lock(caches_->data_mu);
    // Only collections are remembered by path, since only they have several faces that can share
    // the bytes.
    if (sfnt::tag_at(*bytes, 0) == sfnt::kCollectionTag) caches_->files.insert_or_assign(face.path, bytes);
    // Two threads may have read the face at once: the first one stored is the
    // face's handle, so that it has one id (and one set of caches behind it).
    return caches_->data.try_emplace(index, std::move(fd)).first->second;
}

bool FontLibrary::usable(std::size_t index) const {
    if (index >= faces_.size()) {
        const std::size_t face = face_of(index);
        if (face >= faces_.size()) return false;
        index = face;
    }
    {
        std::lock_guard lock(caches_->usable_mu);
        if (auto it = caches_->usable.find(index); it != caches_->usable.end()) return it->second;
    }
    // No lock is held here because font_data takes its own and may read from disk. Two threads may
    // both do the check.
    const auto fd = font_data(index);
    const bool ok = fd && detail::usable_uncached(*fd);
    std::lock_guard lock(caches_->usable_mu);
    // Failures are stored too, so a face whose file could not be read once stays unusable for the
    // life of this library.
    caches_->usable.insert_or_assign(index, ok);
    return ok;
}

}  // namespace text
