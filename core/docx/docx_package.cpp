/*
 * Opens a ZIP archive as a package and turns names inside it into bytes, text and part paths. The
 * constructor indexes entry names once, and later lookups go through that index. Each successful
 * read adds to one running total, so what a read may still take depends on the reads before it.
 * read_part builds on read by repairing the text and checking its nesting before a caller parses
 * it. main_part_path combines read_part, resolve_part_path and contains to find where the document
 * starts.
 */
#include "docx/docx_package.h"

#include <algorithm>

#include "base/utf8.h"
#include "docx/docx_xml.h"

namespace docx_import {

std::expected<Package, std::string> Package::open(std::span<const std::uint8_t> bytes) {
    auto a = zip_archive::Archive::open(bytes);
    if (!a) return std::unexpected(a.error());
    return Package(std::move(*a));
}

Package::Package(zip_archive::Archive a) : archive_(std::move(a)) {
    index_.reserve(archive_.size());
    // emplace leaves a key that is already there alone, so a second entry of the same name cannot
    // replace the first.
    for (std::size_t i = 0; i < archive_.size(); ++i) index_.emplace(std::string(archive_.name(i)), i);
}

Package::Package(Package&&) noexcept = default;
Package& Package::operator=(Package&&) noexcept = default;
Package::~Package() = default;

bool Package::contains(std::string_view name) const { return index_.contains(std::string(name)); }

std::optional<std::vector<std::uint8_t>> Package::read(std::string_view name) {
    const auto it = index_.find(std::string(name));
    if (it == index_.end()) return std::nullopt;
    auto entry = archive_.open_entry(it->second);
    if (!entry) return std::nullopt;
    // The whole package is bounded as well as each entry, so that many entries just below the
    // entry bound cannot add up to more than the container ever holds.
    const std::uint64_t left = kMaxPackageBytes - std::min(total_, kMaxPackageBytes);
    auto r = zip_archive::read_entry(std::move(*entry), std::min(kMaxPartBytes, left), true);
    if (!r) return std::nullopt;
    // Only a successful read is charged. Nothing is cached, so reading the same entry again is
    // charged again.
    total_ += r->count;
    return std::move(r->bytes);
}

// Counts tags in one pass without parsing: an opening tag adds a level, a closing tag takes one
// away, a self-closing tag does neither. "<a><b/></a>" reaches depth 1.
bool nesting_within(std::string_view text, std::size_t max) noexcept {
    std::size_t depth = 0;
    std::size_t i = 0;
    // Once no ">" is left, none will be found from any later "<" either; remembering that keeps
    // a part full of unclosed "<" linear.
    bool no_more_close = false;
    const std::size_t n = text.size();
    while (i < n) {
        if (text[i] != '<' || i + 1 >= n) {
            ++i;
            continue;
        }
        const char next = text[i + 1];
        // Only the "<" is passed over, so the scan goes on inside the comment, declaration or
        // instruction.
        if (next == '!' || next == '?') {
            i += 1;
            continue;
        }
        if (next == '/') {
            // depth is unsigned; without the test a stray closing tag would wrap it to a huge
            // value.
            if (depth > 0) --depth;
            i += 1;
            continue;
        }
        const std::size_t close = no_more_close ? std::string_view::npos : text.find('>', i + 1);
        if (close == std::string_view::npos) no_more_close = true;
        // close is at least i + 1, so close - 1 stays inside the text even for "<>".
        const bool empty = close != std::string_view::npos && text[close - 1] == '/';
        if (!empty && ++depth > max) return false;
        i = close == std::string_view::npos ? i + 1 : close + 1;
    }
    return true;
}

// Repair comes before the nesting check so that the guard sees the same text the parser will get.
// Text nested too deep gives none, just like a missing entry, but its bytes have already been
// charged to the package.
std::optional<std::string> read_part(Package& pkg, std::string_view path) {
    const auto bytes = pkg.read(path);
    if (!bytes) return std::nullopt;
    std::string text = utf8::repair(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!nesting_within(text, kMaxXmlDepth)) return std::nullopt;
    return text;
}

// Base and target are split into one list of segments, where ".." removes the last one. With base
// "word", "media/a.png" gives "word/media/a.png" and "../media/a.png" gives "media/a.png".
std::string resolve_part_path(std::string_view target, std::string_view base) {
    if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
    std::vector<std::string_view> segs;
    for (std::size_t start = 0; start < base.size();) {
        const std::size_t slash = std::min(base.find('/', start), base.size());
        if (slash > start) segs.push_back(base.substr(start, slash - start));
        start = slash + 1;
    }
    std::size_t start = 0;
    while (start <= target.size()) {
        const std::size_t slash = std::min(target.find('/', start), target.size());
        const std::string_view seg = target.substr(start, slash - start);
        start = slash + 1;
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            // A ".." with nothing left to remove is ignored, so the path cannot climb above the
            // package root.
            if (!segs.empty()) segs.pop_back();
            continue;
        }
        segs.push_back(seg);
    }
    std::string out;
    for (std::size_t k = 0; k < segs.size(); ++k) {
        if (k) out += '/';
        out += segs[k];
    }
    return out;
}

// The result is a view into the caller's string and must not outlive it.
std::string_view part_folder(std::string_view path) noexcept {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// "word/document.xml" gives "word/_rels/document.xml.rels"; a part at the top, "document.xml",
// gives "_rels/document.xml.rels".
std::string part_rels_path(std::string_view path) {
    const std::string_view folder = part_folder(path);
    const std::string_view name = folder.empty() ? path : path.substr(folder.size() + 1);
    return (folder.empty() ? std::string() : std::string(folder) + "/") + "_rels/" + std::string(name) + ".rels";
}

std::string main_part_path(Package& pkg) {
    constexpr std::string_view kUsual = "word/document.xml";
    const auto doc = parse_optional(read_part(pkg, "_rels/.rels"));
    if (!doc) return std::string(kUsual);
    std::string found;
    walk_elements(doc->node(), [&](XmlNode n) {
        if (local_name(n) != "Relationship") return true;
        const auto type = attr(n, "Type");
        const auto target = attr(n, "Target");
        // Transitional and strict documents name the relationship in different namespaces.
        if (!type || !target || !type->ends_with("/officeDocument")) return true;
        if (attr(n, "TargetMode") == std::optional<std::string_view>("External")) return true;
        std::string path = resolve_part_path(*target, "");
        // A target the package does not hold is passed over, which leaves room for another
        // relationship or the usual path.
        if (!pkg.contains(path)) return true;
        found = std::move(path);
        return false;
    });
    // The usual path is returned without checking that it exists, so reading it can still fail.
    return found.empty() ? std::string(kUsual) : found;
}

}  // namespace docx_import
