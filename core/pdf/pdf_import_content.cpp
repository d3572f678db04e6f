// Content streams: the tokenizer that turns decoded content into operations with typed
// operands, bounded for hostile input.
#include <algorithm>
#include <charconv>
#include <limits>

#include "base/numeric.h"

#include "pdf/pdf_import.h"

namespace pdf_import {

namespace {

bool is_white(std::uint8_t c) noexcept {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool is_delim(std::uint8_t c) noexcept {
    switch (c) {
        case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%':
            return true;
        default: return false;
    }
}

int hex_value(std::uint8_t c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An integer or real as written; nothing for other words. Reals get a digit on each side of
// the point, so the value reader sees a plain decimal.
std::optional<Operand> number_of(std::string_view w) {
    std::size_t i = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0;
    const std::string_view body = w.substr(i);
    if (body.empty()) return {};
    std::size_t digits = 0, points = 0;
    for (const char c : body) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return {};
    }
    if (digits == 0 || points > 1) return {};
    const bool negative = w[0] == '-';
    if (points == 0) {
        std::int64_t v = 0;
        const auto r = std::from_chars(body.data(), body.data() + body.size(), v);
        if (r.ec == std::errc()) return Operand::make_int(negative ? -v : v);
    }
    std::string text;
    text.reserve(body.size() + 3);
    if (negative) text += '-';
    if (body.front() == '.') text += '0';
    text += body;
    if (body.back() == '.') text += '0';
    if (points == 0) text += ".0";  // an integer too long for 64 bits
    return Operand::make_real(std::move(text));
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
    while (pos_ < data_.size() && !is_white(data_[pos_]) && !is_delim(data_[pos_])) ++pos_;
    return {reinterpret_cast<const char*>(data_.data()) + start, pos_ - start};
}

std::string ContentParser::literal_string() {
    std::string out;
    ++pos_;  // "("
    int depth = 1;
    while (pos_ < data_.size()) {
        std::uint8_t c = data_[pos_++];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) break;
        } else if (c == '\\') {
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
    return out;
}

std::string ContentParser::hex_string() {
    std::string out;
    ++pos_;  // "<"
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
    return out;
}

std::string ContentParser::name() {
    ++pos_;  // "/"
    const std::string_view raw = word();
    std::string out;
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
    return out;
}

void ContentParser::push(Operand value, Operation& op, bool counted) {
    if (skipped_levels_ > 0 || in_inline_image_) return;
    if (!counted) {
        if (objects_ >= max_operation_objects) return;
        ++objects_;
    }
    if (!open_.empty()) {
        open_.back().items.push_back(std::move(value));
        return;
    }
    if (op.operands.size() >= max_operands)
        op.operands.erase(op.operands.begin(), op.operands.begin() + max_operands / 2);
    op.operands.push_back(std::move(value));
}

void ContentParser::open(bool dict) {
    // An array or dictionary counts as one object from its opening on, so that its closing
    // always finds room.
    if (skipped_levels_ > 0 || in_inline_image_ || open_.size() >= max_operand_nesting ||
        objects_ >= max_operation_objects) {
        ++skipped_levels_;
        return;
    }
    ++objects_;
    open_.push_back({dict, {}});
}

void ContentParser::close(bool dict, Operation& op) {
    if (skipped_levels_ > 0) {
        --skipped_levels_;
        return;
    }
    if (open_.empty() || open_.back().dict != dict) return;  // a stray closing bracket
    Open top = std::move(open_.back());
    open_.pop_back();
    if (!dict) {
        push(Operand::make_array(std::move(top.items)), op, true);
        return;
    }
    std::vector<std::pair<std::string, Operand>> entries;
    entries.reserve(top.items.size() / 2);
    for (std::size_t i = 0; i + 1 < top.items.size(); i += 2)
        if (const auto key = top.items[i].name()) entries.emplace_back(std::string(*key), std::move(top.items[i + 1]));
    push(Operand::make_dict(std::move(entries)), op, true);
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
    open_.clear();
    skipped_levels_ = 0;
    objects_ = 0;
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
            case '(': push(Operand::make_string(literal_string()), op); continue;
            case '<':
                if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '<') {
                    pos_ += 2;
                    open(true);
                } else {
                    push(Operand::make_string(hex_string()), op);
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
            case '/': push(Operand::make_name(name()), op); continue;
            default: break;
        }
        const std::string_view w = word();
        if (w.empty()) {  // cannot happen: every other byte starts a word; kept for safety
            ++pos_;
            continue;
        }
        if (auto n = number_of(w)) {
            push(std::move(*n), op);
            continue;
        }
        if (w == "true" || w == "false") {
            push(Operand::make_bool(w == "true"), op);
            continue;
        }
        if (w == "null") {
            push(Operand::make_null(), op);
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
            open_.clear();
            skipped_levels_ = 0;
            continue;
        }
        // Brackets left open before an operator were never closed: their contents go.
        open_.clear();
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
