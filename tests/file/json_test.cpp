/*
 * Pins the JSON codec's behaviour from both sides: the exact text the writer produces, and the
 * values, repairs and error messages the reader gives back. The types here describe themselves to
 * the codec with constant tables of fields or names, and json::to_text and json::parse find those
 * tables through json::Codec specializations. Other tests drive json::Writer and json::Reader by
 * hand, where begin, key, value and end calls must follow the shape of the document. Because
 * expected text and messages are compared whole, a change in spacing, wording or column counting
 * fails here even if the values still round-trip.
 */
#include "file/json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

enum class Mode : std::uint8_t { Plain, Bold, Wide };
constexpr std::string_view kModeNames[] = {"Plain", "Bold", "Wide"};
// The first string is what type errors say was expected ("expected enum Mode"). The names carry no
// numbers, so their order must match the enumerators: Bold is 1 and takes the second name. The
// unknown-variant message lists them in this order too.
constexpr json::EnumNames kModeEnum{"enum Mode", kModeNames};

// A small record with one field of each kind the codec knows.
struct Probe {
    double x = 0;
    float f = 0;
    // Not zero, so a test can tell a kept default from a zero the reader stored. The defaults of
    // mode (the last enumerator) and scale (1.0) differ from zero in the same way.
    std::uint8_t small = 9;
    std::optional<std::uint32_t> id;
    std::string name;
    std::vector<double> list;
    Mode mode = Mode::Wide;
    double scale = 1.0;
    bool operator==(const Probe&) const = default;
};

}  // namespace

// An explicit specialization of a json template has to stand in a namespace enclosing json, so the
// unnamed namespace is closed here and reopened below. It must also come before the first use that
// would instantiate the codec.
template <>
struct json::Codec<Mode> : json::UnitEnumCodec<Mode, kModeEnum> {};

namespace {
// Row order matters three times: it is the order in which keys are written, the position of each
// value in the array form, and the order in which missing keys are looked for. Moving a row
// changes the expected texts below.
constexpr json::Field kProbeFields[] = {
    json::field<&Probe::x>("x", json::Need::Required),
    json::field<&Probe::f>("f", json::Need::Required),
    json::field<&Probe::small>("small"),
    json::field<&Probe::id>("id"),
    json::field<&Probe::name>("name"),
    json::field<&Probe::list>("list"),
    json::field<&Probe::mode>("mode"),
    json::field<&Probe::scale>("scale", json::Need::Optional, 1.0),
};
constexpr json::Record<Probe> kProbe{"struct Probe", kProbeFields, 2};
}  // namespace

template <>
struct json::Codec<Probe> : json::RecordCodec<Probe, kProbe> {};

namespace {

// Success gives a marker that matches no expected message, so a bad text that is wrongly accepted
// shows up as a plain string mismatch.
std::string error_of(std::string_view text) {
    auto r = json::parse<Probe>(text);
    return r ? std::string("<read>") : r.error();
}

// ---------------------------------------------------------------------------------------
// Writer

TEST(JsonWriter, PrettyPrintsRecordsByteForByte) {
    Probe p;
    p.x = 612;
    // Written as 0.38, the shortest text that gives this float back. Widened to double first, it
    // would print as 0.3799999952316284.
    p.f = 0.38f;
    p.small = 255;
    // Covers what gets escaped and what passes through. Quotes, backslash and control characters
    // are escaped, including U+007F and U+0085 (the bytes c2 85), while é, ✓, the emoji, the slash
    // and U+2028 are copied as they are.
    p.name = "a \"q\" \\ \n\t\x01 \x7f \xc2\x85 é ✓ \xf0\x9f\x98\x80 / \xe2\x80\xa8";
    // Edge cases of number text: the sign of zero is kept, a large exponent is written with a
    // plus, and 5e-324 is the smallest positive double.
    p.list = {-0.0, 1e21, 5e-324, 0.1};
    p.mode = Mode::Bold;
    const std::string expected =
        "{\n"
        "  \"x\": 612.0,\n"
        "  \"f\": 0.38,\n"
        "  \"small\": 255,\n"
        "  \"id\": null,\n"
        "  \"name\": \"a \\\"q\\\" \\\\ \\n\\t\\u0001 \\u007f \\u0085 é ✓ \xf0\x9f\x98\x80 / "
        "\xe2\x80\xa8\",\n"
        "  \"list\": [\n"
        "    -0.0,\n"
        "    1e+21,\n"
        "    5e-324,\n"
        "    0.1\n"
        "  ],\n"
        "  \"mode\": \"Bold\",\n"
        "  \"scale\": 1.0\n"
        "}";
    EXPECT_EQ(json::to_text(p), expected);
    auto back = json::parse<Probe>(expected);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, p);
    // The comparison above treats -0.0 and 0.0 as equal, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(back->list[0]));
}

