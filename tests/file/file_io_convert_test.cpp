// Pages to page records and back: the page fields converted on opening, the asset list of a
// save, note areas left out, images kept or left out by their assets, tables repaired, and a
// crafted page of out-of-range values that opens and lays out.
#include "file/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <png.h>

#include "model/comments.h"
#include "model/history.h"
#include "render/image_io.h"
#include "render/scene_build.h"
#include "sample_records.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

using document::Document;
using document::Object;
using file_io::AssetList;
using file_io::AssetMap;
using file_io::Blob;

Blob bytes(std::vector<std::uint8_t> b) { return std::make_shared<const std::vector<std::uint8_t>>(std::move(b)); }

// A w × h opaque red PNG.
Blob png(std::uint32_t w, std::uint32_t h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4, 0);
    for (std::size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 3] = 255;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr));
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr));
    out.resize(size);
    return bytes(std::move(out));
}

document::ImageObject image(Blob data, std::string ext, std::uint32_t seq) {
    document::ImageObject img;
    img.data = std::move(data);
    img.ext = std::move(ext);
    img.seq = seq;
    return img;
}

document::VectorPath path_with_seq(std::uint32_t seq) {
    document::VectorPath p = samples::path(seq);
    p.shape.reset();
    return p;
}

document::ParagraphText frame_with(std::uint32_t seq, bool note_area) {
    document::ParagraphText f = samples::frame(seq, note_area);
    f.toc.reset();
    return f;
}

// Saved and opened through the JSON text, as a project file does.
Document through_text(const Document& page, AssetList& assets) {
    const file_io::PageDto dto = file_io::page_to_dto(page, assets);
    auto read = json::parse<file_io::PageDto>(json::to_text(dto));
    EXPECT_TRUE(read) << read.error();
    AssetMap map;
    for (const auto& a : assets) map.emplace(a.name, a.bytes);
    return file_io::page_from_dto(std::move(*read), map);
}

std::vector<std::string> names(const AssetList& assets) {
    std::vector<std::string> out;
    for (const auto& a : assets) out.push_back(a.name);
    return out;
}

// ---- Opening: the page fields -------------------------------------------------------------------

TEST(FileIoConvert, PageFieldsOnOpening) {
    file_io::PageDto dto;
    dto.next_seq = 0;
    EXPECT_EQ(file_io::page_from_dto(file_io::PageDto(dto), {}).next_seq, 1u);
    dto.next_seq = 40;
    EXPECT_EQ(file_io::page_from_dto(file_io::PageDto(dto), {}).next_seq, 40u);

    // The body follows "body_text" only when there is no template; then the template decides.
    struct BodyCase {
        bool body_text;
        std::optional<page::PageTemplate> tmpl;
        std::size_t template_index;
        bool body_on;
    };
    const BodyCase body_cases[] = {
        {true, std::nullopt, 0, true},
        {false, std::nullopt, 1, false},
        {false, page::PageTemplate(page::PageTemplate::Columns{3}), 3, true},
        {true, page::PageTemplate(page::PageTemplate::Blank{}), 1, false},
    };
    for (const BodyCase& c : body_cases) {
        file_io::PageDto d;
        d.body_text = c.body_text;
        d.body_template = c.tmpl;
        const Document page = file_io::page_from_dto(std::move(d), {});
        EXPECT_EQ(page.body_template.kind.index(), c.template_index);
        EXPECT_EQ(page.body_text, c.body_on);
    }

    // An empty list keeps the default styles; one style replaces them.
    file_io::PageDto styles;
    EXPECT_EQ(file_io::page_from_dto(file_io::PageDto(styles), {}).named_styles, document::default_named_styles(0));
    styles.named_styles = {richtext::NamedStyle{"Only", {}, {}, std::nullopt, std::nullopt}};
    const Document one = file_io::page_from_dto(std::move(styles), {});
    ASSERT_EQ(one.named_styles.size(), 1u);
    EXPECT_EQ(one.named_styles[0].name, "Only");

    // Brush ids past the built-in brushes name the page's own: 14 is its second.
    const auto brushes = json::parse<file_io::PageDto>(
        R"({"objects": [{"Path": {"anchors": [], "closed": false, "stroke": [0, 0, 0, 1], "stroke_on": true,
                                  "stroke_width": 1, "brush": 14, "seq": 1}}],
            "guides": [], "guides_visible": false, "snap_to_guides": false, "current_stroke_width": 1,
            "current_font": 0, "current_text_size": 12, "current_text_color": [0, 0, 0, 1], "next_seq": 2,
            "brushes": [["First", 1, 0, [1, 1, 1, 1, 1], 0.1], ["Second", 1, 0, [1, 1, 1, 1, 1], 0.1]]})");
    ASSERT_TRUE(brushes) << brushes.error();
    const Document brushed = file_io::page_from_dto(file_io::PageDto(*brushes), {});
    ASSERT_EQ(brush::builtin_count(), 13u);
    const auto second = brushed.brush_def(*brushed.objects[0].get_if<document::VectorPath>()->brush);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, "Second");

    // Without "body_no_wrap": every object that "wrap_objects" does not list, in object order.
    file_io::PageDto wraps;
    for (std::uint32_t seq : {4u, 7u, 9u}) wraps.objects.push_back(file_io::ObjectDto{path_with_seq(seq)});
    wraps.wrap_objects = {7};
    EXPECT_EQ(file_io::page_from_dto(file_io::PageDto(wraps), {}).body_no_wrap, (std::vector<std::uint32_t>{4, 9}));
    wraps.body_no_wrap = std::vector<std::uint32_t>{};
    EXPECT_TRUE(file_io::page_from_dto(std::move(wraps), {}).body_no_wrap.empty());
}

