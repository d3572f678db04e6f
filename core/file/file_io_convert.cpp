// Pages to page records and back: objects, groups, images with their archive entries, the
// embedded fonts, and the page fields whose saved form differs from the model.
#include "file/file_io.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "render/image_io.h"

namespace file_io {
namespace {

// What an asset without bytes (a page font that could not be found when the page was opened)
// is saved as, so that the later fonts keep their places.
const Blob& empty_blob() {
    static const Blob empty = std::make_shared<const std::vector<std::uint8_t>>();
    return empty;
}

// The extension as it may stand in an archive entry's name: letters and digits, at most eight,
// so that a name never reaches outside "assets/"; anything else is saved as "bin".
std::string_view entry_ext(std::string_view ext) {
    const bool plain = !ext.empty() && ext.size() <= 8 &&
                       std::all_of(ext.begin(), ext.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                       });
    return plain ? ext : std::string_view("bin");
}

bool is_note_area(const document::Object& obj) {
    const auto* frame = obj.get_if<document::ParagraphText>();
    return frame && frame->frame.note_area;
}

// The largest seq of the objects, groups' children included.
std::uint32_t largest_seq(const std::vector<document::Object>& objects) {
    std::uint32_t top = 0;
    for (const document::Object& obj : objects) {
        top = std::max(top, obj.seq());
        if (const auto* g = obj.get_if<document::Group>()) top = std::max(top, largest_seq(g->children));
    }
    return top;
}

}  // namespace

// ---- Saving -------------------------------------------------------------------------------------

namespace {

struct ToDto {
    AssetList& assets;
    ObjectDto operator()(const document::ImageObject& img) const {
        ImageDto dto;
        dto.asset = fmt::format("assets/img_{}.{}", assets.size(), entry_ext(img.ext));
        assets.push_back({dto.asset, img.data ? img.data : empty_blob()});
        dto.ext = img.ext;
        dto.xform = img.xform;
        dto.opacity = img.opacity;
        dto.blend = img.blend;
        dto.shadow = img.shadow;
        dto.border = img.border;
        dto.seq = img.seq;
        return ObjectDto{std::move(dto)};
    }
    ObjectDto operator()(const document::Group& g) const {
        GroupDto dto;
        dto.children.reserve(g.children.size());
        for (const document::Object& child : g.children) dto.children.push_back(object_to_dto(child, assets));
        dto.clip = g.clip;
        dto.opacity = g.opacity;
        dto.blend = g.blend;
        dto.shadow = g.shadow;
        dto.wrap = g.wrap;
        dto.wrap_margins = g.wrap_margins;
        dto.wrap_box = g.wrap_box;
        dto.seq = g.seq;
        return ObjectDto{std::move(dto)};
    }
    template <class T>
    ObjectDto operator()(const T& value) const {
        return ObjectDto{value};
    }
};

}  // namespace

ObjectDto object_to_dto(const document::Object& obj, AssetList& assets) {
    return std::visit(ToDto{assets}, obj.kind);
}

