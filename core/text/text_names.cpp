// Name resolution past the catalogue's own names: the faces' family, style, full and PostScript
// names read from their files, fontconfig's substitutions for names no face bears, and the
// order in which faces stand in for characters a face lacks.
#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "base/utf8.h"
#include "text/sfnt.h"
#include "text/text.h"
#include "text/text_detail.h"

namespace fs = std::filesystem;

namespace text {

using detail::name_key;

namespace {

// ---- the faces' own names --------------------------------------------------------------------

constexpr std::uint32_t kMaxNameBytes = 65536;

// Platforms 0 and 3 are read as big-endian UTF-16, the others as one character per byte. An empty
// result tells the caller to try another record.
std::string decode_name(std::uint16_t platform, sfnt::Bytes s) {
    std::string out;
    if (platform == 0 || platform == 3) {
        // The bound u + 1 leaves out an odd byte at the end.
        for (std::size_t u = 0; u + 1 < s.size(); u += 2) {
            char32_t c = char32_t(s[u] << 8 | s[u + 1]);
            if (c >= 0xD800 && c <= 0xDBFF && u + 3 < s.size()) {
                const char32_t lo = char32_t(s[u + 2] << 8 | s[u + 3]);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
                    // of 2 skips the low half.
                    c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                    u += 2;
                }
            }
            // A surrogate still here has no partner; the whole name is dropped rather than kept
            // with a hole.
            if (c >= 0xD800 && c <= 0xDFFF) return {};
            utf8::append(out, c);
        }
    } else {
        for (std::uint8_t b : s) utf8::append(out, b);
    }
    return detail::trim_unicode(out);
}

// Names ids 1, 2, 4, 6, 16 and 17 of a name table: the English Windows entry when there is one,
// else the first readable one.
FontLibrary::Names::FaceNames names_of_table(sfnt::Bytes t) {
    FontLibrary::Names::FaceNames out;
    const auto count = sfnt::u16_at(t, 2);
    const auto strings = sfnt::u16_at(t, 4);
    if (!count || !strings) return out;
    // Indexed by name id; a null slot marks an id that is not wanted.
    std::string* slots[18] = {};
    slots[1] = &out.family;
    slots[2] = &out.style;
    slots[4] = &out.full;
    slots[6] = &out.postscript;
    slots[16] = &out.typo;
    slots[17] = &out.typo_style;
    // Set once a slot holds the English Windows name, after which no later record can replace it.
    bool english[18] = {};
    for (std::size_t i = 0; i < *count; ++i) {
        const std::size_t r = 6 + 12 * i;
        // This check covers the whole 12-byte record, so the reads below can be dereferenced
        // without testing each one.
        if (!sfnt::fits(t.size(), r, 12)) break;
        const std::uint16_t platform = *sfnt::u16_at(t, r);
        const std::uint16_t language = *sfnt::u16_at(t, r + 4);
        const std::uint16_t id = *sfnt::u16_at(t, r + 6);
        if (id >= 18 || !slots[id] || english[id]) continue;
        const bool en = platform == 3 && language == 0x409;
        // A record in another language fills only an empty slot. A French family followed by a
        // German one stays French until an English Windows record replaces it.
        if (!slots[id]->empty() && !en) continue;
        const auto str = sfnt::slice(t, std::uint64_t{*strings} + *sfnt::u16_at(t, r + 10), *sfnt::u16_at(t, r + 8));
        if (!str) continue;
        std::string v = decode_name(platform, *str);
        // An unreadable string leaves the slot unclaimed, so a later record can still fill it.
        if (v.empty()) continue;
        *slots[id] = std::move(v);
        english[id] = en;
    }
    return out;
}

// Walks the table directory with small reads instead of loading the file. A failed read gives
// empty names, the same as a face without a name table.
FontLibrary::Names::FaceNames read_face_names(const FontFace& face) {
    std::ifstream f(face.path, std::ios::binary);
    if (!f) return {};
    std::uint8_t head[12];
    if (!detail::read_at(f, 0, head, sizeof head)) return {};
    std::uint64_t dir = 0;
    // A collection starts with a list of face offsets from byte 12: face 2 has its offset at byte
    // 20. The header is then read again at that offset, since the table count must be the face's
    // own.
    if (*sfnt::tag_at(head, 0) == sfnt::kCollectionTag) {
        std::uint8_t off[4];
        if (face.index >= *sfnt::u32_at(head, 8) || !detail::read_at(f, 12 + 4 * std::uint64_t{face.index}, off, 4))
            return {};
        dir = *sfnt::u32_at(off, 0);
        if (!detail::read_at(f, dir, head, sizeof head)) return {};
    }
    const std::uint16_t tables = *sfnt::u16_at(head, 4);
    for (std::uint16_t i = 0; i < tables; ++i) {
        std::uint8_t rec[sfnt::kTableRecordSize];
        if (!detail::read_at(f, dir + 12 + sfnt::kTableRecordSize * std::uint64_t{i}, rec, sizeof rec)) return {};
        if (*sfnt::tag_at(rec, 0) != sfnt::tag("name")) continue;
        // The length comes from the file, so the cap bounds the allocation; strings beyond it are
        // skipped by names_of_table.
        std::vector<std::uint8_t> table(std::min(*sfnt::u32_at(rec, 12), kMaxNameBytes));
        // The table offset counts from the start of the file, not from dir, in collections too.
        if (!detail::read_at(f, *sfnt::u32_at(rec, 8), table.data(), table.size())) return {};
        return names_of_table(table);
    }
    return {};
}

bool regular_style(std::string_view style) {
    const std::string k = name_key(style);
    // An empty style counts as regular, so a face that gives no style can still stand for its
    // family.
    return k.empty() || k == "regular" || k == "book" || k == "normal" || k == "roman" || k == "medium";
}

// The index is part of the key because one collection file holds several faces at the same path.
std::string path_key(const std::string& path, std::uint32_t index) { return fmt::format("{}#{}", path, index); }

// ---- names as documents write them ----------------------------------------------------------------

struct Wanted {
    std::string family;
    bool bold = false;
    bool italic = false;
};

// "Times-Roman", "Arial-BoldMT", "TimesNewRomanPS-BoldItalicMT", "Arial,Bold", "Courier New":
// the family in words and the style the rest of the name asks for.
Wanted wanted_of(std::string_view name) {
    Wanted w;
    std::string_view family = name, style;
    if (const auto cut = name.find_first_of(",-"); cut != std::string_view::npos) {
        family = name.substr(0, cut);
        style = name.substr(cut + 1);
    }
    // The longest suffix comes first: "TimesNewRomanPSMT" must lose all of "PSMT", while trying
    // "MT" before it would leave "PS" behind. The size test keeps a family that is nothing but the
    // suffix.
    for (std::string_view suffix : {"PSMT", "PS", "MT"})
        if (family.size() > suffix.size() && family.ends_with(suffix)) {
            family.remove_suffix(suffix.size());
            break;
        }
    // A PostScript family runs its words together: "TimesNewRoman".
    const bool spaced = family.find(' ') != std::string_view::npos;
    // A space goes in only where a small letter meets a capital, so "TimesNewRoman" becomes "Times
    // New Roman" and a run of capitals stays whole.
    for (std::size_t i = 0; i < family.size(); ++i) {
        const char c = family[i];
        if (!spaced && i > 0 && c >= 'A' && c <= 'Z' && family[i - 1] >= 'a' && family[i - 1] <= 'z') w.family += ' ';
        w.family += c;
    }
    std::string low;
    // The whole name is searched, not just the part after the cut, so "Arial Bold" asks for bold
    // without a comma or hyphen.
    for (char c : name) low += utf8::ascii_lower(c);
    w.bold = low.find("bold") != std::string::npos || low.find("black") != std::string::npos ||
             low.find("heavy") != std::string::npos;
    w.italic = low.find("italic") != std::string::npos || low.find("oblique") != std::string::npos;
    (void)style;
    return w;
}

// ---- fontconfig -------------------------------------------------------------------------------------

// fontconfig's calls one at a time: the PDF importer's workers resolve names side by side.
std::mutex& fc_mutex() {
    // The lock is not recursive: fc_substitute and fc_sorted take it, and the helpers they call
    // rely on it being held and must not take it again.
    static std::mutex mu;
    return mu;
}

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

std::vector<std::string> families_of(FcPattern* p) {
    std::vector<std::string> out;
    FcChar8* s = nullptr;
    // The strings belong to the pattern, so they are copied out before it can be destroyed.
    for (int n = 0; FcPatternGetString(p, FC_FAMILY, n, &s) == FcResultMatch; ++n)
        out.emplace_back(reinterpret_cast<const char*>(s));
    return out;
}

// Call with fc_mutex held. The result may be null, when fontconfig cannot create a pattern.
Pattern pattern_for(const std::string& family, bool bold, bool italic, const std::string& language) {
    Pattern p(FcPatternCreate());
    if (!p) return p;
    FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(p.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (!language.empty()) FcPatternAddString(p.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
    // The language has to be in the pattern by now, since configuration rules may test it. The
    // rules run before the defaults, which fill in only what is still unset.
    FcConfigSubstitute(nullptr, p.get(), FcMatchPattern);
    FcDefaultSubstitute(p.get());
    return p;
}

// The families fontconfig puts behind a name it knows nothing of: a name whose list is the same
// has no substitute of its own, only the default faces.
const std::vector<std::string>& unknown_families() {
    // Built on the first call, which comes from fc_substitute with the lock held, and reused for
    // the life of the process.
    static const std::vector<std::string> list = [] {
        Pattern p = pattern_for("pagera unknown family", false, false, "");
        std::vector<std::string> f = p ? families_of(p.get()) : std::vector<std::string>{};
        // The requested name stands first in the list; without it, the lists of two different
        // names can be compared.
        if (!f.empty()) f.erase(f.begin());
        return f;
    }();
    return list;
}

struct FcFace {
    std::string file;
    std::uint32_t index = 0;
};

std::optional<FcFace> face_of_pattern(FcPattern* p) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    // A pattern without an index leaves the 0 set above.
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    // fontconfig keeps a variable font's named instance in the upper 16 bits, so 0x10002 becomes
    // face 2 of the file.
    return FcFace{reinterpret_cast<const char*>(file), std::uint32_t(index) & 0xFFFF};
}

// The face fontconfig's substitutions put in the place of the family; none when it knows no
// substitute for it.
std::optional<FcFace> fc_substitute(const Wanted& w) {
    if (w.family.empty()) return std::nullopt;
    std::lock_guard lock(fc_mutex());
    Pattern p = pattern_for(w.family, w.bold, w.italic, "");
    if (!p) return std::nullopt;
    std::vector<std::string> families = families_of(p.get());
    if (!families.empty()) families.erase(families.begin());
    // If unknown names get A, B and this one gets C, A, B, then C is a substitute of its own.
    // Equal lists mean only the defaults, and find_uncached goes on to by_prefix.
    if (families == unknown_families()) return std::nullopt;
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, p.get(), &result));
    if (!match) return std::nullopt;
    return face_of_pattern(match.get());
}

