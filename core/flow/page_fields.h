// Page fields and master objects: the content a master page repeats on the pages it serves, with
// "{#}" (the page number) and "{##}" (the page count) filled in for one page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace richtext {
struct Paragraph;
}
namespace text {
class FontLibrary;
}
namespace document {

struct Object;
struct Document;
struct Master;

// Replaces the fields in the object's text (frames, point text, table cells, groups to any depth)
// and drops the cached layouts of what changed.
void substitute_page_fields(Object& obj, std::string_view number, std::string_view count);

// Every "{##}" of a run, then every "{#}" of the result; runs without "{#" are left alone. A field
// split over two runs is not one.
void sub_rt(std::vector<richtext::Paragraph>& paragraphs, std::string_view number, std::string_view count);

// Which master document serves page `index` of `count` pages: the nearest page at or before it
// naming a master starts that master's range (an unknown name, or none at all, gives the first
// master from page 0); the range's start page takes the `first` variant, odd indices of a
// two-sided layout the `even` one, every other page the default. None while a master is being
// edited or when there are no masters.
const Document* master_for_page(std::size_t index,
                                const std::function<const std::optional<std::string>&(std::size_t)>& master_name,
                                std::span<const std::pair<std::string, Master>> masters, bool two_sided,
                                bool editing_master);

// The master page's objects for page `number` of `count`: a copy with the fields filled and its
// text laid out again around nothing. The master's runs index the master's own embedded fonts,
// so its text is set in those, whichever page it is drawn behind.
std::vector<Object> resolve_master_objects(const Document& master, unsigned number, unsigned count,
                                           const text::FontLibrary& fonts);

// Prepared master objects kept from one frame to the next: the visible pages ask for the same
// few every frame, and preparing them lays their text out. An entry serves while the master's
// objects and fonts, the page number and count, the font library and the thread's layout
// settings are what they were; the least recently used of a bounded number is dropped.
class MasterObjectCache {
public:
    MasterObjectCache();
    ~MasterObjectCache();
    MasterObjectCache(const MasterObjectCache&) = delete;
    MasterObjectCache& operator=(const MasterObjectCache&) = delete;

    std::shared_ptr<const std::vector<Object>> get(const Document& master, unsigned number, unsigned count,
                                                   const text::FontLibrary& fonts);
    void clear();
    std::size_t size() const;

    static constexpr std::size_t kCapacity = 32;

private:
    struct Entry;
    std::vector<Entry> entries_;
    std::uint64_t clock_ = 0;
};

}  // namespace document