PageDto page_to_dto(const document::Document& page, AssetList& assets) {
    PageDto dto;
    // Note areas are made anew by the note layout; only the page's own list is searched.
    std::vector<std::uint32_t> note_areas;
    for (const document::Object& obj : page.objects)
        if (is_note_area(obj)) note_areas.push_back(obj.seq());
    std::sort(note_areas.begin(), note_areas.end());
    const auto is_note_seq = [&](std::uint32_t seq) {
        return std::binary_search(note_areas.begin(), note_areas.end(), seq);
    };

    // Fonts come before the page's images in the asset list.
    dto.embedded_fonts.reserve(page.embedded_fonts.size());
    for (const document::FontBlob& font : page.embedded_fonts) {
        std::string name = fmt::format("assets/font_{}.bin", assets.size());
        assets.push_back({name, font ? font : empty_blob()});
        dto.embedded_fonts.push_back(std::move(name));
    }

    dto.objects.reserve(page.objects.size() - note_areas.size());
    for (const document::Object& obj : page.objects)
        if (!is_note_area(obj)) dto.objects.push_back(object_to_dto(obj, assets));

    dto.wrap_objects.reserve(page.wrap_objects.size());
    for (std::uint32_t seq : page.wrap_objects)
        if (note_areas.empty() || !is_note_seq(seq)) dto.wrap_objects.push_back(seq);

    dto.guides = page.guides;
    dto.guides_visible = page.guides_visible;
    dto.margins_visible = page.margins_visible;
    dto.snap_to_guides = page.snap_to_guides;
    dto.snap_to_margins = page.snap_to_margins;
    dto.current_fill = page.current_fill;
    dto.current_stroke = page.current_stroke;
    dto.current_stroke_width = page.current_stroke_width;
    dto.current_brush = page.current_brush;
    dto.current_font = page.current_font;
    dto.current_text_size = page.current_text_size;
    dto.current_text_color = page.current_text_color;
    dto.next_seq = page.next_seq;
    dto.brushes = page.brushes;
    dto.named_styles = page.named_styles;
    dto.char_styles = page.char_styles;
    dto.orientation = page.orientation;
    dto.page_size = page.page_size;
    dto.page_custom = page.page_custom;
    dto.background = page.background;
    dto.body_text = page.body_text;
    dto.body_template = page.body_template;
    dto.body_no_wrap = page.body_no_wrap;
    dto.body_wrap_box = page.body_wrap_box;
    dto.body_wrap_margin = page.body_wrap_margin;
    dto.wrap_loose = page.wrap_loose;
    dto.kerning = page.kerning;
    dto.master = page.master;
    dto.layer_names = page.layer_names;
    return dto;
}

MasterDto master_to_dto(const std::string& name, const document::Master& master, AssetList& assets) {
    MasterDto dto;
    dto.name = name;
    dto.page = page_to_dto(master.page, assets);
    if (master.even) dto.even = page_to_dto(*master.even, assets);
    if (master.first) dto.first = page_to_dto(*master.first, assets);
    return dto;
}

// ---- Opening ------------------------------------------------------------------------------------

namespace {

struct FromDto {
    const AssetMap& assets;
    std::optional<document::Object> operator()(ImageDto& dto) const {
        const auto found = assets.find(dto.asset);
        if (found == assets.end()) return std::nullopt;
        document::ImageObject img;
        img.data = found->second ? found->second : empty_blob();
        // Pixels are made when the picture is first drawn. Bytes this build cannot decode stay
        // with the object, to be saved again as they were; the picture shows as a box of its
        // declared size until then.
        if (auto lazy = image_io::deferred(img.data)) {
            img.image = std::move(*lazy);
        } else if (auto decoded = image_io::decode(*img.data)) {
            img.image = std::move(*decoded);
        } else {
            const auto size = image_io::declared_size(*img.data);
            img.image.width = size ? size->first : kUnknownImageSide;
            img.image.height = size ? size->second : kUnknownImageSide;
        }
        img.ext = std::move(dto.ext);
        img.xform = dto.xform;
        img.opacity = dto.opacity;
        img.blend = dto.blend;
        img.shadow = std::move(dto.shadow);
        img.border = std::move(dto.border);
        img.seq = dto.seq;
        return document::Object(std::move(img));
    }
    std::optional<document::Object> operator()(GroupDto& dto) const {
        document::Group g;
        g.children.reserve(dto.children.size());
        for (ObjectDto& child : dto.children)
            if (auto obj = object_from_dto(std::move(child), assets)) g.children.push_back(std::move(*obj));
        g.clip = std::move(dto.clip);
        g.opacity = dto.opacity;
        g.blend = dto.blend;
        g.shadow = std::move(dto.shadow);
        g.wrap = dto.wrap;
        g.wrap_margins = dto.wrap_margins;
        g.wrap_box = dto.wrap_box;
        g.seq = dto.seq;
        return document::Object(std::move(g));
    }
    std::optional<document::Object> operator()(document::TableObject& t) const {
        // Outside data: rows of other lengths, lists that disagree with the grid or spans
        // beyond it would be read out of range later.
        if (!t.is_well_formed()) t.repair();
        return document::Object(std::move(t));
    }
    template <class T>
    std::optional<document::Object> operator()(T& value) const {
        return document::Object(std::move(value));
    }
};

}  // namespace

