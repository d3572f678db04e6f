// Language resolution, the process-wide dictionary cache, hyphenation points
// of a run, and the capitals treatment of runs.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "text/hyphen.h"
#include "text/richtext.h"
#include "text/text_layout.h"
#include "text/text_layout_detail.h"
#include "base/utf8.h"

namespace text_layout {

namespace {

using DictPtr = std::shared_ptr<const hyphen::Dictionary>;

struct DictCache {
    std::shared_mutex lock;
    // Keyed by the language string as resolved; a null entry means no dictionary.
    std::map<std::string, DictPtr, std::less<>> entries;
    // The loaded dictionaries by id, so that "en", "en-US" and "EN_us" share one.
    std::map<std::string, DictPtr, std::less<>> by_id;
};

constexpr std::size_t kMaxLanguageSpellings = 256;

DictCache& dicts() {
    static DictCache cache;
    return cache;
}

DictPtr load_for(std::string_view language) {
    const auto id = dictionary_id(language);
    if (!id) return nullptr;
    DictCache& c = dicts();
    {
        std::shared_lock r(c.lock);
        if (auto it = c.by_id.find(*id); it != c.by_id.end()) return it->second;
    }
    auto d = hyphen::Dictionary::load(*id);
    DictPtr loaded = d ? std::make_shared<const hyphen::Dictionary>(std::move(*d)) : nullptr;
    std::unique_lock w(c.lock);
    return c.by_id.try_emplace(std::string(*id), std::move(loaded)).first->second;  // the first load wins
}

// The cached dictionary of a language, loading it on a miss without holding the lock.
DictPtr dictionary_for(std::string_view language) {
    DictCache& c = dicts();
    {
        std::shared_lock r(c.lock);
        if (auto it = c.entries.find(language); it != c.entries.end()) return it->second;
    }
    DictPtr loaded = load_for(language);
    std::unique_lock w(c.lock);
    // Language tags come from documents, any number of spellings of them: past a bound the
    // spellings are forgotten (the dictionaries stay, by id, and are found again at once).
    if (c.entries.size() >= kMaxLanguageSpellings) c.entries.clear();
    return c.entries.try_emplace(std::string(language), std::move(loaded)).first->second;
}

bool is_alpha(char32_t c) {
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
bool is_lower(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

// The first character of the full upper-case mapping (root locale), so 'ß' gives 'S'.
char32_t upper_first(char32_t c) {
    UChar src[2];
    int32_t len = 0;
    UBool err = false;
    U16_APPEND(src, len, 2, static_cast<UChar32>(c), err);
    if (err) return c;
    UChar dst[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strToUpper(dst, 8, src, len, "", &status);
    if (U_FAILURE(status) || n <= 0) return c;
    UChar32 out;
    int32_t i = 0;
    U16_NEXT(dst, i, n, out);
    return static_cast<char32_t>(out);
}

std::string upper_text(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : utf8::chars(s)) utf8::append(out, upper_first(c));
    return out;
}

}  // namespace

std::string resolve_lang(const std::optional<std::string>& language) {
    if (language && !language->empty()) return *language;
    return std::string(DEFAULT_LANG);
}

std::optional<std::string_view> dictionary_id(std::string_view language) {
    std::string lower;
    for (char ch : language) lower.push_back(ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch);
    const std::size_t cut = lower.find_first_of("-_");
    const std::string primary = lower.substr(0, cut);
    if (utf8::len(primary) != 2) return std::nullopt;
    if (primary == "en")
        return lower.find("gb") != std::string::npos || lower.find("uk") != std::string::npos
                   ? std::string_view("en-gb")
                   : std::string_view("en-us");
    static constexpr std::pair<std::string_view, std::string_view> table[] = {
        {"fr", "fr"}, {"de", "de-1996"}, {"es", "es"}, {"it", "it"}, {"pt", "pt"},
        {"nl", "nl"}, {"ru", "ru"},      {"pl", "pl"}, {"sv", "sv"}, {"nb", "nb"},
        {"no", "nb"}, {"nn", "nn"},      {"tr", "tr"}, {"uk", "uk"}, {"hu", "hu"},
        {"ro", "ro"}, {"fi", "fi"},      {"hr", "hr"}, {"bg", "bg"}, {"is", "is"},
        {"et", "et"}, {"lt", "lt"},      {"la", "la"}, {"da", "da"}, {"cs", "cs"},
        {"sk", "sk"}, {"el", "el-monoton"}, {"ca", "ca"},
    };
    for (const auto& [code, id] : table)
        if (primary == code) return id;
    return std::nullopt;
}

bool has_dictionary(std::string_view language) { return dictionary_for(language) != nullptr; }

std::optional<bool> cached_dictionary(std::string_view language) {
    DictCache& c = dicts();
    std::shared_lock r(c.lock);
    auto it = c.entries.find(language);
    if (it == c.entries.end()) return std::nullopt;
    return it->second != nullptr;
}

namespace {

// Character indices after which the words of `text` may break, appended to
// `out`. `counts(bytes, chars, out)` appends the break counts of one word of
// five or more letters, given as its UTF-8 bytes (a slice of text) and its
// length in characters.
template <class Counts>
void collect_points(std::string_view text, std::vector<std::size_t>& out, Counts&& counts) {
    std::size_t index = 0;  // character index in text
    std::size_t word_start = 0, word_len = 0, byte_start = 0;
    const auto flush = [&](std::size_t byte_end) {
        if (word_len >= 5) {
            const std::size_t from = out.size();
            counts(text.substr(byte_start, byte_end - byte_start), word_len, out);
            for (std::size_t k = from; k < out.size(); ++k) out[k] += word_start - 1;
        }
        word_len = 0;
    };
    for (std::size_t i = 0; i < text.size(); ++index) {
        // Most text is ASCII: its letters are told without decoding.
        const auto b = static_cast<unsigned char>(text[i]);
        bool alpha;
        std::size_t len = 1;
        if (b < 0x80) {
            alpha = unsigned((b | 0x20) - 'a') < 26;
        } else {
            const utf8::Decoded d = utf8::decode(text, i);
            alpha = is_alpha(d.cp);
            len = d.len;
        }
        if (alpha) {
            if (word_len == 0) {
                word_start = index;
                byte_start = i;
            }
            ++word_len;
        } else if (word_len != 0) {
            flush(i);
        }
        i += len;
    }
    if (word_len != 0) flush(text.size());
}

void decode_word(std::string_view bytes, std::u32string& word) {
    word.clear();
    for (char32_t c : utf8::chars(bytes)) word.push_back(c);
}

}  // namespace

std::vector<std::size_t> hyphenation_points(std::string_view text, std::string_view language) {
    std::vector<std::size_t> out;
    DictPtr dict;
    bool looked_up = false;
    std::u32string word;
    collect_points(text, out, [&](std::string_view bytes, std::size_t, std::vector<std::size_t>& o) {
        if (!looked_up) {
            dict = dictionary_for(language);
            looked_up = true;
        }
        if (!dict) return;
        decode_word(bytes, word);
        dict->append_break_counts(word, o);
    });
    return out;
}

namespace detail {

namespace {

// A quick hash of a short byte string, eight bytes at a time.
std::uint64_t word_hash(std::string_view s) {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = s.size() * k;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, s.data() + i, 8);
        h = (h ^ v) * k;
        h ^= h >> 29;
    }
    if (i < s.size()) {
        std::uint64_t v = 0;
        std::memcpy(&v, s.data() + i, s.size() - i);
        h = (h ^ v) * k;
    }
    h ^= h >> 32;
    return h * k;
}

}  // namespace

const HyphenMemo::Slot* HyphenMemo::find(std::string_view word, std::uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.word.empty()) return nullptr;
        // Most words fit in place, and are compared there without a call.
        if (slot.hash == hash && std::equal(slot.word.begin(), slot.word.end(), word.begin(), word.end()))
            return &slot;
    }
}