// A stored counter at or below a seq in use would number the next object as an existing one.
TEST(FileIoConvert, NextSeqAboveEverySeqOnThePage) {
    file_io::PageDto dto;
    dto.objects.push_back(file_io::ObjectDto{path_with_seq(4)});
    file_io::GroupDto group;
    group.seq = 5;
    group.children.push_back(file_io::ObjectDto{path_with_seq(12)});
    dto.objects.push_back(file_io::ObjectDto{std::move(group)});
    dto.next_seq = 5;
    Document page = file_io::page_from_dto(std::move(dto), {});
    EXPECT_EQ(page.next_seq, 13u);
    const std::size_t added = page.push_object(path_with_seq(0));
    EXPECT_EQ(page.objects[added].seq(), 13u);

    file_io::PageDto top;
    top.objects.push_back(file_io::ObjectDto{path_with_seq(0xFFFFFFFFu)});
    EXPECT_EQ(file_io::page_from_dto(std::move(top), {}).next_seq, 0xFFFFFFFFu);
}

// ---- Saving: note areas and the asset list ------------------------------------------------------

TEST(FileIoConvert, NoteAreasAreNotSaved) {
    Document page;
    page.objects = {Object(path_with_seq(1)), Object(frame_with(2, true)), Object(samples::text_object(3))};
    // A note area inside a group is not one of the page's own frames: it stays.
    document::Group g;
    g.seq = 4;
    g.children = {Object(frame_with(5, true))};
    page.objects.push_back(Object(std::move(g)));
    page.wrap_objects = {3, 2, 1, 5};
    AssetList assets;
    const file_io::PageDto dto = file_io::page_to_dto(page, assets);
    ASSERT_EQ(dto.objects.size(), 3u);
    EXPECT_EQ(dto.objects[0].kind.index(), 0u);
    EXPECT_EQ(dto.objects[1].kind.index(), 1u);
    EXPECT_EQ(dto.objects[2].kind.index(), 4u);
    EXPECT_EQ(dto.wrap_objects, (std::vector<std::uint32_t>{3, 1, 5}));
    // Always a list, also when the page's is empty.
    EXPECT_EQ(dto.body_no_wrap, std::vector<std::uint32_t>{});
    EXPECT_TRUE(dto.body_template.has_value());
}