// A key written only while it holds something, as a few records of the file do.
struct Sparse {
    std::optional<double> even;
    bool note_area = false;
    bool operator==(const Sparse&) const = default;
};
// With UnlessEmpty a key is dropped when the optional holds nothing or the flag is false. Both are
// Optional on reading, since a key the writer leaves out must not count as missing.
constexpr json::Field kSparseFields[] = {
    json::field<&Sparse::even>("even", json::Need::Optional, 0.0, json::Write::UnlessEmpty),
    json::field<&Sparse::note_area>("note_area", json::Need::Optional, 0.0, json::Write::UnlessEmpty),
};
constexpr json::Record<Sparse> kSparse{"struct Sparse", kSparseFields, 0};

TEST(JsonWriter, KeysLeftOutWhileEmpty) {
    using Codec = json::RecordCodec<Sparse, kSparse>;
    // Uses the record codec directly, so Sparse needs no json::Codec specialization of its own.
    json::Writer empty;
    Codec::write(empty, Sparse{});
    EXPECT_EQ(empty.text(), "{}");
    json::Writer full;
    Codec::write(full, Sparse{2.0, true});
    EXPECT_EQ(full.text(), "{\n  \"even\": 2.0,\n  \"note_area\": true\n}");
    json::Reader r(full.text());
    Sparse back;
    ASSERT_TRUE(Codec::read(r, back));
    EXPECT_EQ(back, (Sparse{2.0, true}));
}

// Empty containers stay on one line as [] or {}, while filled ones put every element on its own
// line, two spaces deeper per level. Inside an object each key() is followed by exactly one value
// or container.
TEST(JsonWriter, EmptyContainersAndNesting) {
    json::Writer w;
    w.begin_object();
    w.key("a");
    w.begin_array();
    w.end_array();
    w.key("b");
    w.begin_object();
    w.end_object();
    w.key("c");
    w.begin_array();
    w.begin_array();
    w.end_array();
    w.begin_object();
    w.key("d");
    w.boolean(true);
    w.end_object();
    w.end_array();
    w.end_object();
    EXPECT_EQ(w.text(),
              "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    [],\n    {\n      \"d\": true\n    }\n"
              "  ]\n}");
}

