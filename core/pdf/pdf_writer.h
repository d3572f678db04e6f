// The low-level PDF writer of the export: PDF values built as text, indirect objects written
// in the order they are given (their numbers are the caller's), content streams, and the
// cross-reference table with the trailer. The object numbers and the file order are fixed by
// the export itself, which is why this is our own small layer and not a library's writer.
//
// Every number is written as a 32-bit float in fixed notation, the shortest form that reads
// back as the same float (612 → "612", 0.33333334f → "0.33333334"); −0 is written "0", and a
// value that is not finite is written as 0, since PDF has neither exponents nor infinities.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pdf_writer {

using ObjNum = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;

// The largest object number a PDF may hold.
inline constexpr ObjNum kMaxObject = 2147483647;

// Appends `v` in the number form above.
void append_number(std::string& out, float v);
std::string number(float v);

// The object numbers of one export, handed out in order from `first`. Past kMaxObject it
// gives 0, which the writer refuses, so an exhausted counter makes the file fail as a whole.
class Counter {
public:
    explicit Counter(ObjNum first = 3) : next_(first) {}
    ObjNum next() noexcept {
        if (next_ == 0 || next_ > kMaxObject) return 0;
        return next_++;
    }
    // The number next() would give, without taking it.
    ObjNum peek() const noexcept { return next_ > kMaxObject ? 0 : next_; }

private:
    ObjNum next_;
};

// PDF syntax for values, separated by single spaces. Dictionaries and arrays are opened and
// closed explicitly; `balanced` tells whether every one opened was closed.
class Value {
public:
    Value& dict();      // "<<"
    Value& end_dict();  // ">>"
    Value& array();     // "["
    Value& end_array(); // "]"
    // A dictionary key: a name.
    Value& key(std::string_view name) { return this->name(name); }
    // "/name", with delimiters, white space and bytes outside the printable ASCII range
    // written as #xx.
    Value& name(std::string_view name);
    Value& num(float v);
    Value& integer(std::int64_t v);
    Value& boolean(bool v);
    Value& null();
    Value& ref(ObjNum n);  // "n 0 R"
    // A literal string: "(", the bytes with "(", ")" and "\" escaped and bytes outside the
    // printable range written as octal escapes, ")".
    Value& text(std::string_view bytes);
    // A hexadecimal string of the bytes, in uppercase.
    Value& hex(std::span<const std::uint8_t> bytes);
    // Several numbers at once.
    Value& nums(std::span<const float> vs);
    // An array of numbers.
    Value& num_array(std::span<const float> vs);

    const std::string& str() const noexcept { return out_; }
    bool balanced() const noexcept { return depth_ == 0 && !broken_; }

private:
    void sep();
    std::string out_;
    int depth_ = 0;
    bool broken_ = false;
};

// A page content stream: operators with their operands, one operation per line.
class Content {
public:
    // Operands, then the operator.
    Content& op(std::string_view op, std::initializer_list<float> operands = {});
    Content& op(std::string_view op, std::span<const float> operands);
    // "[lengths] phase d": a dash pattern (an empty one for solid lines).
    Content& dash(std::span<const float> lengths, float phase);
    // "/name op" (gs, sh, Do, cs …).
    Content& name_op(std::string_view name, std::string_view op);
    // "/font size Tf".
    Content& font(std::string_view name, float size);
    // A string of 2-byte codes as a hexadecimal string, then the operator ("Tj").
    Content& codes(std::span<const std::uint16_t> codes, std::string_view op);
    // "/Span <</ActualText <FEFF…>>> BDC": what the marked content up to the next "EMC" reads
    // as, in place of its glyphs' own text.
    Content& begin_actual_text(char32_t c);

    const std::string& str() const noexcept { return out_; }
    std::string take() noexcept { return std::move(out_); }

private:
    std::string out_;
};

// zlib (FlateDecode) data of `data` at compression level `level` (0 to 9).
Bytes deflate(std::span<const std::uint8_t> data, int level);

// One PDF file being written: the header, then indirect objects in call order.
class Writer {
public:
    // Starts with the file header: "%PDF-1.7", a comment line of four bytes 0x80 (marking the
    // file as binary), an empty line.
    Writer();

    // Writes "n 0 obj", the value, "endobj". Refused (the file then fails in finish()) when n
    // is 0, above kMaxObject, already written, or the value is unbalanced.
    void object(ObjNum n, const Value& value);
    // A stream object: `dict` holds the dictionary's entries without "<<" and ">>" (keys and
    // values only); /Length is added after them.
    void stream(ObjNum n, const Value& dict, std::span<const std::uint8_t> data);
    void stream(ObjNum n, const Value& dict, std::string_view data) {
        stream(n, dict, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    }

    // Appends the cross-reference table (every number from 0 to the largest written; numbers
    // never written are free entries) and the trailer with /Root `root`, and gives the bytes.
    // The message tells the first refused object.
    std::expected<Bytes, std::string> finish(ObjNum root) &&;

    std::size_t size() const noexcept { return out_.size(); }

private:
    bool begin(ObjNum n);
    std::string out_;
    std::vector<std::uint64_t> offsets_;  // by object number; 0 = not written
    std::string error_;
};

}  // namespace pdf_writer