TEST(FileIoConvert, AssetsNumberedInSaveOrderAndShared) {
    const Blob f0 = bytes({1, 2, 3}), f1 = bytes({4}), a = bytes({5}), b = bytes({6}), c = bytes({7}), d = bytes({8});
    Document first;
    first.embedded_fonts = {f0, f1};
    first.objects = {Object(path_with_seq(1)), Object(image(a, "png", 2))};
    Document second;
    // An image, then a group holding an image and a group holding an image, then an image.
    document::Group inner;
    inner.seq = 6;
    inner.children = {Object(image(c, "jpeg", 7))};
    document::Group outer;
    outer.seq = 4;
    outer.children = {Object(image(b, "png", 5)), Object(std::move(inner))};
    second.objects = {Object(image(a, "jpg", 3)), Object(std::move(outer)), Object(image(d, "png", 8))};

    AssetList assets;
    const file_io::PageDto p1 = file_io::page_to_dto(first, assets);
    const file_io::PageDto p2 = file_io::page_to_dto(second, assets);
    EXPECT_EQ(names(assets), (std::vector<std::string>{"assets/font_0.bin", "assets/font_1.bin", "assets/img_2.png",
                                                       "assets/img_3.jpg", "assets/img_4.png", "assets/img_5.jpeg",
                                                       "assets/img_6.png"}));
    EXPECT_EQ(p1.embedded_fonts, (std::vector<std::string>{"assets/font_0.bin", "assets/font_1.bin"}));
    EXPECT_EQ(std::get<file_io::ImageDto>(p1.objects[1].kind).asset, "assets/img_2.png");
    const auto& nested = std::get<file_io::GroupDto>(
        std::get<file_io::GroupDto>(p2.objects[1].kind).children[1].kind);
    const auto& jpeg = std::get<file_io::ImageDto>(nested.children[0].kind);
    EXPECT_EQ(jpeg.asset, "assets/img_5.jpeg");
    EXPECT_EQ(jpeg.ext, "jpeg");
    // The bytes are the page's own, not copies.
    const std::vector<Blob> shared = {f0, f1, a, a, b, c, d};
    for (std::size_t i = 0; i < assets.size(); ++i) EXPECT_EQ(assets[i].bytes, shared[i]) << i;

    // An extension that is not a plain word never reaches the entry's name; the record keeps it.
    for (const std::string ext : {"../../x", "", "png/", "abcdefghi"}) {
        AssetList one;
        const auto dto = file_io::object_to_dto(Object(image(a, ext, 1)), one);
        EXPECT_EQ(one[0].name, "assets/img_0.bin") << ext;
        EXPECT_EQ(std::get<file_io::ImageDto>(dto.kind).ext, ext);
    }

    // Master pages: the default page, then the even and the first.
    document::Master master;
    master.page.objects = {Object(image(a, "png", 1))};
    master.first = Document{};
    master.first->objects = {Object(image(b, "png", 1))};
    AssetList master_assets;
    const file_io::MasterDto m = file_io::master_to_dto("M", master, master_assets);
    EXPECT_EQ(names(master_assets), (std::vector<std::string>{"assets/img_0.png", "assets/img_1.png"}));
    EXPECT_EQ(m.even, std::nullopt);
    ASSERT_TRUE(m.first.has_value());
    AssetMap map;
    for (const auto& asset : master_assets) map.emplace(asset.name, asset.bytes);
    auto [name, back] = file_io::master_from_dto(file_io::MasterDto(m), map);
    EXPECT_EQ(name, "M");
    EXPECT_FALSE(back.even.has_value());
    ASSERT_TRUE(back.first.has_value());
    EXPECT_EQ(back.first->objects.size(), 1u);
}

// ---- Opening: images, fonts and tables by their assets ------------------------------------------

