// The import pipeline: the embedded project, or every page interpreted on the worker pool, the
// page layout from the most common size, then headings and running headers and footers.
#include "pdf/pdf_import_project.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <unordered_map>

#include "base/numeric.h"
#include "file/file_io.h"
#include "flow/story.h"
#include "pdf/pdf_export.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_pixels.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace pdf_import {

namespace {

using pdf_reader::Doc;
using pdf_reader::Obj;
using pdf_reader::ObjId;

// The layout settings a fresh worker thread has. A page task may run on the calling thread, whose
// settings are whatever its last layout left (7.0 after a DOCX import), so each task sets these
// and puts the thread's own back afterwards: a page comes out the same on any thread.
class FreshLayoutSettings {
public:
    FreshLayoutSettings()
        : wrap_min_(text_layout::WRAP_MIN_EM), kerning_(text::KERNING), pagination_(story::PAGINATION_CONTROLS) {
        text_layout::WRAP_MIN_EM = 2.0;
        text::KERNING = false;
        story::PAGINATION_CONTROLS = true;
    }
    ~FreshLayoutSettings() {
        text_layout::WRAP_MIN_EM = wrap_min_;
        text::KERNING = kerning_;
        story::PAGINATION_CONTROLS = pagination_;
    }
    FreshLayoutSettings(const FreshLayoutSettings&) = delete;
    FreshLayoutSettings& operator=(const FreshLayoutSettings&) = delete;

private:
    double wrap_min_;
    bool kerning_;
    bool pagination_;
};

// A box coordinate: an integer or a real at 32-bit precision, anything else 0.
double page_box_num(const Obj& value) { return f32_number(value).value_or(0); }

Obj dictionary_at(const Doc& doc, const ObjId& id) { return resolve_dictionary(doc, doc.object(id)); }

// The next dictionary up the page tree: "Parent" must be written as a reference.
Obj parent_of(const Doc& doc, const Obj& node) {
    const Obj parent = node.get("Parent");
    if (!parent.is_ref()) return {};
    return resolve_dictionary(doc, parent);
}

struct PageOut {
    document::Document page;
    std::pair<double, double> size;  // short side, long side
};

// The media box of a page without one: its content's extent in a large scratch page, with 5 %
// of the larger side around it; a page that draws nothing is Letter. The images it decodes are
// kept in `images` for the page's own pass.
geom::Rect content_box(const Doc& doc, const ObjId& id, const text::FontLibrary& library, ImportFonts& fonts,
                       FaceFinder& faces, ImageCache& images) {
    document::Document scratch;
    interpret_page(doc, static_cast<std::uint32_t>(std::max(id.num, 0)), static_cast<std::uint16_t>(id.gen),
                   {0, 0, scratch_extent, scratch_extent}, 0, library, scratch, {}, &fonts, &faces, &images);
    std::optional<geom::Rect> all;
    for (const document::Object& o : scratch.objects) {
        const geom::Rect b = o.bbox();
        if (!(b.x1 > b.x0 || b.y1 > b.y0)) continue;
        if (!all) all = b;
        else all = geom::Rect{std::min(all->x0, b.x0), std::min(all->y0, b.y0), std::max(all->x1, b.x1),
                              std::max(all->y1, b.y1)};
    }
    if (!all) return {0, 0, 612, 792};
    const double w = all->x1 - all->x0, h = all->y1 - all->y0;
    const double m = 0.05 * std::max(w, h);
    return {all->x0 - m, scratch_extent - all->y1 - m, all->x1 + m, scratch_extent - all->y0 + m};
}

PageOut interpret_one(const Doc& doc, const ObjId& id, const text::FontLibrary& library, ImportFonts& fonts,
                      FaceFinder& faces) {
    const FreshLayoutSettings settings;
    ImageCache images;
    const auto media = page_box(doc, id, "MediaBox");
    geom::Rect box = media ? *media : content_box(doc, id, library, fonts, faces, images);
    if (const auto crop = page_box(doc, id, "CropBox")) {
        const geom::Rect both{std::max(box.x0, crop->x0), std::max(box.y0, crop->y0), std::min(box.x1, crop->x1),
                              std::min(box.y1, crop->y1)};
        if (both.x1 - both.x0 > 1 && both.y1 - both.y0 > 1) box = both;
    }
    const std::int64_t rotation = page_rotation(doc, id);
    const auto [w, h] = page_dims(box, rotation);

    PageOut out;
    out.size = {std::min(w, h), std::max(w, h)};
    out.page.page_size = page::PageSize::Custom;
    out.page.page_custom = out.size;
    out.page.orientation = w > h ? page::Orientation::Landscape : page::Orientation::Portrait;
    interpret_page(doc, static_cast<std::uint32_t>(std::max(id.num, 0)), static_cast<std::uint16_t>(id.gen), box,
                   rotation, library, out.page, {}, &fonts, &faces, &images);
    return out;
}

// A non-negative integer entry, at most 2^30; 0 for anything else.
std::uint64_t small_count(const Doc& doc, const Obj& value) {
    const Obj v = resolve_obj(doc, value);
    if (!v.is_int()) return 0;
    return static_cast<std::uint64_t>(std::clamp<std::int64_t>(v.int_value().value_or(0), 0, std::int64_t{1} << 30));
}

constexpr std::size_t kXObjectsLooked = 16;

// A rough cost of a page, from its dictionaries alone (nothing is decoded): the stored bytes of
// its content and forms, weighed as four pixels each, and the pixels of the images it names.
// Only the order of pages depends on it, so the entries looked at are bounded: of many XObjects
// the first few stand for all, and the names are listed without reading what they name. Reading
// every one's dictionary held up the page that names hundreds, the dearest, until it was weighed.
std::uint64_t page_cost(const Doc& doc, const ObjId& id,
                        std::unordered_map<ObjId, std::uint64_t, pdf_reader::ObjIdHash>& known) {
    constexpr std::size_t kEntries = 4096;
    constexpr std::uint64_t kPerByte = 4;
    const Obj page = dictionary_at(doc, id);
    if (!page) return 0;
    std::uint64_t cost = 0;
    const Obj contents = resolve_obj(doc, page.get("Contents"));
    if (contents.is_stream()) cost += kPerByte * small_count(doc, contents.get("Length"));
    for (std::size_t i = 0; i < std::min(contents.size(), kEntries); ++i)
        if (const Obj part = resolve_obj(doc, contents.at(i)); part.is_stream())
            cost += kPerByte * small_count(doc, part.get("Length"));
    std::size_t looked = 0;
    std::uint64_t sampled = 0;
    const ResourceMap xobjects = page_xobjects_unread(doc, id);
    for (const auto& [name, entry] : xobjects.entries()) {
        if (looked == kXObjectsLooked) break;
        ++looked;
        if (!entry.is_ref()) continue;
        auto [it, fresh] = known.try_emplace(entry.id(), 0);
        if (fresh)
            if (const Obj x = doc.fetch(entry); x.is_stream())
                it->second = x.get("Subtype").is_name("Image")
                                 ? std::min(small_count(doc, x.get("Width")) * small_count(doc, x.get("Height")),
                                            std::uint64_t{1} << 36)
                                 : kPerByte * small_count(doc, x.get("Length"));
        sampled += it->second;
    }
    if (looked > 0) cost += sampled / looked * std::min(xobjects.size(), kEntries);
    return cost;
}

// The pages of one import by weight: handed out to weigh in page order, and taken dearest first
// (the earlier page of equal weights) among those weighed.
class PageQueue {
public:
    explicit PageQueue(std::size_t pages) : pages_(pages) {}