// Every face fontconfig knows, best first, for the family and language.
std::vector<FcFace> fc_sorted(const std::string& family, const std::string& language) {
    std::lock_guard lock(fc_mutex());
    Pattern p = pattern_for(family, false, false, language);
    if (!p) return {};
    FcResult result = FcResultNoMatch;
    // FcFalse turns trimming off, so faces that add no new characters stay in the list.
    FcFontSet* set = FcFontSort(nullptr, p.get(), FcFalse, nullptr, &result);
    std::vector<FcFace> out;
    if (!set) return out;
    for (int i = 0; i < set->nfont; ++i)
        if (auto f = face_of_pattern(set->fonts[i])) out.push_back(std::move(*f));
    // The set owns the file names, so it is freed only after face_of_pattern has copied them.
    FcFontSetDestroy(set);
    return out;
}

// The language whose faces fontconfig ranks first for a character's script, when the text
// names none.
std::string language_of_script(char32_t c) {
    UErrorCode err = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &err);
    if (U_FAILURE(err)) return {};
    // Scripts not listed give an empty string, and pattern_for then asks for no language. Han
    // characters ask for Chinese faces even beside kana, as each character is judged alone.
    switch (script) {
        case USCRIPT_HAN: return "zh-cn";
        case USCRIPT_HIRAGANA:
        case USCRIPT_KATAKANA: return "ja";
        case USCRIPT_HANGUL: return "ko";
        case USCRIPT_ARABIC: return "ar";
        case USCRIPT_HEBREW: return "he";
        case USCRIPT_CYRILLIC: return "ru";
        case USCRIPT_GREEK: return "el";
        case USCRIPT_THAI: return "th";
        case USCRIPT_DEVANAGARI: return "hi";
        case USCRIPT_BENGALI: return "bn";
        case USCRIPT_TAMIL: return "ta";
        case USCRIPT_ARMENIAN: return "hy";
        case USCRIPT_GEORGIAN: return "ka";
        case USCRIPT_ETHIOPIC: return "am";
        default: return {};
    }
}

}  // namespace

