// Content streams: the tokenizer that turns decoded content into operations with typed
// operands, bounded for hostile input.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>

#include "base/numeric.h"

#include "pdf/pdf_import.h"

namespace pdf_import {

namespace {

// Byte classes, looked up once per byte: the tokenizer's loops run over every byte of content.
constexpr std::uint8_t kWhite = 1, kDelim = 2;
constexpr std::array<std::uint8_t, 256> kClass = [] {
    std::array<std::uint8_t, 256> t{};
    for (const char c : {' ', '\n', '\r', '\t', '\f', '\0'}) t[static_cast<std::uint8_t>(c)] = kWhite;
    for (const char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) t[static_cast<std::uint8_t>(c)] = kDelim;
    return t;
}();

bool is_white(std::uint8_t c) noexcept { return kClass[c] == kWhite; }
bool is_delim(std::uint8_t c) noexcept { return kClass[c] == kDelim; }

int hex_value(std::uint8_t c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A word read as a number: an integer, or a real with its value when the quick reading is
// exact (else the value is read from its digits).
struct ScannedNumber {
    bool real = false;
    bool negative = false;
    bool exact = false;  // `value` holds the correctly rounded real
    std::int64_t integer = 0;
    double value = 0;
};

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// An integer or real as written (an optional sign, digits and at most one point, a digit
// among them); nothing for other words. An integer too long for 64 bits is a real.
std::optional<ScannedNumber> scan_number(std::string_view w) {
    ScannedNumber n;
    std::size_t i = 0;
    if (!w.empty() && (w[0] == '+' || w[0] == '-')) {
        n.negative = w[0] == '-';
        i = 1;
    }
    // Up to 19 digits the mantissa is exact in 64 bits; longer numbers (leading zeros
    // included) take the library's reading below.
    std::uint64_t mantissa = 0;
    std::size_t digits = 0, whole = 0;
    bool point = false;
    for (; i < w.size(); ++i) {
        const auto d = static_cast<unsigned>(static_cast<unsigned char>(w[i])) - unsigned{'0'};
        if (d < 10) {
            mantissa = mantissa * 10 + d;
            ++digits;
        } else if (w[i] == '.' && !point) {
            point = true;
            whole = digits;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    if (!point && digits <= 18) {
        const auto v = static_cast<std::int64_t>(mantissa);
        n.integer = n.negative ? -v : v;
        return n;
    }
    if (!point) {
        // As many digits as 64 bits might hold: the library decides.
        const std::string_view body = w.substr(w[0] == '+' || w[0] == '-' ? 1 : 0);
        std::int64_t v = 0;
        const auto r = std::from_chars(body.data(), body.data() + body.size(), v);
        if (r.ec == std::errc() && r.ptr == body.data() + body.size()) {
            n.integer = n.negative ? -v : v;
            return n;
        }
    }
    n.real = true;
    // A mantissa exact in a double over an exact power of ten: one correctly rounded division,
    // the value the library's reading gives.
    constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
    const std::size_t fraction = point ? digits - whole : 0;
    if (digits <= 19 && mantissa <= kExactMantissa && fraction < std::size(kPow10)) {
        const double v = static_cast<double>(mantissa) / kPow10[fraction];
        n.value = n.negative ? -v : v;
        n.exact = true;
    }
    return n;
}

// A plain decimal (sign, digits, one point) correctly rounded; past the range of doubles, an
// infinity or a zero of its sign.
double decimal_value(std::string_view text) {
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
    if (r.ec == std::errc()) return v;
    const bool negative = !text.empty() && text[0] == '-';
    // Out of range: digits before the point that are not all zeros overflow, others underflow.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(negative ? 1 : 0, point == std::string_view::npos ? text.npos : point - (negative ? 1 : 0));
    const bool large = whole.find_first_not_of('0') != std::string_view::npos;
    const double magnitude = large ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

}  // namespace

// ---- operands -------------------------------------------------------------------------

Operand Operand::make_bool(bool v) {
    Operand o(Kind::Bool);
    o.bool_ = v;
    return o;
}

Operand Operand::make_int(std::int64_t v) {
    Operand o(Kind::Int);
    o.int_ = v;
    return o;
}

Operand Operand::make_real(std::string text) {
    Operand o(Kind::Real);
    o.real_ = decimal_value(text);
    o.text_ = std::move(text);
    return o;
}

Operand Operand::make_name(std::string name) {
    Operand o(Kind::Name);
    o.text_ = std::move(name);
    return o;
}

Operand Operand::make_string(std::string bytes) {
    Operand o(Kind::String);
    o.text_ = std::move(bytes);
    return o;
}

Operand Operand::make_array(std::vector<Operand> items) {
    Operand o(Kind::Array);
    o.items_ = std::move(items);
    return o;
}

Operand Operand::make_dict(std::vector<std::pair<std::string, Operand>> entries) {
    Operand o(Kind::Dict);
    o.keys_.reserve(entries.size());
    o.items_.reserve(entries.size());
    for (auto& [k, v] : entries) {
        o.keys_.push_back(std::move(k));
        o.items_.push_back(std::move(v));
    }
    return o;
}

std::optional<bool> Operand::bool_value() const noexcept {
    if (kind_ != Kind::Bool) return std::nullopt;
    return bool_;
}

std::optional<std::int64_t> Operand::int_value() const noexcept {
    if (kind_ != Kind::Int) return std::nullopt;
    return int_;
}

std::optional<double> Operand::number() const noexcept {
    if (kind_ == Kind::Int) return static_cast<double>(int_);
    if (kind_ == Kind::Real) return real_;
    return std::nullopt;
}

std::optional<std::string_view> Operand::name() const noexcept {
    if (kind_ != Kind::Name) return std::nullopt;
    return std::string_view(text_);
}

std::optional<std::string_view> Operand::string_bytes() const noexcept {
    if (kind_ != Kind::String) return std::nullopt;
    return std::string_view(text_);
}

std::span<const Operand> Operand::items() const noexcept {
    if (kind_ != Kind::Array) return {};
    return items_;
}

Obj Operand::to_obj() const {
    switch (kind_) {
        case Kind::Null: return Obj::make_null();
        case Kind::Bool: return Obj::make_bool(bool_);
        case Kind::Int: return Obj::make_int(int_);
        case Kind::Real: return Obj::make_real(text_);
        case Kind::Name: return Obj::make_name(text_);
        case Kind::String: return Obj::make_string(text_);
        case Kind::Array: {
            std::vector<Obj> items;
            items.reserve(items_.size());
            for (const Operand& item : items_) items.push_back(item.to_obj());
            return Obj::make_array(std::move(items));
        }
        case Kind::Dict: {
            std::vector<std::pair<std::string, Obj>> entries;
            entries.reserve(items_.size());
            for (std::size_t i = 0; i < items_.size() && i < keys_.size(); ++i)
                entries.emplace_back(keys_[i], items_[i].to_obj());
            return Obj::make_dict(std::move(entries));
        }
    }
    return {};
}

std::string Operand::unparse() const { return to_obj().unparse(); }

std::optional<double> f32_number(const Operand& operand) {
    // An integer goes to the nearest float directly, not through a double.
    if (operand.is_int()) return static_cast<double>(static_cast<float>(*operand.int_value()));
    if (const auto v = operand.number()) return static_cast<double>(numeric::to_f32(*v));
    return std::nullopt;
}

ContentParser::ContentParser(std::span<const std::uint8_t> data, std::uint64_t* budget)
    : data_(data), budget_(budget) {}

void ContentParser::skip_white() {
    while (pos_ < data_.size()) {
        const std::uint8_t c = data_[pos_];
        if (is_white(c)) {
            ++pos_;
        } else if (c == '%') {
            while (pos_ < data_.size() && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
        } else {
            break;
        }
    }
}

std::string_view ContentParser::word() {
    const std::size_t start = pos_;
    while (pos_ < data_.size() && kClass[data_[pos_]] == 0) ++pos_;
    return {reinterpret_cast<const char*>(data_.data()) + start, pos_ - start};
}

void ContentParser::literal_string(std::string& out) {
    ++pos_;  // "("
    int depth = 1;
    while (pos_ < data_.size()) {
        // Plain bytes are copied a stretch at a time.
        std::size_t end = pos_;
        while (end < data_.size() && data_[end] != '(' && data_[end] != ')' && data_[end] != '\\') ++end;
        out.append(reinterpret_cast<const char*>(data_.data()) + pos_, end - pos_);
        pos_ = end;
        if (pos_ >= data_.size()) break;
        std::uint8_t c = data_[pos_++];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) break;
        } else {  // a backslash
            if (pos_ >= data_.size()) break;
            c = data_[pos_++];
            switch (c) {
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case '\r':  // a line continuation
                    if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
                    continue;
                case '\n': continue;
                default:
                    if (c >= '0' && c <= '7') {
                        int v = c - '0';
                        for (int k = 0; k < 2 && pos_ < data_.size() && data_[pos_] >= '0' && data_[pos_] <= '7'; ++k)
                            v = v * 8 + (data_[pos_++] - '0');
                        c = static_cast<std::uint8_t>(v & 0xFF);
                    }
                    break;  // any other escaped byte stands for itself
            }
        }
        out += static_cast<char>(c);
    }
}

void ContentParser::hex_string(std::string& out) {
    ++pos_;  // "<"
    const auto* at = data_.data() + pos_;
    if (const void* end = std::memchr(at, '>', data_.size() - pos_))
        out.reserve(static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - at) / 2 + 1);
    int high = -1;
    while (pos_ < data_.size()) {
        const std::uint8_t c = data_[pos_++];
        if (c == '>') break;
        const int v = hex_value(c);
        if (v < 0) continue;  // white space, and bytes no writer should put there
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high << 4 | v);
            high = -1;
        }
    }
    if (high >= 0) out += static_cast<char>(high << 4);
}

void ContentParser::name(std::string& out) {
    ++pos_;  // "/"
    const std::string_view raw = word();
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '#' && i + 2 < raw.size()) {
            const int h = hex_value(static_cast<std::uint8_t>(raw[i + 1]));
            const int l = hex_value(static_cast<std::uint8_t>(raw[i + 2]));
            if (h >= 0 && l >= 0) {
                c = static_cast<char>(h << 4 | l);
                i += 2;
            }
        }
        if (c != '\0') out += c;  // a name cannot hold a zero byte
    }
}