    // A page no worker has weighed yet; none once all are handed out.
    std::optional<std::size_t> to_weigh() {
        const std::size_t i = handed_.fetch_add(1, std::memory_order_relaxed);
        if (i < pages_) return i;
        return std::nullopt;
    }
    void weighed(std::size_t page, std::uint64_t cost) {
        {
            const std::lock_guard lock(mu_);
            ready_.push({cost, page});
        }
        cv_.notify_one();
    }
    // The dearest page weighed and not yet taken, waiting for a weight when every page left is
    // being weighed. Called once for each page.
    std::size_t take() {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return !ready_.empty(); });
        const std::size_t page = ready_.top().page;
        ready_.pop();
        ++taken_;
        return page;
    }
    bool all_taken() {
        const std::lock_guard lock(mu_);
        return taken_ == pages_;
    }

private:
    struct Weighed {
        std::uint64_t cost;
        std::size_t page;
        bool operator<(const Weighed& o) const { return cost != o.cost ? cost < o.cost : page > o.page; }
    };
    const std::size_t pages_;
    std::atomic<std::size_t> handed_{0};
    std::mutex mu_;
    std::condition_variable cv_;
    std::priority_queue<Weighed> ready_;
    std::size_t taken_ = 0;
};

// Custom, the most common (short, long) size to a tenth of a point (the first seen of a tie),
// 36-point margins, one-sided.
page::PageLayout layout_of(std::span<const std::pair<double, double>> sizes) {
    using Key = std::pair<std::int64_t, std::int64_t>;
    std::map<Key, std::pair<std::size_t, std::size_t>> counts;  // key → (count, first page)
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const Key k{numeric::saturating_round<std::int64_t>(10 * sizes[i].first),
                    numeric::saturating_round<std::int64_t>(10 * sizes[i].second)};
        auto [it, fresh] = counts.try_emplace(k, 0, i);
        ++it->second.first;
    }
    std::size_t best_count = 0, best_page = 0;
    for (const auto& [k, v] : counts)
        if (v.first > best_count || (v.first == best_count && v.second < best_page)) {
            best_count = v.first;
            best_page = v.second;
        }
    page::PageLayout layout;
    layout.size = page::PageSize::Custom;
    if (!sizes.empty()) layout.custom = sizes[best_page];
    layout.margins = {36, 36, 36, 36};
    layout.two_sided = false;
    return layout;
}