TEST(JsonWriter, InvalidUtf8BecomesReplacementCharacters) {
    std::string out;
    // A lone continuation byte, a truncated 3-byte sequence, an overlong form and a
    // surrogate encoded in UTF-8: one U+FFFD per maximal invalid subpart.
    json::append_quoted(out, "a\x80" "b\xe2\x82" "c\xc0\xaf" "d\xed\xa0\x80");
    // The counts are 1, 1, 2 and 3. The byte c0 can't start a sequence, so c0 and af are replaced
    // separately, and ed can't be followed by a0, so the surrogate's three bytes each give one.
    // The literals are split because a hex escape would otherwise swallow a following letter such
    // as b.
    EXPECT_EQ(out, "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD"
                   "d\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

// A number field refuses null on reading, so non-finite values are written as finite ones instead.
// NaN becomes 0.0, or the field's own default where the table gives one, and an infinity becomes
// the largest finite value of that sign in the field's type, float for f and double for list.
TEST(JsonWriter, NonFiniteNumbersAreWrittenSoTheyReadBack) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Probe p;
    p.x = nan;
    p.f = -std::numeric_limits<float>::infinity();
    p.list = {inf, -inf, nan};
    p.scale = nan;  // this field's stand-in for NaN is its default, 1.0
    const std::string text = json::to_text(p);
    // Only the optional id, which is none, is written as null.
    EXPECT_EQ(text.find("null"), text.find("\"id\": null") + 6);
    // First and last occurrence coincide, so there is exactly one null in the text.
    EXPECT_EQ(text.find("null"), text.rfind("null"));
    auto back = json::parse<Probe>(text);
    ASSERT_TRUE(back) << back.error() << "\n" << text;
    EXPECT_EQ(back->x, 0.0);
    EXPECT_EQ(back->f, std::numeric_limits<float>::lowest());
    EXPECT_EQ(back->list, (std::vector<double>{std::numeric_limits<double>::max(),
                                                std::numeric_limits<double>::lowest(), 0.0}));
    EXPECT_EQ(back->scale, 1.0);
}

// The seed is fixed, so every run tests the same values. Random bit patterns reach the whole
// exponent range, subnormals included, which random decimal values would hardly do.
TEST(JsonNumbers, ShortestFormsRoundTripBitForBit) {
    std::mt19937_64 rng(12345);
    for (int i = 0; i < 20000; ++i) {
        const double d = std::bit_cast<double>(rng());
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        // NaN and infinities don't survive a round trip bit for bit. One non-finite half drops the
        // pair.
        if (!std::isfinite(d) || !std::isfinite(f)) continue;
        json::Writer w;
        w.begin_array();
        w.f64(d);
        w.f32(f);
        w.end_array();
        json::Reader r(w.text());
        double d2 = 1;
        float f2 = 1;
        // The order the reader needs: next_element before each value, then once more to return
        // false at the closing bracket, and finish to confirm that nothing follows.
        ASSERT_TRUE(r.begin_array("") && r.next_element() && r.read_f64(d2) && r.next_element() &&
                    r.read_f32(f2) && !r.next_element() && r.finish())
            << r.error();
        // Compares bits rather than values, because == would let a lost sign of zero pass.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(d2), std::bit_cast<std::uint64_t>(d)) << w.text();
        ASSERT_EQ(std::bit_cast<std::uint32_t>(f2), std::bit_cast<std::uint32_t>(f)) << w.text();
    }
}

TEST(JsonNumbers, ReadingRules) {
    struct Case {
        std::string_view text;
        double f64;
    };
    // An integer spelling is accepted for a double, and "-0" keeps its sign. In the long fraction
    // the exponent -300 alone would be in range, but the leading zeros push the value below the
    // smallest subnormal. The 30-digit integer rounds to the nearest double instead of failing.
    for (const Case& c : std::initializer_list<Case>{
             {"2", 2.0}, {"-0", -0.0}, {"1e2", 100.0}, {"1E-2", 0.01}, {"0.5", 0.5},
             {"1e-400", 0.0},  // below the smallest subnormal reads as zero
             {"0.000000000000000000000000000000001e-300", 0.0},
             {"123456789012345678901234567890", 1.2345678901234568e29}}) {
        json::Reader r(c.text);
        // Starts at a value that no case expects, so a read that stores nothing is noticed.
        double v = -1;
        EXPECT_TRUE(r.read_f64(v) && r.finish()) << c.text << ": " << r.error();
        EXPECT_EQ(v, c.f64) << c.text;
        EXPECT_EQ(std::signbit(v), std::signbit(c.f64)) << c.text;
    }
    // Too large for a float but finite as a double, so it is clamped to the largest float. A
    // number beyond double, such as 1e400, is an error instead (see the error table below).
    json::Reader big("1e39");
    float f = 0;
    ASSERT_TRUE(big.read_f32(f));
    EXPECT_EQ(f, std::numeric_limits<float>::max());
}

// ---------------------------------------------------------------------------------------
// Reader: records

TEST(JsonRecord, KeysInAnyOrderUnknownSkippedAbsentKeepDefaults) {
    auto p = json::parse<Probe>(
        "{\"f\": 2, \"zz\": {\"x\": [1, {\"y\": null}]}, \"zz\": \"again\", \"\\u0078\": -3.5}");
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->x, -3.5);
    EXPECT_EQ(p->f, 2.0f);
    EXPECT_EQ(p->small, 9);
    EXPECT_EQ(p->id, std::nullopt);
    EXPECT_EQ(p->mode, Mode::Wide);
    EXPECT_EQ(p->scale, 1.0);
}