inline Operand* ContentParser::slot(Operation& op, bool counted) {
    if (skipped_levels_ > 0 || in_inline_image_) [[unlikely]]
        return nullptr;
    if (!counted) {
        if (objects_ >= max_operation_objects) [[unlikely]]
            return nullptr;
        ++objects_;
    }
    if (depth_ > 0) return &open_[depth_ - 1].items.emplace_back();
    if (op.operands.size() >= max_operands) [[unlikely]]
        op.operands.erase(op.operands.begin(), op.operands.begin() + max_operands / 2);
    return &op.operands.emplace_back();
}

void ContentParser::open(bool dict) {
    // An array or dictionary counts as one object from its opening on, so that its closing
    // always finds room.
    if (skipped_levels_ > 0 || in_inline_image_ || depth_ >= max_operand_nesting ||
        objects_ >= max_operation_objects) {
        ++skipped_levels_;
        return;
    }
    ++objects_;
    // The levels' item lists keep their room from one array to the next; a closed array gets
    // a list of its own of just its size.
    if (depth_ == open_.size()) open_.emplace_back();
    open_[depth_].dict = dict;
    open_[depth_].items.clear();
    ++depth_;
}

void ContentParser::close(bool dict, Operation& op) {
    if (skipped_levels_ > 0) {
        --skipped_levels_;
        return;
    }
    if (depth_ == 0 || open_[depth_ - 1].dict != dict) return;  // a stray closing bracket
    --depth_;
    std::vector<Operand>& items = open_[depth_].items;
    Operand* to = slot(op, true);
    if (!to) return;
    if (!dict) {
        to->kind_ = Operand::Kind::Array;
        to->items_.reserve(items.size());
        std::ranges::move(items, std::back_inserter(to->items_));
        return;
    }
    std::vector<std::pair<std::string, Operand>> entries;
    entries.reserve(items.size() / 2);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2)
        if (const auto key = items[i].name()) entries.emplace_back(std::string(*key), std::move(items[i + 1]));
    *to = Operand::make_dict(std::move(entries));
}