TEST(FileIoConvert, ImagesByTheirAssets) {
    const Blob good = png(3, 2);
    Blob cut = bytes(std::vector<std::uint8_t>(good->begin(), good->begin() + 40));  // header, then nothing
    const Blob strange = bytes({'G', 'I', 'F', '8', '9', 'a', 0, 0});
    const AssetMap map = {{"assets/img_0.png", good}, {"assets/img_1.png", cut}, {"assets/img_2.gif", strange}};

    auto open = [&](std::string asset) {
        file_io::ImageDto dto = samples::image_dto();
        dto.asset = std::move(asset);
        return file_io::object_from_dto(file_io::ObjectDto{dto}, map);
    };
    const auto decoded = open("assets/img_0.png");
    ASSERT_TRUE(decoded);
    const auto& img = *decoded->get_if<document::ImageObject>();
    EXPECT_EQ(img.data, good);
    EXPECT_EQ(img.image.width, 3u);
    EXPECT_EQ(img.image.height, 2u);
    // Decoded when first drawn, not when opened nor when the scene is built: the scene holds the
    // object's own pixels, for the renderer to decode as large as it draws them.
    EXPECT_FALSE(img.image.rgba.ready());
    vg::Scene drawn;
    scene_build::draw_object(drawn, *decoded, text::FontLibrary(), {}, geom::Affine::identity(), {});
    const vg::ImageCmd* cmd = nullptr;
    for (const vg::Command& c : drawn.commands())
        if (!cmd) cmd = std::get_if<vg::ImageCmd>(&c);
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->image, img.image);
    EXPECT_FALSE(img.image.rgba.ready());
    ASSERT_TRUE(img.image.rgba);
    EXPECT_EQ(*img.image.rgba, *image_io::decode(*good)->rgba);
    EXPECT_EQ(img.ext, "png");
    EXPECT_EQ(img.xform, samples::image_dto().xform);
    EXPECT_EQ(img.border, samples::image_dto().border);
    EXPECT_EQ(img.seq, samples::image_dto().seq);

    // Bytes that do not decode keep their object: no pixels, the size the header declares, or a
    // stand-in box when there is none.
    const auto damaged = open("assets/img_1.png");
    ASSERT_TRUE(damaged);
    const auto& dimg = *damaged->get_if<document::ImageObject>();
    EXPECT_EQ(dimg.data, cut);
    EXPECT_FALSE(dimg.image.rgba);
    EXPECT_EQ(dimg.image.width, 3u);
    EXPECT_EQ(dimg.image.height, 2u);
    const auto other = open("assets/img_2.gif");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->get_if<document::ImageObject>()->image.width, file_io::kUnknownImageSide);
    EXPECT_FALSE(other->bbox().is_empty());

    // Drawn, an image without pixels is a grey box over its pixel grid instead of an image.
    vg::Scene scene;
    scene_build::draw_object(scene, *damaged, text::FontLibrary(), {}, geom::Affine::identity(), {});
    int boxes = 0;
    for (const vg::Command& cmd : scene.commands()) {
        EXPECT_FALSE(std::holds_alternative<vg::ImageCmd>(cmd));
        const auto* fill = std::get_if<vg::FillCmd>(&cmd);
        if (fill && fill->paint == vg::Paint(scene_build::kUndecodedImage)) {
            ++boxes;
            EXPECT_EQ(fill->transform, dimg.xform);
            EXPECT_EQ(fill->path, geom::rect_path(geom::Rect{0, 0, 3, 2}));
        }
    }
    EXPECT_EQ(boxes, 1);

    // A missing asset leaves the image out, of a group too; the group stays.
    EXPECT_FALSE(open("assets/img_9.png"));
    file_io::GroupDto group;
    group.children = {file_io::ObjectDto{samples::image_dto()}};
    group.children[0].kind = [] {
        file_io::ImageDto d = samples::image_dto();
        d.asset = "nowhere";
        return d;
    }();
    const auto empty_group = file_io::object_from_dto(file_io::ObjectDto{group}, map);
    ASSERT_TRUE(empty_group);
    EXPECT_TRUE(empty_group->get_if<document::Group>()->children.empty());

    // Saving writes the undecodable bytes back as they were.
    Document page;
    page.objects = {*damaged, *other};
    AssetList assets;
    const Document again = through_text(page, assets);
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].bytes, cut);
    EXPECT_EQ(assets[1].bytes, strange);
    ASSERT_EQ(again.objects.size(), 2u);
    EXPECT_EQ(*again.objects[0].get_if<document::ImageObject>()->data, *cut);
}

