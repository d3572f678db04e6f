// The project file: "document.json" and its records.
//
// Every record type of the model that the file holds has a json::Codec: its reader takes the
// JSON value at the reader's position (object or array form, keys in any order, unknown keys
// skipped) and its writer writes every key in the record's order. Whole texts go through
// json::parse<T> and json::to_text<T>.
#pragma once

#include "base/color.h"
#include "base/document_fill.h"
#include "base/geom.h"
#include "file/json.h"
#include "text/richtext.h"

// Declares the codec of a record type; the definitions live in file_io_*.cpp.
#define PAGERA_JSON_CODEC(T)                                 \
    template <>                                              \
    struct json::Codec<T> {                                  \
        static bool read(json::Reader& r, T& out);           \
        static void write(json::Writer& w, const T& in);     \
    }

// Colour {"h", "s", "v", "a"}, all required 32-bit floats, stored as read.
PAGERA_JSON_CODEC(color::Hsva);
// Point {"x", "y"}, both required 64-bit floats.
PAGERA_JSON_CODEC(geom::Point);

// Fills: {"Solid": colour}, {"Linear": gradient} or {"Radial": gradient}.
PAGERA_JSON_CODEC(document::FillStyle);
PAGERA_JSON_CODEC(document::GradStop);
// The interior stops: every element must be a valid stop; the first 8 are kept, their
// offsets clamped to [0, 1] and put in ascending order (equal offsets keep list order).
PAGERA_JSON_CODEC(document::MidStops);

// Rich text.
PAGERA_JSON_CODEC(richtext::Align);
PAGERA_JSON_CODEC(richtext::VAlign);
PAGERA_JSON_CODEC(richtext::ListKind);
PAGERA_JSON_CODEC(richtext::TabAlign);
PAGERA_JSON_CODEC(richtext::TabLeader);
PAGERA_JSON_CODEC(richtext::TextRun);
PAGERA_JSON_CODEC(richtext::TabStop);
PAGERA_JSON_CODEC(richtext::ParagraphStyle);
PAGERA_JSON_CODEC(richtext::Paragraph);
PAGERA_JSON_CODEC(richtext::RichText);
PAGERA_JSON_CODEC(richtext::CharStyle);
PAGERA_JSON_CODEC(richtext::NamedStyle);

#undef PAGERA_JSON_CODEC

namespace file_io {

// The record writers and readers by their model names.
template <class T>
void serialize(const T& record, json::Writer& out) {
    json::Codec<T>::write(out, record);
}

template <class T>
std::expected<T, std::string> deserialize(json::Reader& in) {
    T record{};
    if (!json::Codec<T>::read(in, record)) return std::unexpected(in.error());
    return record;
}

}  // namespace file_io
