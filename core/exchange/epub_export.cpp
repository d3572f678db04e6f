// The EPUB package: body story and notes, chapters, contents, package document and container.
#include "exchange/epub_export.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/siphash.h"
#include "exchange/epub_export_detail.h"
#include "file/zip_archive.h"
#include "flow/story.h"
#include "text/text.h"
#include "text/text_layout.h"
#include "tools/body.h"

namespace epub_export {

namespace detail {

// The same text, counts and title give the same id on each export, since no clock or random value
// enters it. A change to either count or the title alters only the h2 half.
std::string publication_id(std::string_view body_text, std::uint64_t paragraphs, std::uint64_t pages,
                           std::string_view title) {
    // SipHash-1-3, both keys zero, each input closed by 0xFF; the text is read where it lies.
    const std::uint64_t h1 = siphash::Hasher(0, 0, 1, 3).write(body_text).write_u8(0xFF).finish();
    const std::uint64_t h2 =
        siphash::Hasher(0, 0, 1, 3).write_u64_le(paragraphs).write_u64_le(pages).write(title).write_u8(0xFF).finish();
    // The fixed 4 and 8 are the version and variant digits of a UUID, so the hash bits fill the
    // rest. h1 gives its top 32 bits, the next 16 and its lowest 12, leaving bits 12 to 15 out. h2
    // gives bits 48 to 59 and its low 48. The widths pad with zeros to keep the 8-4-4-4-12 form.
    return fmt::format("urn:uuid:{:08x}-{:04x}-4{:03x}-8{:03x}-{:012x}", h1 >> 32, (h1 >> 16) & 0xFFFF, h1 & 0xFFF,
                       (h2 >> 48) & 0xFFF, h2 & 0xFFFFFFFFFFFFULL);
}

std::string utc_stamp(std::int64_t seconds) {
    using namespace std::chrono;
    // A time before the epoch counts as 0 and gives 1970-01-01T00:00:00Z. An input of 3661 gives
    // 1970-01-01T01:01:01Z.
    const sys_seconds t{std::chrono::seconds(std::max<std::int64_t>(seconds, 0))};
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss hms{t - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", int(ymd.year()), unsigned(ymd.month()),
                       unsigned(ymd.day()), hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

}  // namespace detail

namespace {

using detail::Attachments;
using detail::FlowFrame;

constexpr std::string_view kXhtmlNs = "http://www.w3.org/1999/xhtml";
constexpr std::string_view kOpsNs = "http://www.idpf.org/2007/ops";

struct Body {
    richtext::RichText story;
    std::vector<FlowFrame> frames;
};

// Joins the text of the body flows into one story and notes where each frame's text begins in it.
// Those starts are flat positions in the joined story, not in the frame's own flow.
Body body_of(std::span<const document::Document> pages) {
    std::vector<const document::Document*> views;
    for (const auto& p : pages) views.push_back(&p);
    // Every body flow in the order its first frame stands: an imported document has one per
    // section, and each is part of the book.
    std::vector<std::uint32_t> flows;
    // The search keeps one entry per flow at its first appearance, so frames of flows 3, 3, 7, 3
    // give 3, 7.
    for (const auto* p : views)
        for (const auto& o : p->objects)
            if (const auto* t = o.get_if<document::ParagraphText>(); t && t->frame.kind.is_page() && t->flow &&
                                                                     std::find(flows.begin(), flows.end(), *t->flow) == flows.end())
                flows.push_back(*t->flow);
    Body out;
    // Without a flow on a page frame, the story is the paragraph objects outside note areas, in
    // page and object order. The frame list stays empty in this case.
    if (flows.empty()) {
        for (const auto* p : views)
            for (const auto& o : p->objects)
                if (const auto* t = o.get_if<document::ParagraphText>(); t && !t->frame.note_area)
                    out.story.paragraphs.insert(out.story.paragraphs.end(), t->content.paragraphs.begin(),
                                                t->content.paragraphs.end());
        return out;
    }
    std::size_t base = 0;
    // With 10 flat positions already in the story, the next flow starts at 11. If its frames hold
    // 4 and 6, they begin at 11 and 15. The base has to be taken before this flow's paragraphs are
    // appended.
    for (const std::uint32_t flow : flows) {
        // A later flow's text begins after a paragraph break that ends the one before.
        if (!out.story.paragraphs.empty()) base = story::flat_len(out.story) + 1;
        richtext::RichText story = body::body_story(views, flow);
        std::size_t start = base;
        for (const thread::FramePos& f : body::flow_frames(views, flow)) {
            out.frames.push_back({f.page, f.object, start});
            if (const auto* t = views[f.page]->objects[f.object].get_if<document::ParagraphText>())
                start += story::flat_len(t->content);
        }
        out.story.paragraphs.insert(out.story.paragraphs.end(), std::make_move_iterator(story.paragraphs.begin()),
                                    std::make_move_iterator(story.paragraphs.end()));
    }
    return out;
}

// Walks the body story first and the table cells after it, so a note met only in a table is added
// after those of the body, even when the table stands on the first page.
void number_notes(const richtext::RichText& story, std::span<const document::Document> pages, NoteIndex& notes) {
    const auto visit = [&](const richtext::RichText& rt) {
        for (const auto& p : rt.paragraphs)
            for (const auto& r : p.runs)
                if (r.note) notes.add(*r.note);
    };
    visit(story);
    for (const auto& page : pages)
        for (const auto& o : page.objects)
            if (const auto* t = o.get_if<document::TableObject>())
                for (const auto& row : t->cells)
                    for (const auto& cell : row) visit(cell.content);
}

// A "Title" paragraph wins over a heading that stands before it. The headings are tried only when
// no paragraph has that style, so a blank "Title" leads to the default name.
std::string title_of(const richtext::RichText& story) {
    const auto find = [&](auto pred) -> const richtext::Paragraph* {
        for (const auto& p : story.paragraphs)
            if (p.style_name && pred(*p.style_name)) return &p;
        return nullptr;
    };
    const richtext::Paragraph* p = find([](const std::string& n) { return n == "Title"; });
    if (!p) p = find([](const std::string& n) { return n == "Heading 1" || n == "Heading 2" || n == "Heading 3"; });
    const std::string t = p ? detail::trimmed_text(p->runs) : std::string();
    return t.empty() ? std::string("Pagera Document") : t;
}

}  // namespace

// The stack holds the levels of the items still open, rising from bottom to top. Levels 1, 2, 2, 1
// give an item with a nested list of two, then a second outer item. The outermost list element is
// not written here but by the caller.
std::string detail::nav_items(std::span<const detail::NavEntry> entries) {
    std::string out;
    std::vector<int> stack;
    for (const detail::NavEntry& e : entries) {
        while (!stack.empty() && stack.back() > e.level) {
            out += "</li>";
            stack.pop_back();
            // An empty stack means the closed item stood in the caller's own list, which must stay
            // open.
            if (!stack.empty()) out += "</ol>";
        }
        if (!stack.empty() && stack.back() == e.level) {
            out += "</li>";
            stack.pop_back();
        } else if (!stack.empty()) {
            out += "<ol>";
        }
        std::string target = esc(e.target);
        // The target stands in a double-quoted attribute and esc leaves quotes alone. Replacing
        // after esc keeps the new ampersand from being escaped again, and the step of 6 passes
        // over the inserted entity.
        for (std::size_t at = target.find('"'); at != std::string::npos; at = target.find('"', at + 6))
            target.replace(at, 1, "&quot;");
        out += fmt::format("<li><a href=\"{}\">{}</a>", target, esc(e.label));
        stack.push_back(e.level);
    }
    while (!stack.empty()) {
        stack.pop_back();
        out += "</li>";
        if (!stack.empty()) out += "</ol>";
    }
    return out;
}

namespace {

// The title is escaped here, but the body goes in as it is and must already be well-formed XHTML.
std::string chapter_document(std::string_view title, std::string_view body) {
    return fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<html xmlns=\"{}\" xmlns:epub=\"{}\" lang=\"en\">\n"
        "<head><meta charset=\"utf-8\"/><title>{}</title><link rel=\"stylesheet\" type=\"text/css\" "
        "href=\"style.css\"/></head>\n"
        "<body>\n"
        "{}</body>\n"
        "</html>\n",
        kXhtmlNs, kOpsNs, esc(title), body);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> export_epub(
    const page::PageLayout&, std::span<const document::Document> pages,
    std::span<const std::pair<std::string, document::Master>>, const std::map<std::uint32_t, notes::Note>& notes,
    std::span<const notes::NoteOutlet>, const text::FontLibrary& fonts) {
    // The first page is read without a check below, for the layout settings and the named styles.
    if (pages.empty()) return std::unexpected(std::string("the document has no pages"));
    document::use_layout_settings(pages[0]);

    Body body = body_of(pages);
    const richtext::RichText& story = body.story;
    NoteIndex index;
    // Numbering has to be finished before the placer and the chapters run, since both write with
    // this index.
    number_notes(story, pages, index);

    std::vector<Img> media;
    Attachments attachments;
    {
        // The frames are moved into the placer, while the story stays in body because the chapters
        // still read it. The pages go in order, and media and attachments outlive this block.
        detail::Placer placer(pages, story, std::move(body.frames), fonts);
        for (std::size_t i = 0; i < pages.size(); ++i) placer.place_page(i, index, media, attachments);
    }

    const std::string title = title_of(story);
    const std::string id = detail::publication_id(story.plain_text(), story.paragraphs.size(), pages.size(), title);

    // Chapters start at every "Title" and "Heading 1" after the first paragraph.
    const auto& paras = story.paragraphs;
    // Paragraph 0 opens the first chapter whatever its style, so an empty story still yields one
    // chapter. Headings at 0, 4 and 7 of 10 paragraphs give the ranges 0 to 4, 4 to 7 and 7 to 10,
    // end excluded.
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 1; i < paras.size(); ++i)
        if (paras[i].style_name && (*paras[i].style_name == "Heading 1" || *paras[i].style_name == "Title"))
            starts.push_back(i);
    const std::size_t count = starts.size();
    std::vector<std::pair<std::string, std::string>> chapters;
    std::vector<detail::NavEntry> nav;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t s = starts[k], e = k + 1 < count ? starts[k + 1] : paras.size();
        Attachments local;
        // Keys count from the start of the book, but chapter_body sees only its own paragraphs. In
        // a chapter starting at 4, key 5 becomes 1.
        for (auto it = attachments.lower_bound(s); it != attachments.end() && it->first < e; ++it)
            local[it->first - s] = it->second;
        // Keys at or past the paragraph count fall in no chapter's range, so the last chapter
        // gathers them under one key, in key order.
        if (k + 1 == count)
            for (auto it = attachments.lower_bound(paras.size()); it != attachments.end(); ++it) {
                auto& after = local[detail::kAfterLast];
                after.insert(after.end(), it->second.begin(), it->second.end());
            }
        const std::string file = count > 1 ? fmt::format("chapter{}.xhtml", k + 1) : std::string("content.xhtml");
        const detail::ChapterBody cb = detail::chapter_body(
            std::span(paras).subspan(s, e - s), local, fonts, index, notes);
        for (const auto& h : cb.headings)
            nav.push_back({fmt::format("{}#{}", file, h.id), h.level,
                           h.label.empty() ? fmt::format("Chapter {}", k + 1) : h.label});
        // A first chapter without headings gets an entry for the file itself, so the contents list
        // has at least one item.
        if (k == 0 && nav.empty()) nav.push_back({file, 1, title});
        chapters.emplace_back(file, chapter_document(title, cb.text));
    }

    const std::string nav_doc = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<html xmlns=\"{}\" xmlns:epub=\"{}\" lang=\"en\">\n"
        "<head><meta charset=\"utf-8\"/><title>Contents</title></head>\n"
        "<body><nav epub:type=\"toc\" id=\"toc\"><h1>Contents</h1><ol>\n"
        "{}\n"
        "</ol></nav></body>\n"
        "</html>\n",
        kXhtmlNs, kOpsNs, detail::nav_items(nav));

    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The properties value "nav" is how an EPUB 3 reader finds the contents document.
    std::string manifest =
        "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
        "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n";
    std::string spine;
    for (std::size_t k = 0; k < chapters.size(); ++k) {
        manifest += fmt::format("<item id=\"ch{}\" href=\"{}\" media-type=\"application/xhtml+xml\"/>\n", k + 1,
                                chapters[k].first);
        // The spine sets the reading order, and each idref must match the manifest id written just
        // above.
        spine += fmt::format("<itemref idref=\"ch{}\"/>\n", k + 1);
    }
    // The number n + 1 must agree with the archive entry names built below.
    for (std::size_t n = 0; n < media.size(); ++n)
        manifest += fmt::format("<item id=\"img{}\" href=\"media/image{}.{}\" media-type=\"{}\"/>\n", n + 1, n + 1,
                                media[n].ext, media[n].media_type);
    // The unique-identifier attribute names the id of the dc:identifier element. The title needs
    // escaping, while the publication id holds only letters, digits, colons and hyphens.
    const std::string opf = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"pub-id\">\n"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "<dc:identifier id=\"pub-id\">{}</dc:identifier>\n"
        "<dc:title>{}</dc:title>\n"
        "<dc:language>en</dc:language>\n"
        "<meta property=\"dcterms:modified\">{}</meta>\n"
        "</metadata>\n"
        "<manifest>\n"
        "{}</manifest>\n"
        "<spine>\n"
        "{}</spine>\n"
        "</package>\n",
        id, esc(title), detail::utc_stamp(now), manifest, spine);
    // The full-path must equal the archive name of the package document below.
    constexpr std::string_view container =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
        "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
        "media-type=\"application/oebps-package+xml\"/></rootfiles>\n"
        "</container>\n";
    const std::string sheet = css(pages[0].named_styles, fonts);