TEST(FileIoConvert, MissingFontKeepsItsPlace) {
    file_io::PageDto dto;
    dto.embedded_fonts = {"assets/font_0.bin", "assets/font_1.bin"};
    const Blob font1 = bytes({1, 2, 3});
    Document page = file_io::page_from_dto(std::move(dto), {{"assets/font_1.bin", font1}});
    ASSERT_EQ(page.embedded_fonts.size(), 2u);
    EXPECT_EQ(page.embedded_fonts[0], nullptr);
    EXPECT_EQ(page.embedded_fonts[1], font1);
    EXPECT_EQ(page.embedded_font_data().size(), 2u);

    // Saved again, the gap is an empty entry and the second font keeps its number.
    AssetList assets;
    const file_io::PageDto saved = file_io::page_to_dto(page, assets);
    EXPECT_EQ(saved.embedded_fonts, (std::vector<std::string>{"assets/font_0.bin", "assets/font_1.bin"}));
    ASSERT_NE(assets[0].bytes, nullptr);
    EXPECT_TRUE(assets[0].bytes->empty());
    EXPECT_EQ(assets[1].bytes, font1);
}

TEST(FileIoConvert, TablesPassThroughTheGridRepair) {
    const document::TableObject good = samples::table();
    ASSERT_TRUE(good.is_well_formed());
    const auto same = file_io::object_from_dto(file_io::ObjectDto{good}, {});
    const auto& kept = *same->get_if<document::TableObject>();
    EXPECT_TRUE(kept == good);
    EXPECT_EQ(kept.row_heights, good.row_heights);

    document::TableObject bad = samples::table();
    bad.cells[1].pop_back();            // a short row
    bad.cells.push_back({});            // an empty one
    bad.row_heights = {22};             // one height for three rows
    bad.cells[0][0].row_span = 9;       // beyond the grid
    bad.cells[1][0].col_span = 0;       // half covered
    bad.col_widths.push_back(40);       // a column no row has
    const auto repaired = file_io::object_from_dto(file_io::ObjectDto{bad}, {});
    const auto& t = *repaired->get_if<document::TableObject>();
    EXPECT_TRUE(t.is_well_formed());
    EXPECT_EQ(t.rows(), 3u);
    EXPECT_EQ(t.cols(), 3u);
    EXPECT_EQ(t.row_heights.size(), 3u);
    EXPECT_EQ(t.cells[0][0].content, good.cells[0][0].content);
}

// Every record of a page survives page → record → text → record → page.
TEST(FileIoConvert, PageRoundTripKeepsTheEditedState) {
    Document page;
    page.objects = {Object(path_with_seq(1)), Object(samples::text_object(2)), Object(image(png(4, 4), "png", 3)),
                    Object(frame_with(4, false)), Object(samples::table(5))};
    document::Group g;
    g.seq = 6;
    g.clip = path_with_seq(0);
    g.wrap = true;
    g.wrap_margins = {1, 2, 3, 4};
    g.children = {Object(image(png(2, 2), "png", 7)), Object(path_with_seq(8))};
    page.objects.push_back(Object(std::move(g)));
    page.guides = {{true, 10}};
    page.background = samples::col(0.5f);
    page.page_size = page::PageSize::A5;
    page.orientation = page::Orientation::Landscape;
    page.body_template = page::PageTemplate(samples::blocks());
    page.wrap_objects = {1, 5};
    page.body_no_wrap = {2};
    page.body_wrap_box = {5};
    page.body_wrap_margin = {{1, {1, 2, 3, 4}}};
    page.wrap_loose = page.kerning = true;
    page.brushes = {samples::spray_brush()};
    page.embedded_fonts = {bytes({9, 9})};
    page.master = "M";
    page.layer_names = {{2, "Top"}};
    page.next_seq = 9;

    AssetList assets;
    const Document back = through_text(page, assets);
    EXPECT_TRUE(history::edited_eq(back, page));
    EXPECT_EQ(back.layer_names, page.layer_names);
    EXPECT_EQ(back.next_seq, 9u);
    EXPECT_EQ(back.current_stroke, page.current_stroke);
    EXPECT_EQ(back.current_text_color, page.current_text_color);
    EXPECT_EQ(back.char_styles, page.char_styles);
}