// ---- what the library remembers ------------------------------------------------------------------

std::optional<std::size_t> FontLibrary::Names::remember_found(const std::string& name,
                                                              std::optional<std::size_t> face) {
    std::lock_guard lock(find_mu);
    if (found.size() >= kMaxFound) found.clear();
    // If another thread stored an answer first, that one is kept and returned, so callers agree. A
    // face not found is stored as well, which saves repeating the search.
    return found.try_emplace(name, face).first->second;
}

std::shared_ptr<const std::vector<std::size_t>> FontLibrary::Names::remember_order(std::size_t face,
                                                                                 const std::string& language,
                                                                                 std::vector<std::size_t> order) {
    std::lock_guard lock(fallback_mu);
    if (orders.size() >= kMaxOrders) orders.clear();
    // Orders are shared pointers so that a reader can go on using one after the memo is cleared.
    return orders.try_emplace({face, language}, std::make_shared<const std::vector<std::size_t>>(std::move(order)))
        .first->second;
}

std::optional<std::size_t> FontLibrary::Names::remember_fallback(const std::string& key,
                                                                 std::optional<std::size_t> face) {
    std::lock_guard lock(fallback_mu);
    if (fallbacks.size() >= kMaxFallbacks) fallbacks.clear();
    return fallbacks.try_emplace(key, face).first->second;
}