constexpr Limit kLimits[] = {
    {"embedded project, bytes decoded", max_payload_bytes},
    {"any stream, bytes decoded or stored", pdf_reader::max_stream_bytes},
    {"one content stream, bytes decoded", max_content_bytes},
    {"content of one page and its forms, bytes decoded", max_page_content_bytes},
    {"pixels of one image", max_image_pixels},
    {"pixels of images being decoded at once, all workers", max_image_pixels_in_flight},
    {"pixels of one page's images decoded ahead of its content", max_pixels_decoded_ahead},
    {"operations run per page", max_page_operations},
    {"tokens read per page", max_page_tokens},
    {"form placements per page", max_form_placements},
    {"form nesting", max_form_depth},
    {"saved graphics states", max_saved_states},
    {"operands of one operation", max_operands},
    {"objects of one operation", max_operation_objects},
    {"operand nesting", max_operand_nesting},
    {"width entries written per font (/W)", max_cid_width_writes},
    {"fetches along a chain of references", pdf_reader::max_fetches},
    {"page-tree levels gathering resources", max_page_tree_depth},
    {"page-tree dictionaries searched for a box or rotation", max_inherit_dicts},
    {"stitching-function nesting", max_function_depth},
    {"rulings per page looked at for tables", extract_tables::max_rules},
    {"cells of one table", extract_tables::max_cells},
    {"columns of a fax image", ccitt::max_columns},
};

// Parsers for the workers, opened over the file's bytes while the calling thread opens its own:
// opening one reads the cross-reference table, and listing the pages reads the object streams that
// hold them, which every parser must do for itself before it reads a page. Begun together, the
// workers are ready about when the caller has listed the pages.
constexpr std::size_t kEarlyReadersFrom = std::size_t{1} << 20;  // bytes

class EarlyReaders {
public:
    struct Ready {
        Doc doc;  // not listed: the caller's listing says whether it must be
    };

    EarlyReaders(std::shared_ptr<const pdf_reader::Bytes> bytes, std::size_t count) : bytes_(std::move(bytes)) {
        for (std::size_t k = 0; k < count; ++k)
            group_.run([this] {
                try {
                    if (done_.load(std::memory_order_relaxed)) return;
                    auto doc = Doc::open(bytes_);
                    if (!doc) return;
                    Ready r{std::move(*doc)};
                    const std::lock_guard lock(mu_);
                    ready_.push_back(std::move(r));
                } catch (...) {
                    // That worker opens its own when it needs one.
                }
            });
    }
    EarlyReaders(const EarlyReaders&) = delete;
    EarlyReaders& operator=(const EarlyReaders&) = delete;
    ~EarlyReaders() { finish(); }

