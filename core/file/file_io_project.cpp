// The project file as a whole: saving into an archive, opening one, the table that carries font
// choices to another machine, and the counters raised after opening.
#include "file/file_io.h"

#include <algorithm>
#include <limits>
#include <new>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "text/text.h"

namespace file_io {
namespace {

// Every rich text among the objects, groups' children included.
template <class Objects, class F>
void for_each_text(Objects& objects, F&& f) {
    // Templated on the container so that the same walk serves reading (collect_fonts) and
    // rewriting (remap_fonts). Objects of other kinds are passed over, and the recursion hands on
    // the same f, so whatever state the visitor gathers covers nested groups too.
    for (auto& obj : objects) {
        if (auto* t = obj.template get_if<document::TextObject>()) {
            f(t->content);
        } else if (auto* p = obj.template get_if<document::ParagraphText>()) {
            f(p->content);
        } else if (auto* tb = obj.template get_if<document::TableObject>()) {
            for (auto& row : tb->cells)
                for (auto& cell : row) f(cell.content);
        } else if (auto* g = obj.template get_if<document::Group>()) {
            for_each_text(g->children, f);
        }
    }
}

template <class Text, class F>
void for_each_run(Text& text, F&& f) {
    for (auto& para : text.paragraphs)
        for (auto& run : para.runs) f(run);
}

// Every page of the project: the pages, then each master's default, even and first page.
template <class P, class F>
void for_each_page(P& project, F&& f) {
    for (auto& page : project.pages) f(page);
    // Masters count as much as pages: a font or a note id used only on a master would otherwise be
    // missing from font_names, translate_fonts and raise_counters alike. The even and first pages
    // are optional and visited only when set.
    for (auto& [name, master] : project.masters) {
        f(master.page);
        if (master.even) f(*master.even);
        if (master.first) f(*master.first);
    }
}

// The font indices a page holds besides its objects' runs. Named styles are included so that
// styled text keeps its face on another machine.
template <class Page, class F>
void for_each_page_font(Page& page, F&& f) {
    // Callers pass generic visitors that take each field as auto, so a field keeps its own integer
    // type. A character style without a font has none to carry and is skipped.
    f(page.current_font);
    for (auto& style : page.char_styles)
        if (style.font) f(*style.font);
    for (auto& style : page.named_styles) f(style.run.font);
}

// Next id after a used one, without wrapping: above(7) is 8, while the largest 32-bit id stays
// where it is. Wrapping to 0 would let the maximum below ignore the highest id in use.
std::uint32_t above(std::uint32_t id) { return id == std::numeric_limits<std::uint32_t>::max() ? id : id + 1; }

// A stored counter at or below an id in use would give the next note or comment that id, and
// it would replace the one there; runs that still mark a deleted one count as in use.
void raise_counters(Project& p) {
    // Starting from the stored counters means they can only go up: a stored 3 with a note 7 in use
    // becomes 8, and a stored 20 stays 20.
    std::uint32_t note = p.next_note_id;
    std::uint32_t comment = p.next_comment_id;
    // The last key is taken as the highest id, which holds only while these containers are ordered
    // by id.
    if (!p.notes.empty()) note = std::max(note, above(p.notes.rbegin()->first));
    if (!p.comments.empty()) comment = std::max(comment, above(p.comments.rbegin()->first));
    const auto visit = [&](const richtext::RichText& text) {
        for_each_run(text, [&](const richtext::TextRun& run) {
            if (run.note) note = std::max(note, above(*run.note));
            if (run.comment) comment = std::max(comment, above(*run.comment));
        });
    };
    for_each_page(p, [&](const document::Document& page) { for_each_text(page.objects, visit); });
    // Notes hold runs of their own, and those can mark ids that no page object mentions.
    for (const auto& [id, n] : p.notes) visit(n.content);
    // A counter of 0 is lifted to 1, so the next id given out is at least 1 even in an empty
    // project.
    p.next_note_id = std::max(note, std::uint32_t{1});
    p.next_comment_id = std::max(comment, std::uint32_t{1});
}

// Gathers the indices in a set first, so that a font used by many runs is looked up once. An index
// without a name gets no entry, and translate_fonts leaves such an index as it was saved.
std::map<std::uint64_t, std::string> font_names(const Project& p, const text::FontLibrary& fonts) {
    std::set<std::uint64_t> used;
    for_each_page(p, [&](const document::Document& page) {
        for_each_page_font(page, [&](auto font) { used.insert(font); });
        collect_fonts(page.objects, used);
    });
    // Notes are text like any other.
    for (const auto& [id, n] : p.notes)
        for_each_run(n.content, [&](const richtext::TextRun& run) { used.insert(run.font); });
    std::map<std::uint64_t, std::string> out;
    for (std::uint64_t i : used) {
        // Where size_t is 32 bits wide, the cast below would cut a larger index down to that of a
        // different font.
        if (i > std::numeric_limits<std::size_t>::max()) continue;
        std::string name = fonts.name(static_cast<std::size_t>(i));
        if (!name.empty()) out.emplace(i, std::move(name));
    }
    return out;
}

// Turns the saved machine's font indices into this one's. The whole map is built before any field
// changes, and each field must be translated exactly once: with 2 to 5 and 5 to 9 in the map, a
// second pass would carry a font saved as 2 on to 9.
void translate_fonts(Project& p, const std::map<std::uint64_t, std::string>& names, const text::FontLibrary& fonts) {
    std::unordered_map<std::uint64_t, std::uint64_t> map;
    map.reserve(names.size());
    const std::size_t fallback = fonts.default_index();
    for (const auto& [saved, name] : names) map.emplace(saved, fonts.resolve_logged(name, fallback));
    const auto apply = [&](auto& font) {
        // An index with no saved name is left alone. The cast brings the 64-bit result back to the
        // type of the field being changed.
        if (auto it = map.find(font); it != map.end()) font = static_cast<std::remove_reference_t<decltype(font)>>(it->second);
    };
    for_each_page(p, [&](document::Document& page) {
        for_each_page_font(page, apply);
        remap_fonts(page.objects, map);
    });
    for (auto& [id, n] : p.notes) for_each_run(n.content, [&](richtext::TextRun& run) { apply(run.font); });
}

// Unpacks the entries, parses the document, then builds the project from it. The first error is
// returned and no half-built project leaves the function.
std::expected<Project, std::string> open_archive(std::span<const std::uint8_t> bytes, const text::FontLibrary& fonts) {
    auto archive = zip_archive::Archive::open(bytes);
    if (!archive) return std::unexpected(archive.error());

    std::optional<std::vector<std::uint8_t>> document;
    AssetMap assets;
    // Unpacked bytes still allowed for the whole archive. Each entry is capped by the smaller of
    // this and the per-entry limit, so the unsigned subtraction in the loop relies on read_entry
    // never counting past the cap it was given.
    std::uint64_t budget = zip_archive::kMaxTotalBytes;
    for (std::size_t i = 0; i < archive->size(); ++i) {
        auto entry = archive->open_entry(i);
        if (!entry) return std::unexpected(entry.error());
        const std::string_view name = archive->name(i);
        const bool is_document = name == kDocumentEntry;
        const bool is_asset = name.size() >= kAssetPrefix.size() && name.starts_with(kAssetPrefix);
        // Every entry is read to its end, so a damaged or oversized one fails the opening even
        // when its name would be ignored; only the kept ones stay in memory.
        auto read = zip_archive::read_entry(std::move(*entry), std::min(zip_archive::kMaxEntryBytes, budget),
                                            is_document || is_asset);
        if (!read) return std::unexpected(read.error());
        budget -= read->count;
        if (is_document) {
            // If the name occurs twice the later entry wins, as insert_or_assign also makes it for
            // assets.
            document = std::move(read->bytes);
        } else if (is_asset) {
            // The bytes move into a shared, read-only buffer, so whoever looks the name up can
            // hold them without a copy.
            assets.insert_or_assign(std::string(name),
                                    std::make_shared<const std::vector<std::uint8_t>>(std::move(read->bytes)));
        }
    }
    if (!document) return std::unexpected(std::string("missing document.json"));

    const std::string_view text(reinterpret_cast<const char*>(document->data()), document->size());
    auto dto = json::parse<ProjectDto>(text);
    // Frees the raw JSON before the pages are built. From here on text dangles and must not be
    // used.
    document.reset();
    if (!dto) return std::unexpected(dto.error());
    if (dto->format != kFormatTag) return std::unexpected(fmt::format("not a {} document", kFormatTag));

    Project p;
    p.pages.reserve(dto->pages.size());
    for (PageDto& page : dto->pages) p.pages.push_back(page_from_dto(std::move(page), assets));
    // A project has at least one page. The clamp of current below depends on it, since size() - 1
    // would wrap around on an empty list.
    if (p.pages.empty()) p.pages.emplace_back();
    p.masters.reserve(dto->masters.size());
    for (MasterDto& m : dto->masters) p.masters.push_back(master_from_dto(std::move(m), assets));
    // Drops the map's own references, so an asset that no page or master took up is freed now.
    assets.clear();

    p.layout = dto->layout;
    // Compared in 64 bits before the cast, so a huge value cannot be truncated into range. With 3
    // pages, a stored 9 becomes 2, the last page.
    p.current = static_cast<std::size_t>(std::min<std::uint64_t>(dto->current, p.pages.size() - 1));
    p.bookmarks = std::move(dto->bookmarks);
    p.doc_fonts = std::move(dto->doc_fonts);
    p.doc_colors = std::move(dto->doc_colors);
    p.swatches = std::move(dto->swatches);
    p.gstyles = std::move(dto->gstyles);
    p.outlets = std::move(dto->outlets);
    p.notes = std::move(dto->notes);
    p.next_note_id = dto->next_note_id;
    p.comments = std::move(dto->comments);
    p.next_comment_id = dto->next_comment_id;

    // Without a table the indices stay as stored. Both steps work on p and need the notes,
    // comments and counters already moved in.
    if (!dto->font_names.empty()) translate_fonts(p, dto->font_names, fonts);
    raise_counters(p);
    return p;
}

// Builds the records, turns them into JSON text, checks the limits and only then packs. Pages and
// masters add to one asset list, whose bytes travel as separate entries beside the document.
std::expected<std::vector<std::uint8_t>, std::string> save_archive(const Project& p, const text::FontLibrary& fonts) {
    AssetList assets;
    ProjectDto dto;
    dto.pages.reserve(p.pages.size());
    for (const document::Document& page : p.pages) dto.pages.push_back(page_to_dto(page, assets));
    dto.masters.reserve(p.masters.size());
    for (const auto& [name, master] : p.masters) dto.masters.push_back(master_to_dto(name, master, assets));
    dto.font_names = font_names(p, fonts);
    dto.format = kFormatTag;
    dto.version = kFormatVersion;
    dto.layout = p.layout;
    dto.current = p.current;
    dto.bookmarks = p.bookmarks;
    dto.doc_fonts = p.doc_fonts;
    dto.doc_colors = p.doc_colors;
    dto.swatches = p.swatches;
    dto.gstyles = p.gstyles;
    dto.outlets = p.outlets;
    dto.notes = p.notes;
    dto.next_note_id = p.next_note_id;
    dto.comments = p.comments;
    dto.next_comment_id = p.next_comment_id;
    const std::string text = json::to_text(dto);
    // The text now holds all of it, so the records are released before packing. The assets must
    // stay, because the entries below point into them.
    dto = ProjectDto{};

    // What opening would refuse is not written.
    if (assets.size() + 1 > zip_archive::kMaxEntries) return std::unexpected(std::string(zip_archive::kTooManyEntries));
    // Counts unpacked sizes, as the budget in open_archive does, and not the smaller deflated
    // size.
    std::uint64_t total = text.size();
    if (text.size() > zip_archive::kMaxEntryBytes)
        return std::unexpected(fmt::format("{} is larger than {} bytes", kDocumentEntry, zip_archive::kMaxEntryBytes));
    // Entries hold spans into text and the asset buffers, so both must live until write returns.
    std::vector<zip_archive::Entry> entries;
    entries.reserve(assets.size() + 1);
    entries.push_back({kDocumentEntry, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                       zip_archive::Method::Deflate});
    for (const Asset& a : assets) {
        // An asset without a buffer is still written, as an empty entry, so that its name exists
        // in the archive.
        const std::span<const std::uint8_t> b = a.bytes ? std::span<const std::uint8_t>(*a.bytes) : std::span<const std::uint8_t>();
        if (b.size() > zip_archive::kMaxEntryBytes)
            return std::unexpected(fmt::format("{} is larger than {} bytes", a.name, zip_archive::kMaxEntryBytes));
        total += b.size();
        entries.push_back({a.name, b, zip_archive::Method::Store});
    }
    if (total > zip_archive::kMaxTotalBytes)
        return std::unexpected(fmt::format("the project is larger than {} bytes", zip_archive::kMaxTotalBytes));
    return zip_archive::write(entries);
}

constexpr std::string_view kOutOfMemory = "out of memory";
// The file around the largest archive that opening accepts: its entries' headers and names.
constexpr std::uint64_t kMaxFileBytes = zip_archive::kMaxTotalBytes + (std::uint64_t{256} << 20);

}  // namespace

// Adds to used without clearing it, which lets font_names call it page after page. It sees the
// runs of objects only; the fonts of a page's styles come from for_each_page_font.
void collect_fonts(const std::vector<document::Object>& objects, std::set<std::uint64_t>& used) {
    for_each_text(objects, [&](const richtext::RichText& text) {
        for_each_run(text, [&](const richtext::TextRun& run) { used.insert(run.font); });
    });
}

// Each run is looked up once by its old index, so a map that swaps 1 and 2 really exchanges them.
// Indices not in the map stay.
void remap_fonts(std::vector<document::Object>& objects, const std::unordered_map<std::uint64_t, std::uint64_t>& map) {
    for_each_text(objects, [&](richtext::RichText& text) {
        for_each_run(text, [&](richtext::TextRun& run) {
            if (auto it = map.find(run.font); it != map.end()) run.font = it->second;
        });
    });
}

// Applies the per-entry limit alone; the budget across a whole archive exists only in
// open_archive.
std::expected<std::vector<std::uint8_t>, std::string> read_capped(zip_archive::EntryReader&& entry) {
    auto r = zip_archive::read_entry(std::move(entry), zip_archive::kMaxEntryBytes, true);
    if (!r) return std::unexpected(r.error());
    return std::move(r->bytes);
}

// Turns running out of memory into an ordinary error value, so callers have one way of failing to
// handle. The project is only read.
std::expected<std::vector<std::uint8_t>, std::string> save(const Project& project, const text::FontLibrary& fonts) {
    try {
        return save_archive(project, fonts);
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::string(kOutOfMemory));
    }
}

std::expected<Project, std::string> open(std::span<const std::uint8_t> bytes, const text::FontLibrary& fonts) {
    // A crafted file may still ask for more than the machine has within the bounds.
    try {
        return open_archive(bytes, fonts);
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::string(kOutOfMemory));
    } catch (const std::length_error&) {
        // Containers throw length_error when asked for more than their max_size, which to the user
        // is the same failure.
        return std::unexpected(std::string(kOutOfMemory));
    }
}

// The bytes are needed only during open: entries are unpacked into buffers of their own, so the
// project keeps no view into the file.
std::expected<Project, std::string> open_file(const std::filesystem::path& path, const text::FontLibrary& fonts) {
    auto bytes = atomic_file::read(path, kMaxFileBytes);
    if (!bytes) return std::unexpected(bytes.error());
    return open(*bytes, fonts);
}

std::expected<void, std::string> save_file(const std::filesystem::path& path, const Project& project,
                                           const text::FontLibrary& fonts) {
    // The archive is complete in memory before the path is touched, so a project that cannot be
    // saved leaves the existing file as it was.
    auto bytes = save(project, fonts);
    if (!bytes) return std::unexpected(bytes.error());
    return atomic_file::write(path, *bytes);
}

}  // namespace file_io