TEST(JsonRecord, ArrayForm) {
    // Values are matched by position in the field table. Five of eight are given, so list, mode
    // and scale keep their defaults; stopping before the required f would be a length error.
    auto p = json::parse<Probe>("[1, 2.5, 3, 4, \"n\"]");
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->x, 1);
    EXPECT_EQ(p->f, 2.5f);
    EXPECT_EQ(p->small, 3);
    EXPECT_EQ(p->id, 4u);
    EXPECT_EQ(p->name, "n");
    EXPECT_EQ(p->mode, Mode::Wide);  // left off the end: the absent value
    // Positions can't be skipped, so null stands for an empty id. The mode is in its object form,
    // a single key with a null value.
    auto full = json::parse<Probe>("[1, 2, 3, null, \"\", [], {\"Plain\": null}, 4]");
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->mode, Mode::Plain);
    EXPECT_EQ(full->scale, 4.0);
}

TEST(JsonRecord, EnumerationForms) {
    for (std::string_view mode : {"\"Bold\"", "{\"Bold\": null}", "{ \"Bold\" : null }"}) {
        auto p = json::parse<Probe>("{\"x\": 0, \"f\": 0, \"mode\": " + std::string(mode) + "}");
        ASSERT_TRUE(p) << mode << ": " << p.error();
        EXPECT_EQ(p->mode, Mode::Bold);
    }
}