    // One opened parser, if one is ready.
    std::optional<Ready> take() {
        const std::lock_guard lock(mu_);
        if (ready_.empty()) return std::nullopt;
        std::optional<Ready> r(std::move(ready_.back()));
        ready_.pop_back();
        return r;
    }
    // No more are opened; those not taken are let go.
    void finish() {
        done_.store(true, std::memory_order_relaxed);
        group_.wait();
        const std::lock_guard lock(mu_);
        ready_.clear();
    }

private:
    std::shared_ptr<const pdf_reader::Bytes> bytes_;
    std::mutex mu_;
    std::vector<Ready> ready_;
    std::atomic<bool> done_{false};
    tbb::task_group group_;
};

std::expected<Interpreted, std::string> interpret_all(const Doc& doc, const text::FontLibrary& library,
                                                      EarlyReaders* early);

}  // namespace

std::span<const Limit> import_limits() { return kLimits; }

std::optional<geom::Rect> page_box(const Doc& doc, const ObjId& page, std::string_view key) {
    Obj node = dictionary_at(doc, page);
    for (std::size_t level = 0; level < max_inherit_dicts; ++level) {
        if (!node.is_dict()) return std::nullopt;
        if (Obj v = node.get(key)) {
            if (v.is_ref()) v = doc.fetch(v);
            if (v.is_array() && v.size() == 4) {
                const double x0 = page_box_num(v.at(0)), y0 = page_box_num(v.at(1));
                const double x1 = page_box_num(v.at(2)), y1 = page_box_num(v.at(3));
                // A coordinate that is not a number compares false: the first corner stays first.
                return geom::Rect{x1 < x0 ? x1 : x0, y1 < y0 ? y1 : y0, x1 < x0 ? x0 : x1, y1 < y0 ? y0 : y1};
            }
        }
        node = parent_of(doc, node);
    }
    return std::nullopt;
}

std::int64_t page_rotation(const Doc& doc, const ObjId& page) {
    Obj node = dictionary_at(doc, page);
    for (std::size_t level = 0; level < max_inherit_dicts; ++level) {
        if (!node.is_dict()) return 0;
        if (const Obj r = node.get("Rotate")) {
            if (!r.is_int()) return 0;
            std::int64_t v = r.int_value().value_or(0) % 360;
            if (v < 0) v += 360;
            return v % 90 == 0 ? v : 0;
        }
        node = parent_of(doc, node);
    }
    return 0;
}

std::optional<file_io::Project> native_payload(const Doc& doc, const text::FontLibrary& library) {
    const Obj root = doc.trailer().get("Root");
    if (!root.is_ref()) return std::nullopt;
    const Obj catalog = resolve_dictionary(doc, root);
    if (!catalog.is_dict()) return std::nullopt;
    const Obj source = catalog.get(pdf_io::kSourceKey);
    if (!source.is_ref() || !source.is_stream()) return std::nullopt;
    // Counted while it decodes: a small stream that inflates past the cap is refused before it
    // is ever held.
    auto decoded = source.stream_data_bounded(max_payload_bytes);
    std::optional<pdf_reader::Bytes> bytes;
    if (decoded) bytes = std::move(*decoded);
    else if (decoded.error() == Obj::StreamError::Failed) bytes = source.raw_stream_data(max_payload_bytes);
    if (!bytes) return std::nullopt;
    auto project = file_io::open(*bytes, library);
    if (!project) return std::nullopt;
    return std::move(*project);
}

std::expected<Interpreted, std::string> import_interpreted(const Doc& doc, const text::FontLibrary& library) {
    return interpret_all(doc, library, nullptr);
}