void HyphenMemo::insert(std::string_view word, std::uint64_t hash, std::string counts) {
    // The table starts small, since most layouts are a paragraph or two, and
    // doubles while at most half full; at its largest it is emptied instead.
    if (slots_.empty()) {
        slots_.resize(64);
    } else if (2 * (words_ + 1) > slots_.size()) {
        if (slots_.size() >= kMaxSlots) {
            slots_.assign(slots_.size(), Slot{});
            words_ = 0;
        } else {
            std::vector<Slot> old(slots_.size() * 2);
            old.swap(slots_);
            const std::size_t mask = slots_.size() - 1;
            for (Slot& s : old) {
                if (s.word.empty()) continue;
                std::size_t i = s.hash & mask;
                while (!slots_[i].word.empty()) i = (i + 1) & mask;
                slots_[i] = std::move(s);
            }
        }
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (!slots_[i].word.empty()) i = (i + 1) & mask;
    slots_[i] = Slot{hash, std::string(word), std::move(counts)};
    ++words_;
}

bool word_letter(char32_t c) { return is_alpha(c); }

void HyphenMemo::use_language(std::string_view language) {
    if (language == language_) return;
    language_ = std::string(language);
    dict_.reset();
    looked_up_ = false;
    slots_.clear();
    words_ = 0;
}

bool HyphenMemo::kept_points(std::string_view word, std::string_view& counts) const {
    const Slot* slot = find(word, word_hash(word));
    if (!slot) return false;
    counts = slot->counts;
    return true;
}

void HyphenMemo::word_points(std::string_view bytes, std::size_t length, std::vector<std::size_t>& out) {
    const std::uint64_t hash = word_hash(bytes);
    if (const Slot* slot = find(bytes, hash)) {
        for (const char k : slot->counts) out.push_back(static_cast<unsigned char>(k));
        return;
    }
    if (!looked_up_) {
        dict_ = dictionary_for(language_);
        looked_up_ = true;
    }
    if (!dict_) return;
    const std::size_t from = out.size();
    decode_word(bytes, word_);
    dict_->append_break_counts(word_, out);
    // Ascending, each once, none before the word's first letter: the breaker
    // walks them along the word's letters.
    const auto first = out.begin() + std::ptrdiff_t(from);
    if (!std::is_sorted(first, out.end())) std::sort(first, out.end());
    out.erase(std::unique(first, out.end()), out.end());
    if (first != out.end() && *first == 0) out.erase(first);
    // Counts are kept as bytes, so words longer than that are looked up every time.
    if (length > 255) return;
    std::string counts;
    for (std::size_t k = from; k < out.size(); ++k) counts.push_back(static_cast<char>(out[k]));
    insert(bytes, hash, std::move(counts));
}

}  // namespace detail