// Messages are compared whole, position included. A wrong value or repeated key is reported where
// it starts, a missing field at the closing brace, and an unexpected end one column past the last
// character: the seven characters of {"x": 1 give column 8.
TEST(JsonRecord, ErrorsCarryTheFirstFailureWithLineAndColumn) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // For unsigned fields spelling decides the kind of error: 1.0 and 1e0 are a wrong type, while
    // -1, -0 and 256 are integers with an invalid value. The text 01 fails at its second digit,
    // since a number ends after a leading zero. In the case with é and ✓ the value is at column
    // 17; counted in bytes it would be 20.
    const Case cases[] = {
        // Missing and duplicate keys; the first missing key in table order is named.
        {"{}", "missing field `x` at line 1 column 2"},
        {"{\"small\": 1,\n \"f\": 1}", "missing field `x` at line 2 column 8"},
        {"{\"x\": 1, \"f\": 1, \"x\": 1}", "duplicate field `x` at line 1 column 18"},
        {"{\"x\": 1, \"f\": 1, \"id\": 1, \"id\": 2}", "duplicate field `id` at line 1 column 27"},
        {"{\"\\u0078\": 1, \"x\": 1, \"f\": 1}", "duplicate field `x` at line 1 column 15"},
        // Array form lengths.
        {"[1]", "invalid length 1, expected struct Probe with 8 elements at line 1 column 3"},
        {"[1, 2, 3, 4, \"\", [], \"Plain\", 1, 9]",
         "invalid length 9, expected struct Probe with 8 elements at line 1 column 34"},
        // Types.
        {"{\"x\": null, \"f\": 1}", "invalid type: null, expected f64 at line 1 column 7"},
        {"{\"x\": \"1\", \"f\": 1}", "invalid type: string \"1\", expected f64 at line 1 column 7"},
        {"{\"x\": 1, \"f\": true}", "invalid type: boolean `true`, expected f32 at line 1 column 15"},
        {"{\"x\": 1, \"f\": 1, \"name\": 5}",
         "invalid type: integer `5`, expected a string at line 1 column 26"},
        {"{\"x\": 1, \"f\": 1, \"list\": {}}",
         "invalid type: map, expected a sequence at line 1 column 26"},
        {"7", "invalid type: integer `7`, expected struct Probe at line 1 column 1"},
        // Unsigned fields.
        {"{\"x\": 1, \"f\": 1, \"small\": 1.0}",
         "invalid type: floating point `1.0`, expected u8 at line 1 column 27"},
        {"{\"x\": 1, \"f\": 1, \"small\": 1e0}",
         "invalid type: floating point `1e0`, expected u8 at line 1 column 27"},
        {"{\"x\": 1, \"f\": 1, \"small\": -1}",
         "invalid value: integer `-1`, expected u8 at line 1 column 27"},
        {"{\"x\": 1, \"f\": 1, \"small\": -0}",
         "invalid value: integer `-0`, expected u8 at line 1 column 27"},
        {"{\"x\": 1, \"f\": 1, \"small\": 256}",
         "invalid value: integer `256`, expected u8 at line 1 column 27"},
        {"{\"x\": 1, \"f\": 1, \"id\": 4294967296}",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 24"},
        {"{\"x\": 1, \"f\": 1, \"id\": 99999999999999999999999}",
         "invalid value: integer `99999999999999999999999`, expected u32 at line 1 column 24"},
        // Enumerations.
        {"{\"x\": 1, \"f\": 1, \"mode\": \"bold\"}",
         "unknown variant `bold`, expected one of `Plain`, `Bold`, `Wide` at line 1 column 26"},
        {"{\"x\": 1, \"f\": 1, \"mode\": {\"Bold\": true}}",
         "invalid type: boolean `true`, expected unit variant at line 1 column 35"},
        {"{\"x\": 1, \"f\": 1, \"mode\": {\"Bold\": null, \"Wide\": null}}",
         "invalid length 2, expected map with a single key at line 1 column 41"},
        {"{\"x\": 1, \"f\": 1, \"mode\": {}}", "expected variant identifier at line 1 column 27"},
        {"{\"x\": 1, \"f\": 1, \"mode\": 0}",
         "invalid type: integer `0`, expected enum Mode at line 1 column 26"},
        // Syntax.
        {"", "EOF while parsing a value at line 1 column 1"},
        {"{\"x\": 1", "EOF while parsing an object at line 1 column 8"},
        {"{\"x\": 1,}", "trailing comma at line 1 column 9"},
        {"{\"x\" 1}", "expected `:` at line 1 column 6"},
        {"{x: 1}", "key must be a string at line 1 column 2"},
        {"{\"x\": 1 \"f\": 2}", "expected `,` or `}` at line 1 column 9"},
        {"{\"x\": 01}", "expected `,` or `}` at line 1 column 8"},
        {"{\"x\": 1., \"f\": 1}", "invalid number at line 1 column 7"},
        {"{\"x\": 1e400, \"f\": 1}", "number out of range at line 1 column 7"},
        {"{\"x\": nul}", "expected value at line 1 column 7"},
        {"{\"x\": 1, \"f\": 1} x", "trailing characters at line 1 column 18"},
        {"{\"x\": 1, \"f\": 1, \"name\": \"a\tb\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 28"},
        {"{\"x\": 1, \"f\": 1, \"name\": \"a\\qb\"}", "invalid escape at line 1 column 28"},
        {"{\"x\": 1, \"f\": 1, \"name\": \"ab", "EOF while parsing a string at line 1 column 29"},
        {"{\"x\": 1, \"f\": 1, \"list\": [1,]}", "trailing comma at line 1 column 29"},
        // Columns count characters, not bytes.
        {"{\"zé✓\": 0, \"x\": \"\"}", "invalid type: string \"\", expected f64 at line 1 column 17"},
        // The first error wins, even after a later one would be found.
        {"{\"x\": 1, \"x\": 2, \"small\": -1}", "duplicate field `x` at line 1 column 10"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

TEST(JsonRecord, StringsDecodeEscapesAndRepairBrokenText) {
    // An escaped surrogate pair joins into one character, while a lone half, a stray byte or a
    // cut-off sequence becomes one U+FFFD and the read still succeeds. An unknown escape such as
    // \q, by contrast, is an error.
    auto p = json::parse<Probe>(
        "{\"x\": 0, \"f\": 0, \"name\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00|\\ud800|"
        "\\udc00x|\xff|\xe2\x82|\"}");
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->name,
              "\"\\/\b\f\n\r\té\xf0\x9f\x98\x80|\xEF\xBF\xBD|\xEF\xBF\xBDx|\xEF\xBF\xBD|\xEF\xBF\xBD|");
}

// ---------------------------------------------------------------------------------------
// Reader: nesting

TEST(JsonReader, NestingLimitIs127Levels) {
    // The record is itself one level, so levels - 1 brackets around it make the requested depth.
    auto nested = [](int levels) {
        return std::string(levels - 1, '[') + "{\"x\": 0, \"f\": 0}" + std::string(levels - 1, ']');
    };
    // Inside an unknown key the whole value is skipped, still counting levels.
    auto in_unknown = [](int levels) {
        return "{\"x\": 0, \"f\": 0, \"u\": " + std::string(levels - 1, '[') +
               std::string(levels - 1, ']') + "}";
    };
    // The outer object is level 1 and the 126 arrays are levels 2 to 127, which is just allowed.
    const std::string deepest = in_unknown(127);
    json::Reader ok_reader(deepest);
    Probe p;
    EXPECT_TRUE(json::Codec<Probe>::read(ok_reader, p) && ok_reader.finish()) << ok_reader.error();
    // The first bracket is at column 23 and is level 2, so level 128 is the 127th bracket, at 23 +
    // 126 = 149.
    EXPECT_EQ(error_of(in_unknown(128)), "recursion limit exceeded at line 1 column 149");
    // A huge depth fails without exhausting the stack, in every reading path.
    for (const std::string& text : {in_unknown(1000000), nested(1000000)}) {
        json::Reader r(text);
        // The record codec would take a leading bracket as its own array form, so this text goes
        // through skip_value instead.
        if (text[0] == '[') {
            EXPECT_FALSE(r.skip_value());
        } else {
            EXPECT_FALSE(json::Codec<Probe>::read(r, p));
        }
        EXPECT_NE(r.error().find("recursion limit exceeded"), std::string::npos) << r.error();
    }
    const std::string arrays_text = nested(127);
    json::Reader arrays(arrays_text);
    EXPECT_TRUE(arrays.skip_value() && arrays.finish()) << arrays.error();
}

TEST(JsonReader, MapsAndPairsThroughThePullInterface) {
    // A map whose repeated key replaces the earlier value is the caller's loop over next_key.
    json::Reader r("{\"9\": 1, \"10\": 2, \"9\": 3}");
    std::vector<std::pair<std::string, std::uint32_t>> got;
    ASSERT_TRUE(r.begin_object("a map"));
    std::string_view key;
    while (r.next_key(key)) {
        // Copied before the value is read, so the entry does not depend on how long the view stays
        // valid.
        std::string k(key);
        std::uint32_t v = 0;
        ASSERT_TRUE(r.read_u32(v));
        got.emplace_back(k, v);
    }
    // A false from next_key ends the loop either way, so ok() has to tell a closed object from a
    // failed read.
    ASSERT_TRUE(r.ok() && r.finish()) << r.error();
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], (std::pair<std::string, std::uint32_t>{"9", 3}));

    using Map = std::map<std::uint32_t, std::string>;
    // The map codec keeps the last value of a repeated key, so 9 ends as "c". Keys are compared as
    // numbers, and leading zeros are accepted: "007" is 7.
    auto map = json::parse<Map>("{\"9\": \"a\", \"10\": \"b\", \"9\": \"c\", \"007\": \"d\"}");
    ASSERT_TRUE(map) << map.error();
    EXPECT_EQ(*map, (Map{{7, "d"}, {9, "c"}, {10, "b"}}));
    // Written in numeric order; sorted as text, "10" would come first.
    EXPECT_EQ(json::to_text(*map), "{\n  \"7\": \"d\",\n  \"9\": \"c\",\n  \"10\": \"b\"\n}");
    // A key must be plain digits that fit in 32 bits. 4294967296 is one more than the largest u32.
    for (std::string_view bad : {"-1", "+1", "1.0", "", " 1", "4294967296", "x"}) {
        auto m = json::parse<Map>("{\"1\": \"a\",\n \"" + std::string(bad) + "\": \"b\"}");
        ASSERT_FALSE(m) << bad;
        // The position is the key's opening quote, after the newline and one space.
        EXPECT_EQ(m.error(), "invalid value: string \"" + std::string(bad) +
                                 "\", expected u32 as a map key at line 2 column 2");
    }

    auto pair = json::parse<std::array<double, 2>>("[612, 792]");
    ASSERT_TRUE(pair);
    EXPECT_EQ((*pair)[1], 792.0);
    // A fixed-size array needs its exact length. Too few elements are reported at the closing
    // bracket (column 5), too many at the first surplus element (column 8 below).
    auto short_pair = json::parse<std::array<double, 2>>("[612]");
    ASSERT_FALSE(short_pair);
    EXPECT_EQ(short_pair.error(), "invalid length 1, expected a sequence of 2 elements at line 1 column 5");
    auto long_pair = json::parse<std::array<double, 2>>("[1, 2, 3]");
    ASSERT_FALSE(long_pair);
    EXPECT_EQ(long_pair.error(), "invalid length 3, expected a sequence of 2 elements at line 1 column 8");
}

}  // namespace