namespace {

std::expected<Interpreted, std::string> interpret_all(const Doc& doc, const text::FontLibrary& library,
                                                      EarlyReaders* early) {
    // The parser is not shared: each thread reads through a Doc of its own over the same bytes.
    // The parser repairs the page tree as it lists the pages (a page listed twice or written in
    // place becomes an object of its own, under a new number); after such a repair a reopened
    // Doc lists them too: its numbers, not the caller's, name the pages in its own objects.
    struct Reader {
        const Doc* doc = nullptr;
        std::optional<Doc> own;
        std::span<const ObjId> ids;
        std::vector<ObjId> own_ids;
        std::unordered_map<ObjId, std::uint64_t, pdf_reader::ObjIdHash> known;  // XObject costs
    };
    tbb::enumerable_thread_specific<Reader> readers;
    // The calling thread reads through the caller's Doc, which has its pages read already:
    // opening another would hold up the first pages.
    const std::thread::id caller = std::this_thread::get_id();
    const auto open_own = [&](Reader& r) {
        if (r.doc || r.own || std::this_thread::get_id() == caller) return;
        if (early) {
            if (auto ready = early->take()) {
                r.own.emplace(std::move(ready->doc));
                return;
            }
        }
        if (auto reopened = doc.reopen()) r.own.emplace(std::move(*reopened));
    };
    // The workers open theirs while this thread lists the pages, as many as the page tree says
    // will have a page to read.
    tbb::task_group opening;
    std::atomic<bool> all_taken{false};  // a reader opened after that would go unused
    const struct Opened {
        tbb::task_group& g;
        ~Opened() { g.wait(); }
    } opened{opening};
    const Obj tree = resolve_dictionary(doc, doc.root().get("Pages"));
    const std::uint64_t declared = tree ? small_count(doc, tree.get("Count")) : 0;
    const std::uint64_t others = std::min<std::uint64_t>(declared, static_cast<std::uint64_t>(tbb::this_task_arena::max_concurrency()));
    for (std::uint64_t k = 1; k < others; ++k)
        opening.run([&] {
            try {
                if (!all_taken.load(std::memory_order_relaxed)) open_own(readers.local());
            } catch (...) {
                // Left for the page loop to try again.
            }
        });

    // A plain page tree is listed from the file as written: the parser reads each page whole to
    // list it (30 µs for a small one), which held every worker up on a long document.
    std::vector<ObjId> ids;
    if (auto plain = doc.plain_page_ids())
        ids = std::move(*plain);
    else
        for (const Obj& p : doc.pages()) ids.push_back(p.id());
    if (ids.empty()) return std::unexpected(std::string("PDF has no pages"));

    // The import's fonts and faces are shared by the workers.
    auto fonts = std::make_unique<ImportFonts>(library);
    auto faces = std::make_unique<FaceFinder>(library);
    // Listing reads every page object: a tree the parser did not mend has the same numbers and
    // the same pages in every Doc, and each worker then reads only the pages it is given, without
    // listing them (a picture-heavy page's dictionary takes the parser up to 0.1 ms). What the
    // listing mended (a page's missing type, and what later versions of the parser mend) is
    // mended in the listing Doc only: then every reader lists its pages too.
    const bool relist = doc.pages_made_objects();
    const bool mended = doc.pages_mended();
    const auto reader = [&]() -> Reader& {
        Reader& r = readers.local();
        if (r.doc) return r;
        if (std::this_thread::get_id() == caller) {
            r.doc = &doc;
            r.ids = ids;
            return r;
        }
        open_own(r);
        if (!r.own) return r;
        r.doc = &*r.own;
        if (relist || mended) {
            if (r.own_ids.empty())
                for (const Obj& p : r.own->pages()) r.own_ids.push_back(p.id());
            r.ids = relist ? std::span<const ObjId>(r.own_ids) : std::span<const ObjId>(ids);
        } else {
            r.ids = ids;
        }
        return r;
    };

    // The dearest pages start first, each a task of its own: a page with a large picture or
    // hundreds of small ones, behind others on the same worker, would hold up the whole import
    // while the other workers idle. Workers weigh pages, first come first served, until every
    // page is handed out to weigh, then each starts the dearest page weighed and not taken.
    // Weighing reads only dictionaries, a few of each page, so the dearest page is known soon
    // after the workers have their readers.
    PageQueue queue(ids.size());
    PictureJobs pictures;
    // A worker reads the pictures it makes for another page through its own reader, once it has
    // one and until it lets it go.
    pictures.use_readers([&]() -> const Doc* { return readers.local().doc; });
    std::vector<PageOut> out(ids.size());
    std::atomic<std::size_t> finished{0};
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, ids.size(), 1), [&](const tbb::blocked_range<std::size_t>& r) {
        Reader& own = reader();
        // Each task interprets one page for each of its indices, whichever page that is: every
        // page is taken once, and results land at their page's place.
        for (std::size_t k = r.begin(); k != r.end(); ++k) {
            while (const auto i = queue.to_weigh()) {
                std::uint64_t cost = 0;
                if (own.doc && *i < own.ids.size()) {
                    try {
                        cost = page_cost(*own.doc, own.ids[*i], own.known);
                    } catch (...) {
                        // Weighed as nothing: the page still comes out, only later.
                    }
                }
                queue.weighed(*i, cost);
            }
            // Pictures other pages read ahead come first: such a page is the one holding up the
            // import, and this worker would otherwise reach them only when out of pages.
            while (pictures.run_one()) {
            }
            const std::size_t i = queue.take();
            if (own.doc && i < own.ids.size()) {
                const PictureJobs::Scope posting(pictures);
                out[i] = interpret_one(*own.doc, own.ids[i], library, *fonts, *faces);
                // Every page taken: this reader is done, and is freed while the others finish;
                // the last page's is freed with the rest, beside the headings pass, not before it.
                const bool last = finished.fetch_add(1, std::memory_order_relaxed) + 1 == ids.size();
                if (queue.all_taken()) {
                    all_taken.store(true, std::memory_order_relaxed);
                    if (!last) own = Reader{};
                }
            } else {
                // No reader for this thread (out of memory): an empty Letter page keeps the count.
                out[i].size = {612, 792};
                out[i].page.page_size = page::PageSize::Custom;
                out[i].page.page_custom = out[i].size;
            }
        }
    }, tbb::simple_partitioner());
    // No reader is opened while they are freed below.
    all_taken.store(true, std::memory_order_relaxed);
    opening.wait();
    if (early) early->finish();

    Interpreted result;
    std::vector<std::pair<double, double>> sizes;
    sizes.reserve(out.size());
    result.pages.reserve(out.size());
    for (PageOut& p : out) {
        sizes.push_back(p.size);
        result.pages.push_back(std::move(p.page));
    }
    result.layout = layout_of(sizes);
    // What the workers parsed and loaded is freed on the other workers while this thread (whose
    // layout settings the headings pass reads) finds the headings. Each reader holds every object
    // its worker parsed: freed one after another here, they took as long as the dearest pages.
    std::vector<Reader*> held;
    for (Reader& r : readers) held.push_back(&r);
    tbb::task_group freeing;
    freeing.run([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, held.size() + 1, 1), [&](const tbb::blocked_range<std::size_t>& r) {
            for (std::size_t i = r.begin(); i != r.end(); ++i) {
                if (i < held.size()) {
                    *held[i] = Reader{};
                } else {
                    fonts.reset();
                    faces.reset();
                }
            }
        }, tbb::simple_partitioner());
    });
    result.texts = read_page_texts(result.pages, result.layout);
    classify_headings(result.pages, result.texts);
    freeing.wait();
    return result;
}

}  // namespace