void ContentParser::skip_image_data() {
    // One white-space byte follows "ID"; the data ends at "EI" between white space and white
    // space, a delimiter or the end.
    if (pos_ < data_.size() && is_white(data_[pos_])) ++pos_;
    while (pos_ + 1 < data_.size()) {
        if (data_[pos_] == 'E' && data_[pos_ + 1] == 'I' && (pos_ == 0 || is_white(data_[pos_ - 1])) &&
            (pos_ + 2 == data_.size() || is_white(data_[pos_ + 2]) || is_delim(data_[pos_ + 2]))) {
            pos_ += 2;
            return;
        }
        ++pos_;
    }
    pos_ = data_.size();
}

bool ContentParser::next(Operation& op) {
    op.op.clear();
    op.operands.clear();
    depth_ = 0;
    skipped_levels_ = 0;
    objects_ = 0;
    // The text of a string or name operand: in its slot, or read over into scratch.
    auto text_of = [&](Operand::Kind kind) -> std::string& {
        if (Operand* to = slot(op)) {
            to->kind_ = kind;
            return to->text_;
        }
        dropped_.clear();
        return dropped_;
    };
    while (true) {
        skip_white();
        if (pos_ >= data_.size() || (budget_ && *budget_ == 0)) {
            pos_ = data_.size();
            return false;
        }
        ++tokens_;
        if (budget_) --*budget_;
        const std::uint8_t c = data_[pos_];
        switch (c) {
            case '(': literal_string(text_of(Operand::Kind::String)); continue;
            case '<':
                if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '<') {
                    pos_ += 2;
                    open(true);
                } else {
                    hex_string(text_of(Operand::Kind::String));
                }
                continue;
            case '>':
                if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '>') {
                    pos_ += 2;
                    close(true, op);
                } else {
                    ++pos_;
                }
                continue;
            case '[': ++pos_; open(false); continue;
            case ']': ++pos_; close(false, op); continue;
            case '{': case '}': case ')': ++pos_; continue;
            case '/': name(text_of(Operand::Kind::Name)); continue;
            default: break;
        }
        const std::string_view w = word();
        if (w.empty()) {  // cannot happen: every other byte starts a word; kept for safety
            ++pos_;
            continue;
        }
        if (const auto n = scan_number(w)) {
            Operand* to = slot(op);
            if (!to) continue;
            if (!n->real) {
                to->kind_ = Operand::Kind::Int;
                to->int_ = n->integer;
                continue;
            }
            // The digits as a plain decimal, a digit on each side of the point, as the
            // parsed-file object is made from them.
            const std::string_view body = w.substr(w[0] == '+' || w[0] == '-' ? 1 : 0);
            std::string& text = to->text_;
            if (w[0] != '+' && body.front() != '.' && body.back() != '.' && body.find('.') != std::string_view::npos) {
                text.assign(w);  // already plain, as most are
            } else {
                text.reserve(body.size() + 3);
                if (n->negative) text += '-';
                if (body.front() == '.') text += '0';
                text += body;
                if (body.back() == '.') text += '0';
                if (body.find('.') == std::string_view::npos) text += ".0";  // an integer too long for 64 bits
            }
            to->kind_ = Operand::Kind::Real;
            to->real_ = n->exact ? n->value : decimal_value(text);
            continue;
        }
        if (w == "true" || w == "false") {
            if (Operand* to = slot(op)) *to = Operand::make_bool(w == "true");
            continue;
        }
        if (w == "null") {
            slot(op);
            continue;
        }
        // An operator. Inside an inline image's dictionary only "ID" counts: it ends the
        // dictionary, and the image data is passed over as one "BI" operation.
        if (in_inline_image_) {
            if (w != "ID") continue;
            skip_image_data();
            in_inline_image_ = false;
            op.operands.clear();
            op.op = "BI";
            return true;
        }
        if (w == "BI") {
            in_inline_image_ = true;
            depth_ = 0;
            skipped_levels_ = 0;
            continue;
        }
        // Brackets left open before an operator were never closed: their contents go.
        depth_ = 0;
        skipped_levels_ = 0;
        op.op.assign(w);
        return true;
    }
}

std::vector<Operation> parse_content(std::span<const std::uint8_t> data, std::uint64_t* budget) {
    std::vector<Operation> ops;
    ContentParser parser(data, budget);
    Operation op;
    while (parser.next(op)) ops.push_back(std::move(op));
    return ops;
}

}  // namespace pdf_import