std::optional<document::Object> object_from_dto(ObjectDto&& dto, const AssetMap& assets) {
    return std::visit(FromDto{assets}, dto.kind);
}

document::Document page_from_dto(PageDto&& dto, const AssetMap& assets) {
    document::Document page;
    page.objects.reserve(dto.objects.size());
    for (ObjectDto& obj : dto.objects)
        if (auto o = object_from_dto(std::move(obj), assets)) page.objects.push_back(std::move(*o));

    page.guides = std::move(dto.guides);
    page.guides_visible = dto.guides_visible;
    page.margins_visible = dto.margins_visible;
    page.snap_to_guides = dto.snap_to_guides;
    page.snap_to_margins = dto.snap_to_margins;
    page.current_fill = std::move(dto.current_fill);
    page.current_stroke = dto.current_stroke;
    page.current_stroke_width = dto.current_stroke_width;
    page.current_brush = dto.current_brush;
    page.current_font = dto.current_font;
    page.current_text_size = dto.current_text_size;
    page.current_text_color = dto.current_text_color;
    page.brushes = std::move(dto.brushes);
    page.char_styles = std::move(dto.char_styles);
    page.orientation = dto.orientation;
    page.page_size = dto.page_size;
    page.page_custom = dto.page_custom;
    page.background = dto.background;
    page.wrap_objects = std::move(dto.wrap_objects);
    page.body_wrap_box = std::move(dto.body_wrap_box);
    page.body_wrap_margin = std::move(dto.body_wrap_margin);
    page.wrap_loose = dto.wrap_loose;
    page.kerning = dto.kerning;
    page.master = std::move(dto.master);
    page.layer_names = std::move(dto.layer_names);

    // A stored counter at or below a seq in use would number the next object as an existing
    // one, and the wrap lists and bookmarks would then name both.
    const std::uint32_t top = largest_seq(page.objects);
    page.next_seq = std::max({dto.next_seq, std::uint32_t{1},
                              top == std::numeric_limits<std::uint32_t>::max() ? top : top + 1});

    if (!dto.named_styles.empty()) page.named_styles = std::move(dto.named_styles);

    page.body_template = dto.body_template ? std::move(*dto.body_template)
                         : dto.body_text    ? page::PageTemplate(page::PageTemplate::Margins{})
                                            : page::PageTemplate(page::PageTemplate::Blank{});
    page.body_text = page.body_template.has_body();

    if (dto.body_no_wrap) {
        page.body_no_wrap = std::move(*dto.body_no_wrap);
    } else {
        const std::unordered_set<std::uint32_t> wrapped(page.wrap_objects.begin(), page.wrap_objects.end());
        for (const document::Object& obj : page.objects)
            if (!wrapped.contains(obj.seq())) page.body_no_wrap.push_back(obj.seq());
    }

    // A font whose asset is missing keeps its place, empty, so that runs naming a later font
    // by its index still find it.
    page.embedded_fonts.reserve(dto.embedded_fonts.size());
    for (const std::string& name : dto.embedded_fonts) {
        const auto found = assets.find(name);
        page.embedded_fonts.push_back(found != assets.end() ? found->second : nullptr);
    }
    return page;
}

std::pair<std::string, document::Master> master_from_dto(MasterDto&& dto, const AssetMap& assets) {
    document::Master master;
    master.page = page_from_dto(std::move(dto.page), assets);
    if (dto.even) master.even = page_from_dto(std::move(*dto.even), assets);
    if (dto.first) master.first = page_from_dto(std::move(*dto.first), assets);
    return {std::move(dto.name), std::move(master)};
}

}  // namespace file_io