    // The span owns nothing, so each string passed in has to live until the archive is written.
    const auto bytes = [](std::string_view s) {
        return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    using zip_archive::Method;
    // The EPUB container format wants mimetype as the first entry and uncompressed, so that a
    // reader can recognise the file from its opening bytes.
    std::vector<zip_archive::Entry> entries{
        {"mimetype", bytes("application/epub+zip"), Method::Store},
        {"META-INF/container.xml", bytes(container), Method::Deflate},
        {"OEBPS/content.opf", bytes(opf), Method::Deflate},
        {"OEBPS/nav.xhtml", bytes(nav_doc), Method::Deflate},
        {"OEBPS/style.css", bytes(sheet), Method::Deflate},
    };
    std::vector<std::string> names;
    // The room covers every name pushed below, so the vector does not reallocate and references to
    // earlier names stay valid until the write.
    names.reserve(chapters.size() + media.size());
    for (const auto& [file, text] : chapters) {
        names.push_back("OEBPS/" + file);
        entries.push_back({names.back(), bytes(text), Method::Deflate});
    }
    for (std::size_t n = 0; n < media.size(); ++n) {
        names.push_back(fmt::format("OEBPS/media/image{}.{}", n + 1, media[n].ext));
        entries.push_back({names.back(), std::span<const std::uint8_t>(*media[n].bytes), Method::Deflate});
    }
    return zip_archive::write(entries);
}

}  // namespace epub_export