// ---- A page of values the readers take without a range test -------------------------------------

// The fonts of the machine when they are there; an empty library otherwise.
text::FontLibrary test_fonts() {
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(dejavu)) return text::FontLibrary();
    return text::FontLibrary({text::FontFace{"DejaVu Sans", dejavu, 0}});
}

TEST(FileIoConvert, CraftedValuesOpenAndLayOut) {
    // A spray brush without spacing, a polygon of four billion sides, a dash of zeros, codes far
    // beyond their tables, a frame of no columns, texts without paragraphs, a damaged table.
    const std::string text = R"({
      "objects": [
        {"Path": {"blend": 200, "cap": 9, "join": 7, "arrow_start": 200, "arrow_end": 3,
                  "anchors": [{"point": [0, 0]}, {"point": [100, 0]}, {"point": [100, 100]}],
                  "closed": false, "stroke": [0, 0, 0, 1], "stroke_on": true, "stroke_width": 4,
                  "dash": [0, 0, 0], "brush": 13, "opacity": 7,
                  "shape": {"kind": "Polygon", "center": [50, 50], "radius": 40, "rotation": 0,
                            "count": 4000000000, "ratio": 9, "corner": -3},
                  "seq": 1}},
        {"Paragraph": {"blend": 250, "xform": [1, 0, 0, 1, 10, 10],
                       "frame": {"kind": {"Box": [200]}, "columns": 0, "column_gap": -5, "inset": -1,
                                 "border": {"color": [0, 0, 0, 1], "style": 200}},
                       "content": {"paragraphs": []}, "seq": 2}},
        {"Text": [1, 255, null, [1, 0, 0, 1, 0, 0], {"paragraphs": []}, null, 3]},
        {"Table": {"xform": [1, 0, 0, 1, 0, 0], "col_widths": [50, -10, 30], "row_heights": [],
                   "cells": [[{"content": {"paragraphs": []}, "col_span": 4000000000, "row_span": 7}],
                             [],
                             [{"content": {"paragraphs": []}, "col_span": 0, "row_span": 1},
                              {"content": {"paragraphs": []}}, {"content": {"paragraphs": []}},
                              {"content": {"paragraphs": []}}]],
                   "internal": {"color": [0, 0, 0, 1], "style": 99}, "external": {"color": [0, 0, 0, 1]},
                   "inset": -20, "seq": 4}},
        {"Group": {"children": [{"Path": {"anchors": [], "closed": true, "stroke": [0, 0, 0, 1],
                                          "stroke_on": true, "stroke_width": 0, "dash": [], "seq": 6}}],
                   "blend": 255, "wrap": true, "wrap_margins": [-5, 1e300, 0, 0], "seq": 5}},
        {"Image": {"asset": "assets/img_0.bin", "ext": "bin", "xform": [1, 0, 0, 1, 0, 0], "blend": 200,
                   "border": {"color": [0, 0, 0, 1], "style": 7}, "seq": 7}}
      ],
      "guides": [], "guides_visible": true, "snap_to_guides": false,
      "current_stroke_width": 2, "current_font": 99, "current_text_size": 12,
      "current_text_color": [0, 0, 0, 1], "next_seq": 8,
      "brushes": [{"name": "Dust", "roundness": -1, "angle": 0, "profile": [-1, 0, 0, 0, -1], "min": -2,
                   "kind": {"Spray": {"spacing": 0, "scatter": -1, "size": 0}}}],
      "body_template": {"Columns": 0}
    })";
    auto dto = json::parse<file_io::PageDto>(text);
    ASSERT_TRUE(dto) << dto.error();
    Document page = file_io::page_from_dto(std::move(*dto), {{"assets/img_0.bin", bytes({1, 2, 3})}});
    ASSERT_EQ(page.objects.size(), 6u);
    const auto* path = page.objects[0].get_if<document::VectorPath>();
    EXPECT_EQ(path->blend, 200);  // kept as read
    EXPECT_EQ(path->shape->count, 4000000000u);
    EXPECT_EQ(page.objects[1].get_if<document::ParagraphText>()->frame.columns, 0u);

    // Every consumer of the model and the text layout copes.
    const text::FontLibrary fonts = test_fonts();
    const auto embedded = page.embedded_font_data();
    for (Object& obj : page.objects) {
        (void)obj.bbox();
        (void)obj.label();
        (void)obj.transformed(geom::Affine::scale(2));
        std::vector<document::WrapOutline> outlines;
        document::collect_wrap_outlines(obj, outlines);
        (void)document::wrap_polygon(obj, 64);
        std::vector<const richtext::RichText*> texts;
        obj.rich_contents(texts);
        for (const richtext::RichText* t : texts) (void)comments::ranges(*t);
    }
    EXPECT_EQ(document::blend_mode(path->blend), document::BlendMode::Normal);
    EXPECT_LE(path->shape->vertices().size(), document::kMaxShapeCount);
    EXPECT_LE(path->shape->anchors().size(), 2 * document::kMaxShapeCount);
    (void)path->to_bez();
    (void)path->arrowheads();
    (void)document::path_shadow_silhouette(*path);
    const auto brush = page.brush_def(13);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->name, "Dust");
    if (const auto dots = brush::spray_with(*path, *brush)) {
        EXPECT_LE(dots->elements().size(), 6 * brush::kMaxSprayDots);
    }
    (void)brush::outline_with(*path, *brush);

    auto& frame = *page.objects[1].get_if<document::ParagraphText>();
    EXPECT_GE(frame.frame.usable_width(), 1.0);
    frame.layout = std::make_shared<const text_layout::LaidOut>(
        text_layout::layout(frame.content, fonts, embedded, frame.frame.usable_width()));
    EXPECT_TRUE(std::isfinite(frame.content_height()));
    (void)frame.local_corners();

    auto& point = *page.objects[2].get_if<document::TextObject>();
    point.relayout(fonts, embedded);
    (void)point.baseline_owned();
    (void)point.caret_at_point(fonts, embedded, {1, 1});

    auto& table = *page.objects[3].get_if<document::TableObject>();
    ASSERT_TRUE(table.is_well_formed());
    table.relayout_cells(fonts, embedded);
    EXPECT_EQ(table.row_heights.size(), table.rows());
    for (std::size_t r = 0; r < table.rows(); ++r)
        for (std::size_t c = 0; c < table.cols(); ++c) {
            (void)table.anchor_of(r, c);
            (void)table.cell_rect(r, c);
        }
    (void)table.cell_at_local(10, 10);
    table.insert_row(1);
    table.insert_col(9);
    table.merge(0, 0, 5, 5);
    table.split(0, 0);
    table.delete_row(0);
    table.delete_col(0);
    EXPECT_TRUE(table.is_well_formed());

    // Drawn into a scene and rendered.
    vg::Scene scene;
    for (const Object& obj : page.objects)
        scene_build::draw_object(scene, obj, fonts, embedded, geom::Affine::identity(), page.brushes);
    EXPECT_FALSE(scene.empty());
    const vg::Raster raster = vg::render_to_raster(scene, vg::RenderTarget{120, 120, vg::Color{1, 1, 1, 1}, {}});
    EXPECT_EQ(raster.width, 120);

    // Page-level consumers: the body template of no columns, the undo comparison.
    const auto blocks = page.body_template.body_blocks(page::Margins{36, 36, 36, 36}, 0, 612, 792);
    EXPECT_EQ(blocks.size(), 1u);
    history::History h(page);
    EXPECT_FALSE(h.checkpoint(page, false));
}

}  // namespace