// Returns the index in aliases, not the face. Unlike the memos above, this list is not cleared
// here, so an index given out keeps its meaning; a known key keeps its first face.
std::size_t FontLibrary::Names::remember_alias(std::string key, std::string_view name, std::size_t face) {
    std::lock_guard lock(alias_mu);
    if (auto it = alias_of.find(key); it != alias_of.end()) return it->second;
    aliases.emplace_back(std::string(name), face);
    alias_of.emplace(std::move(key), aliases.size() - 1);
    return aliases.size() - 1;
}

// ---- the library's side ---------------------------------------------------------------------------

FontLibrary::Names& FontLibrary::names() const {
    // The first caller reads every face's file while others wait; after that the names and paths
    // are read without a lock.
    std::call_once(names_->read_once, [&] {
        names_->faces.reserve(faces_.size());
        names_->keys.reserve(faces_.size());
        for (std::size_t i = 0; i < faces_.size(); ++i) {
            // Each face gets an entry in both lists even when its file cannot be read, so their
            // indexes match those of faces_.
            const Names::FaceNames& f = names_->faces.emplace_back(read_face_names(faces_[i]));
            Names::FaceKeys& k = names_->keys.emplace_back();
            // An unnamed face keeps its keys unset and is passed over in by_face_names.
            k.named = !f.family.empty() || !f.typo.empty();
            if (k.named) {
                // The typographic names win where present; otherwise the plain family and style
                // stand in for them.
                const std::string& typo = f.typo.empty() ? f.family : f.typo;
                const std::string& typo_style = f.typo_style.empty() ? f.style : f.typo_style;
                k.exact = {name_key(f.postscript), name_key(f.full), name_key(f.family + f.style),
                           name_key(typo + typo_style)};
                k.family = {name_key(f.family), name_key(typo)};
                k.regular = regular_style(typo_style);
            }
            const std::string raw = faces_[i].path.string();
            // Both the path as given and its canonical form lead to the face. With try_emplace,
            // the first of two faces under one key wins.
            names_->by_path.try_emplace(path_key(raw, faces_[i].index), i);
            std::error_code ec;
            const fs::path real = fs::canonical(faces_[i].path, ec);
            if (!ec) names_->by_path.try_emplace(path_key(real.string(), faces_[i].index), i);
        }
    });
    return *names_;
}

std::optional<std::size_t> FontLibrary::face_at_path(const std::string& path, std::uint32_t index) const {
    const Names& n = names();
    // The path as written is tried first, which saves a file system call; only a miss resolves
    // links.
    if (auto it = n.by_path.find(path_key(path, index)); it != n.by_path.end()) return it->second;
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec) return std::nullopt;
    if (auto it = n.by_path.find(path_key(real.string(), index)); it != n.by_path.end()) return it->second;
    return std::nullopt;
}

std::optional<std::size_t> FontLibrary::by_face_names(std::string_view requested) const {
    const std::string key = name_key(requested);
    // Keys under three bytes are refused, as they are too short to name a face.
    if (key.size() < 3) return std::nullopt;
    const Names& n = names();
    std::optional<std::size_t> family_only, family_regular;
    for (std::size_t i = 0; i < n.keys.size(); ++i) {
        const Names::FaceKeys& k = n.keys[i];
        if (!k.named) continue;
        // An exact match ends the scan at once, even when a family match came earlier.
        if (std::ranges::find(k.exact, key) != k.exact.end()) return i;
        if (std::ranges::find(k.family, key) != k.family.end()) {
            // With a bold face of the family at 4 and a regular one at 7, the answer is 7; with
            // the bold one alone it is 4.
            if (!family_only) family_only = i;
            if (!family_regular && k.regular) family_regular = i;
        }
    }
    return family_regular ? family_regular : family_only;
}

