// Small PDF files written in the tests themselves: objects as PDF text, numbered from 1 in
// order, with a correct cross-reference table.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_reader.h"

namespace pdf_fixture {

// A file whose object i+1 is objects[i]; the trailer names object 1 as /Root.
inline std::string build_pdf(const std::vector<std::string>& objects, const std::string& trailer_extra = "") {
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " + trailer_extra +
           ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// A stream object with these contents; `dict` adds entries to its dictionary.
inline std::string stream(const std::string& contents, const std::string& dict = "") {
    return "<< /Length " + std::to_string(contents.size()) + " " + dict + " >>\nstream\n" + contents + "\nendstream";
}

// `raw` compressed by zlib at level 1, for /FlateDecode streams.
inline std::string zlib_deflated(const std::string& raw) {
    uLongf n = compressBound(raw.size());
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 1);
    out.resize(n);
    return out;
}

// zlib data holding `raw` in stored (uncompressed) deflate blocks, for /FlateDecode streams.
inline std::string zlib_stored(const std::string& raw) {
    std::string out = "\x78\x01";
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(~n & 0xFF);
        out += static_cast<char>((~n >> 8) & 0xFF);
        out.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xFF);
    return out;
}

// Fuzz input as objects: the catalog, then the pieces of `text` between lines "%%" as objects
// 2, 3, …, at most `max` objects in all.
inline std::vector<std::string> objects_from_text(const std::string& text, std::size_t max) {
    std::vector<std::string> objects = {"<< /Type /Catalog >>"};
    std::size_t start = 0;
    while (objects.size() < max) {
        const std::size_t cut = text.find("\n%%\n", start);
        objects.push_back(text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos) break;
        start = cut + 4;
    }
    return objects;
}

inline std::shared_ptr<const pdf_reader::Bytes> bytes_of(const std::string& s) {
    return std::make_shared<const pdf_reader::Bytes>(s.begin(), s.end());
}

// Opens a file that must open.
inline pdf_reader::Doc open_pdf(const std::string& s) { return std::move(pdf_reader::Doc::open(bytes_of(s)).value()); }

// A Separation and a DeviceN space of one ink whose full tint is the RGB colour `full` (three
// numbers), from white at no tint.
inline std::array<std::string, 2> one_ink_spaces(const std::string& full) {
    const std::string ink = "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [" + full + "] /N 1 >>";
    return {"[/Separation /Spot /DeviceRGB " + ink + "]", "[/DeviceN [/Spot] /DeviceRGB " + ink + "]"};
}

}  // namespace pdf_fixture