std::vector<richtext::TextRun> preprocess_caps(std::span<const richtext::TextRun> runs) {
    std::vector<richtext::TextRun> out;
    out.reserve(runs.size());
    for (const richtext::TextRun& run : runs) {
        richtext::TextRun copy = run;
        if (copy.hidden) copy.scale_x = 0.0;
        if (copy.all_caps) {
            copy.text = upper_text(copy.text);
            out.push_back(std::move(copy));
            continue;
        }
        bool any_lower = false;
        if (copy.small_caps)
            for (char32_t c : utf8::chars(copy.text))
                if (is_lower(c)) {
                    any_lower = true;
                    break;
                }
        if (!any_lower) {
            out.push_back(std::move(copy));
            continue;
        }
        // Maximal pieces that are all lower-case or all not lower-case.
        std::string text;
        text.swap(copy.text);
        std::size_t piece_start = 0;
        bool piece_lower = false;
        const auto emit = [&](std::size_t from, std::size_t to, bool lower_piece) {
            richtext::TextRun piece = copy;
            const std::string_view t = std::string_view(text).substr(from, to - from);
            if (lower_piece) {
                piece.text = upper_text(t);
                piece.size = copy.size * 0.8;
            } else {
                piece.text = std::string(t);
            }
            out.push_back(std::move(piece));
        };
        bool first = true;
        for (auto it = utf8::chars(text).begin(); it != utf8::chars(text).end(); ++it) {
            const bool l = is_lower(*it);
            if (first) {
                piece_lower = l;
                first = false;
            } else if (l != piece_lower) {
                emit(piece_start, it.byte_pos(), piece_lower);
                piece_start = it.byte_pos();
                piece_lower = l;
            }
        }
        emit(piece_start, text.size(), piece_lower);
    }
    return out;
}

}  // namespace text_layout