std::optional<std::size_t> FontLibrary::find_uncached(std::string_view requested) const {
    if (auto face = by_face_names(requested)) return face;
    const Wanted w = wanted_of(requested);
    // fontconfig may name a file this library does not hold; face_at_path then finds nothing and
    // the prefix search has the last word.
    if (auto sub = fc_substitute(w))
        if (auto face = face_at_path(sub->file, sub->index)) return face;
    return by_prefix(requested);
}

std::string FontLibrary::family(std::size_t index) const {
    // An index past the faces has no names entry, so it must be turned away before names().faces
    // is indexed.
    if (index >= faces_.size()) return name(index);
    const Names::FaceNames& f = names().faces[index];
    if (!f.typo.empty()) return f.typo;
    if (!f.family.empty()) return f.family;
    return faces_[index].name;
}

// The returned reference holds only until the same thread calls this again, as held is then
// replaced. Copy the order to keep it longer.
const std::vector<std::size_t>& FontLibrary::fallback_order(std::size_t face, const std::string& language) const {
    // The memo may forget an order while this thread walks it: the thread holds the order it
    // was last given.
    thread_local std::shared_ptr<const std::vector<std::size_t>> held;
    Names& n = names();
    {
        // The lock is let go before fontconfig sorts. Two threads may work out the same order, and
        // remember_order keeps the first.
        std::lock_guard lock(n.fallback_mu);
        if (auto it = n.orders.find({face, language}); it != n.orders.end()) {
            held = it->second;
            return *held;
        }
    }
    std::vector<std::size_t> order;
    // fontconfig can list one face several times, for example once for each named instance. The
    // flags keep it at its best rank, and in the end every face stands in the order once.
    std::vector<bool> taken(faces_.size(), false);
    for (const FcFace& f : fc_sorted(family(face), language))
        if (auto i = face_at_path(f.file, f.index); i && !taken[*i]) {
            taken[*i] = true;
            order.push_back(*i);
        }
    // Faces fontconfig does not know (an extra font folder) come after, in catalogue order.
    for (std::size_t i = 0; i < faces_.size(); ++i)
        if (!taken[i]) order.push_back(i);
    held = n.remember_order(face, language, std::move(order));
    return *held;
}

std::optional<std::size_t> FontLibrary::fallback_for(std::size_t index, char32_t c, std::string_view language) const {
    const std::size_t face = face_of(index);
    if (face >= faces_.size()) return std::nullopt;
    std::string lang(language);
    if (lang.empty()) lang = language_of_script(c);
    // Lower case lets "zh-CN" and "zh-cn" share one memo entry.
    for (char& ch : lang) ch = utf8::ascii_lower(ch);
    Names& n = names();
    // Face 3, language "ja" and U+3042 give "3|ja|12354".
    const std::string key = fmt::format("{}|{}|{}", face, lang, std::uint32_t(c));
    {
        std::lock_guard lock(n.fallback_mu);
        if (auto it = n.fallbacks.find(key); it != n.fallbacks.end()) return it->second;
    }
    std::optional<std::size_t> found;
    for (std::size_t i : fallback_order(face, lang)) {
        // The face that lacks the character is itself in the order and cannot stand in for itself.
        if (i == face) continue;
        std::shared_ptr<const CharSet> set;
        bool have = false;
        {
            // Only the map is guarded; the file is read without the lock, so other threads are not
            // held up by it.
            std::lock_guard lock(n.fallback_mu);
            if (auto it = n.char_sets.find(i); it != n.char_sets.end()) {
                set = it->second;
                have = true;
            }
        }
        if (!have) {
            if (auto read = face_char_set(faces_[i])) set = std::make_shared<const CharSet>(std::move(*read));
            std::lock_guard lock(n.fallback_mu);
            // A null set is stored when the read fails, and have tells it from a face not yet
            // read, so the file is not tried again.
            n.char_sets.try_emplace(i, set);
        }
        // The stored set is asked before usable and before font_data, so most of the work is spent
        // only on faces that list the character.
        if (!set || set->any || !set->contains(c) || !usable(i)) continue;
        const auto fd = font_data(i);
        // A listed character is not enough: the font data must also draw it, or the search goes on
        // to the next face.
        if (fd && draws_char(*fd, c)) {
            found = i;
            break;
        }
    }
    // A miss is remembered too, so a character no face draws does not walk the whole order again.
    return n.remember_fallback(key, found);
}

}  // namespace text

// fontconfig keeps pieces of the configuration it parses once for the life of the process; the
// leak checker of sanitized builds is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