std::expected<ImportResult, std::string> import_project(std::vector<std::uint8_t> bytes,
                                                        const text::FontLibrary& library) {
    auto shared = std::make_shared<const pdf_reader::Bytes>(std::move(bytes));
    // A small file opens in well under a millisecond and may have a page or two: its workers'
    // parsers are opened as before, as many as it has pages.
    const int workers = tbb::this_task_arena::max_concurrency();
    const bool ahead = workers > 1 && shared->size() >= kEarlyReadersFrom;
    EarlyReaders early(shared, ahead ? static_cast<std::size_t>(workers - 1) : 0);
    auto doc = Doc::open(std::move(shared));
    if (!doc) return std::unexpected(doc.error());

    ImportResult result;
    if (auto project = native_payload(*doc, library)) {
        result.pages = std::move(project->pages);
        result.layout = project->layout;
        result.masters = std::move(project->masters);
        result.outlets = std::move(project->outlets);
        result.notes = std::move(project->notes);
        result.next_note_id = project->next_note_id;
        result.comments = std::move(project->comments);
        result.next_comment_id = project->next_comment_id;
        result.restored = true;
        return result;
    }

    auto interpreted = interpret_all(*doc, library, &early);
    if (!interpreted) return std::unexpected(std::move(interpreted.error()));
    result.pages = std::move(interpreted->pages);
    result.layout = interpreted->layout;
    if (result.pages.size() >= 2) result.masters = extract_furniture_masters(result.pages, std::move(interpreted->texts));
    return result;
}

}  // namespace pdf_import
