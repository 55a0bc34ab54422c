#include "sdk/common/json/json.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A decoded document: the object keeps pointers into its own copy of the text.
struct Decoded {
    std::string text;
    std::unique_ptr<json_io> json;
    bool ok;
    explicit Decoded(const std::string& t) : text(t)
    {
        text.push_back('\0');
        json = std::make_unique<json_io>(&text[0]);
        ok = json->decode();
    }
    json_io* operator->() { return json.get(); }
    const json_content& item(u16 i) { return json->items[i]; }
};

std::string Encoded(json_io& j)
{
    return std::string(j.text, j.encode());
}

std::string Nested(int levels, char open, char close)
{
    return std::string(levels, open) + std::string(levels, close);
}

}  // namespace

TEST(Json, EmptyAndBlankDocumentsFail)
{
    for (const char* t : {"", " ", " \t\r\n "}) {
        Decoded d(t);
        EXPECT_FALSE(d.ok) << '"' << t << '"';
        EXPECT_EQ(d->count, 0);
        EXPECT_EQ(d->get_object(json_io::NONE, nullptr), json_io::NONE);
    }
    char out[8] = "x";
    json_io w(out);
    EXPECT_EQ(w.encode(), 0);
    EXPECT_EQ(out[0], 'x');
    json_io none(nullptr);
    EXPECT_FALSE(none.decode());
}

TEST(Json, BareRootTokenAndUnclosedObject)
{
    Decoded d("123");
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d->count, 1);
    EXPECT_EQ(d.item(0).type, json_io::VALUE);
    EXPECT_STREQ(d.item(0).info, "123");
    EXPECT_EQ(d.item(0).count, 3u);

    Decoded padded(" true \n");
    ASSERT_TRUE(padded.ok);
    EXPECT_STREQ(padded.item(0).info, "true");

    EXPECT_FALSE(Decoded("{\"a\":1").ok);
    EXPECT_FALSE(Decoded("[1").ok);
}

TEST(Json, Numbers)
{
    Decoded d(R"({"oct":010,"hex":0x1F,"e":1E5,"plus":1e+5,"neg":-12,"frac":-0.5e-3,"big":18446744073709551615})");
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d->get_int(0, "oct"), 8);
    EXPECT_EQ(d->get_int(0, "hex"), 31);
    EXPECT_STREQ(d->get_value(0, false, "e"), "1E5");
    EXPECT_STREQ(d->get_value(0, false, "plus"), "1e+5");
    EXPECT_EQ(d->get_int(0, "neg"), -12);
    EXPECT_STREQ(d->get_value(0, false, "frac"), "-0.5e-3");
    EXPECT_EQ(d->get_ulong64(0, "big"), 18446744073709551615ull);
    EXPECT_EQ(d->get_unsigned(0, "neg"), (unsigned)-12);

    // A plus sign anywhere but in an exponent is no part of a token.
    EXPECT_FALSE(Decoded(R"({"a":1+5})").ok);
    EXPECT_FALSE(Decoded(R"({"a":+5})").ok);
}

TEST(Json, TypedGettersAndPresence)
{
    Decoded d(R"({"s":"5","n":5,"t":true,"ts":"true","f":false})");
    ASSERT_TRUE(d.ok);
    bool present = true;
    EXPECT_EQ(d->get_int(0, "s", &present), 0);
    EXPECT_FALSE(present);
    EXPECT_EQ(d->get_string(0, "n", &present), nullptr);
    EXPECT_TRUE(present);
    EXPECT_EQ(d->get_string(0, "missing", &present), nullptr);
    EXPECT_FALSE(present);
    EXPECT_EQ(d->get_int(0, "n", &present), 5);
    EXPECT_TRUE(present);
    EXPECT_TRUE(d->get_bool(0, "t"));
    EXPECT_FALSE(d->get_bool(0, "ts", &present));
    EXPECT_TRUE(present);
    EXPECT_FALSE(d->get_bool(0, "f"));
    EXPECT_EQ(d->get_unsigned(0, "missing", &present), 0u);
    EXPECT_FALSE(present);
}

TEST(Json, DuplicateNamesGiveFirstOfWantedKind)
{
    Decoded d(R"({"a":1,"a":"x","a":2,"a":"y"})");
    ASSERT_TRUE(d.ok);
    EXPECT_STREQ(d->get_string(0, "a"), "x");
    EXPECT_EQ(d->get_int(0, "a"), 1);
}

TEST(Json, StringEscapes)
{
    struct Case {
        const char* in;      // string content between the quotes
        std::string value;   // decoded bytes
    } cases[] = {
        {R"(\u00e9)", "\xC3\xA9"},
        {R"(a\"b\\c\/d)", "a\"b\\c/d"},
        {R"(\b\f\n\r\t)", "\b\f\n\r\t"},
        {R"(\u0041\u20AC)", "A\xE2\x82\xAC"},
        {R"(\u0123\u4567\u89aB\uCdEf)", "\xC4\xA3\xE4\x95\xA7\xE8\xA6\xAB\xEC\xB7\xAF"},   // every digit
        {R"(\u0001\u001F\u007f)", "\x01\x1F\x7F"},
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},    // surrogate pair: one code point
        {R"(\uD83D\uDE00!)", "\xF0\x9F\x98\x80!"},
        {R"(\ud83dx)", "\xED\xA0\xBDx"},            // lone high surrogate keeps its 3 bytes
        {R"(\ude00)", "\xED\xB8\x80"},              // lone low surrogate
        {R"(\ud83d\u0041)", "\xED\xA0\xBD" "A"},    // high surrogate before a non-surrogate
        // The ends of both surrogate ranges: only a high then a low one pair.
        {R"(\ud800\udc00)", "\xF0\x90\x80\x80"},     // U+10000
        {R"(\udbff\udfff)", "\xF4\x8F\xBF\xBF"},     // U+10FFFF
        {R"(\ud7ff\udc00)", "\xED\x9F\xBF\xED\xB0\x80"},
        {R"(\udc00\udc00)", "\xED\xB0\x80\xED\xB0\x80"},
        {R"(\ud800\udbff)", "\xED\xA0\x80\xED\xAF\xBF"},
        {R"(\udbff\ue000)", "\xED\xAF\xBF\xEE\x80\x80"},
        {"a\x7F" "b", "a\x7F" "b"},                  // DEL is no control character for JSON
        {"caf\xC3\xA9", "caf\xC3\xA9"},             // raw UTF-8 stays
    };
    for (const Case& c : cases) {
        Decoded d(std::string("[\"") + c.in + "\"]");
        ASSERT_TRUE(d.ok) << c.in;
        ASSERT_EQ(d->count, 2) << c.in;
        EXPECT_EQ(std::string(d.item(1).info, d.item(1).count), c.value) << c.in;
        EXPECT_EQ(d.item(1).info[d.item(1).count], '\0') << c.in;
    }
}

TEST(Json, BadStringsFailTheDocument)
{
    // A value must never come out cut or altered, so these fail as values and as names.
    const std::string cases[] = {
        R"(abc\qdef)", R"(\uqqqq)", R"(\u00Azz)", R"(\u00A)", R"(\u12)", R"(\u123\\)", R"(\U0041)",
        R"(\x41)", R"(\')", R"(\ )", R"(\0)", R"(\a)", R"(\v)", R"(x\u0000y)", R"(\u0000)", "a\tb",
        "a\nb", "\r", "\x01", "\x1F", "a\\\x01",
    };
    for (const std::string& c : cases) {
        EXPECT_FALSE(Decoded("[\"" + c + "\"]").ok) << c;
        EXPECT_FALSE(Decoded("{\"a\":\"" + c + "\"}").ok) << c;
        EXPECT_FALSE(Decoded("{\"" + c + "\":1}").ok) << c;
        EXPECT_FALSE(Decoded("\"" + c + "\"").ok) << c;
    }
}

TEST(Json, QuotesAndBackslashesAtEveryOffset)
{
    // The string scanner reads eight bytes at a time: hits in every lane and in the tail.
    for (int k = 0; k < 24; k++) {
        std::string a(k, 'a');
        Decoded d("[\"" + a + "\\\"" + a + "\",\"" + a + "\"]");
        ASSERT_TRUE(d.ok) << k;
        EXPECT_EQ(std::string(d.item(1).info, d.item(1).count), a + "\"" + a) << k;
        EXPECT_EQ(std::string(d.item(2).info), a) << k;
        EXPECT_FALSE(Decoded("[\"" + a).ok) << k;
        EXPECT_FALSE(Decoded("[\"" + a + "\\").ok) << k;
        for (char control : {'\x01', '\t', '\x1F'}) {
            EXPECT_FALSE(Decoded("[\"" + a + control + a + "\"]").ok) << k;
        }
        // Bytes above the controls in every lane are content.
        std::string high = a + "\x7F\x80\xFF " + a;
        Decoded h("[\"" + high + "\"]");
        ASSERT_TRUE(h.ok) << k;
        EXPECT_EQ(std::string(h.item(1).info, h.item(1).count), high) << k;
    }
}

TEST(Json, BackslashAtEndOfTextFails)
{
    EXPECT_FALSE(Decoded("\"abc\\").ok);
    EXPECT_FALSE(Decoded("[\"abc\\").ok);
    EXPECT_FALSE(Decoded("{\"a\":\"\\").ok);
}

TEST(Json, NamesAreCheckedButKeptRaw)
{
    Decoded d(R"({"q\"n":"v","t\u00e9":1})");
    ASSERT_TRUE(d.ok);
    EXPECT_STREQ(d->get_string(0, R"(q\"n)"), "v");
    EXPECT_EQ(d->get_int(0, R"(t\u00e9)"), 1);
    EXPECT_EQ(Encoded(*d.json), R"({"q\"n":"v","t\u00e9":1})");
}

// Decodes text, writes the table back and decodes that: both tables must hold the same items.
static void ExpectSameAfterRoundTrip(const std::string& text)
{
    Decoded first(text);
    ASSERT_TRUE(first.ok) << text;
    std::string written = Encoded(*first.json);
    Decoded second(written);
    ASSERT_TRUE(second.ok) << text << " -> " << written;
    ASSERT_EQ(second->count, first->count) << written;
    for (u16 i = 0; i < first->count; i++) {
        const json_content& a = first.item(i);
        const json_content& b = second.item(i);
        EXPECT_EQ(b.type, a.type) << written;
        EXPECT_EQ(b.flags, a.flags) << written;
        EXPECT_EQ(b.base, a.base) << written;
        EXPECT_EQ(b.count, a.count) << written;
        EXPECT_EQ(b.name ? std::string(b.name) : "-", a.name ? std::string(a.name) : "-") << written;
        if (a.type == json_io::VALUE) { EXPECT_EQ(std::string(b.info, b.count), std::string(a.info, a.count)) << written; }
    }
    EXPECT_EQ(Encoded(*second.json), written);
}

TEST(Json, AcceptedDocumentsKeepTheirMeaningOnTheWayOut)
{
    const char* documents[] = {
        R"({"a":"x\u0001y\u001fz","b":"\ud800\udc00\udbff\udfff","c":[1,"\/\"\\",{}],"d":"\b\f\n\r\t"})",
        R"({"n\"m":"v","e\u00e9":"\u00e9\ud83d","k":true,"z":null,"f":-1.5e+3})",
        "[\"caf\xC3\xA9\x7F\",\"\\u20ac\",[],[[]]]",
        R"("only a string")",
        "42",
    };
    for (const char* t : documents) ExpectSameAfterRoundTrip(t);
}

TEST(Json, ArrayValuesAreTerminated)
{
    Decoded d(R"(["a","b"])");
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d->count, 3);
    EXPECT_EQ(d.item(0).count, 2u);
    EXPECT_STREQ(d.item(1).info, "a");
    EXPECT_EQ(d.item(1).count, 1u);
    EXPECT_STREQ(d.item(2).info, "b");
    EXPECT_EQ(d.item(2).count, 1u);

    Decoded mixed(R"({ "n" : 1 , "m":[ 2 ,3 ],"o":{"p":null}} )");
    ASSERT_TRUE(mixed.ok);
    EXPECT_STREQ(mixed->get_value(0, false, "n"), "1");
    u16 m = mixed->get_array(0, "m");
    ASSERT_NE(m, json_io::NONE);
    EXPECT_STREQ(mixed.item(m + 1).info, "2");
    EXPECT_STREQ(mixed.item(m + 2).info, "3");
    u16 o = mixed->get_object(0, "o");
    EXPECT_STREQ(mixed->get_value(o, false, "p"), "null");
    EXPECT_STREQ(mixed.item(o + 1).name, "p");
}

TEST(Json, MalformedDocumentsFail)
{
    for (const char* t : {"[1,]", "[,1]", "{\"a\" 1}", "{a:1}", "{\"a\":1,}", "[1 2]", "\"abc", "{\"a",
                          "[}", "{]", "1 2", "[1]x", "@", "[\"a\"", "{\"a\":}", "{\"a\":1 \"b\":2}", "]",
                          "{\"a\":1", "[[]"}) {
        EXPECT_FALSE(Decoded(t).ok) << t;
    }
}

TEST(Json, NestingDepthLimit)
{
    EXPECT_TRUE(Decoded(Nested(JSON_MAX_DEPTH, '[', ']')).ok);
    EXPECT_FALSE(Decoded(Nested(JSON_MAX_DEPTH + 1, '[', ']')).ok);
    EXPECT_FALSE(Decoded(Nested(5000, '[', ']')).ok);
    // A value is a level of its own.
    EXPECT_TRUE(Decoded(std::string(JSON_MAX_DEPTH - 1, '[') + "1" + std::string(JSON_MAX_DEPTH - 1, ']')).ok);
    EXPECT_FALSE(Decoded(std::string(JSON_MAX_DEPTH, '[') + "1" + std::string(JSON_MAX_DEPTH, ']')).ok);

    std::string objects;
    for (int i = 0; i < JSON_MAX_DEPTH - 1; i++) objects += "{\"a\":";
    objects += "{}" + std::string(JSON_MAX_DEPTH - 1, '}');
    EXPECT_TRUE(Decoded(objects).ok);
    EXPECT_FALSE(Decoded("[" + objects + "]").ok);
}

TEST(Json, ItemLimit)
{
    // The root and 3070 elements fill the 3071 items that decoding may create.
    auto array = [](int n) {
        std::string s = "[";
        for (int i = 0; i < n; i++) s += i ? ",0" : "0";
        return s + "]";
    };
    Decoded full(array(JSON_MAX_ITEMS - 2));
    EXPECT_TRUE(full.ok);
    EXPECT_EQ(full->count, JSON_MAX_ITEMS - 1);
    EXPECT_FALSE(Decoded(array(JSON_MAX_ITEMS - 1)).ok);
}

TEST(Json, BuildAndEncode)
{
    char out[256];
    json_io j(out);
    u16 root = j.add_object(json_io::NONE, nullptr);
    EXPECT_EQ(root, 0);
    j.add_string(root, "inf", "IRingerIo");
    j.add_string(root, "mt", "QueryDevices");
    int n = j.encode();
    EXPECT_EQ(std::string(out), R"({"inf":"IRingerIo","mt":"QueryDevices"})");
    EXPECT_EQ(n, (int)strlen(out));
}

TEST(Json, BuildAllValueKinds)
{
    char out[512];
    char scratch[128];
    char* s = scratch;
    const byte bytes[] = {0x00, 0x7f, 0xab, 0xff};
    json_io j(out);
    u16 root = j.add_object(json_io::NONE, nullptr);
    j.add_int(root, "min", INT_MIN, &s);
    EXPECT_EQ(s, scratch + 12);
    j.add_unsigned(root, "max", UINT_MAX, &s);
    j.add_bool(root, "t", true);
    j.add_bool(root, "f", false);
    j.add_hexstring(root, "h", bytes, sizeof(bytes), &s);
    j.add_string(root, "null", nullptr);      // nothing appended
    j.add_string(root, "part", "abcdef", 3);
    u16 arr = j.add_array(root, "arr");
    j.add_int(arr, nullptr, 0, &s);
    j.add_string(arr, nullptr, "x");
    u16 inner = j.add_object(arr, nullptr);
    j.add_array(inner, "empty");
    j.add_object(root, "o");
    EXPECT_EQ(Encoded(j), R"({"min":-2147483648,"max":4294967295,"t":true,"f":false,"h":"007fabff",)"
                          R"("part":"abc","arr":[0,"x",{"empty":[]}],"o":{}})");
    EXPECT_EQ(j.items[root].count, (u32)(j.count - 1));
}

TEST(Json, EscapingOnWrite)
{
    char out[256];
    json_io j(out);
    u16 root = j.add_object(json_io::NONE, nullptr);
    j.add_string(root, "c", "\x01\x1f\x0b\b\t\n\f\r\"\\");
    j.add_string(root, "u", "a/b\x7f\xC3\xA9");
    j.add_string(root, "cut", "ab\0cd", 5);
    j.add_string(root, "q\"n", "v");
    EXPECT_EQ(Encoded(j), "{\"c\":\"\\u0001\\u001f\\u000b\\b\\t\\n\\f\\r\\\"\\\\\","
                          "\"u\":\"a/b\x7f\xC3\xA9\",\"cut\":\"ab\",\"q\"n\":\"v\"}");

    char esc[32];
    EXPECT_EQ(json_io::escape("a\x01", 2, esc), 7);
    EXPECT_STREQ(esc, "a\\u0001");
}

TEST(Json, EscapesAtEveryOffsetOnWrite)
{
    // The writer looks for special bytes sixteen at a time: hits in every lane and in the tail.
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {{"\"", "\\\""}, {"\\", "\\\\"}, {"\n", "\\n"}, {"\x01", "\\u0001"}, {"\x1F", "\\u001f"},
                          {" ", " "},     {"\x7F", "\x7F"}, {"\xFF", "\xFF"}, {"/", "/"}};
    for (int k = 0; k < 40; k++) {
        std::string a(k, 'a'), b(40 - k, 'b');
        char out[128];
        for (const Case& c : cases) {
            std::string in = a + c.in + b;
            EXPECT_EQ(json_io::escape(in.data(), (int)in.size(), out), (int)(a + c.out + b).size()) << k;
            EXPECT_EQ(std::string(out), a + c.out + b) << k;
        }
        // A NUL ends the text.
        std::string cut = a + std::string(1, '\0') + b;
        EXPECT_EQ(json_io::escape(cut.data(), (int)cut.size(), out), k);
        EXPECT_EQ(std::string(out), a);
    }
}

TEST(Json, NumbersAreWrittenAsPrintfWritesThem)
{
    const long long values[] = {0, 1, -1, 9, 10, -10, 99, 100, 12345, -99999, 1000000000, INT_MAX, INT_MIN, UINT_MAX};
    for (long long v : values) {
        char out[64], scratch[16], *s = scratch, want[32];
        json_io j(out);
        u16 root = j.add_array(json_io::NONE, nullptr);
        if (v >= INT_MIN && v <= INT_MAX) {
            j.add_int(root, nullptr, (int)v, &s);
            snprintf(want, sizeof(want), "[%d]", (int)v);
        } else {
            j.add_unsigned(root, nullptr, (unsigned)v, &s);
            snprintf(want, sizeof(want), "[%u]", (unsigned)v);
        }
        EXPECT_EQ(Encoded(j), want);
        EXPECT_EQ(s, scratch + strlen(want) - 1);  // the digits and their NUL
    }
}

TEST(Json, AppendsGoDepthFirst)
{
    char out[64];
    json_io j(out);
    u16 root = j.add_object(json_io::NONE, nullptr);
    u16 a = j.add_object(root, "a");
    j.add_bool(a, "x", true);
    j.add_bool(root, "b", false);
    // a's subtree is no longer at the end of the table.
    EXPECT_EQ(j.add(json_io::VALUE, 0, a, "late", "1", -1), 0);
    EXPECT_EQ(j.add_object(json_io::NONE, nullptr), 0);   // a second root
    EXPECT_EQ(j.count, 4);
    u16 v = j.count - 1;
    EXPECT_EQ(j.add(json_io::VALUE, 0, v, "under a value", "1", -1), 0);
    EXPECT_EQ(Encoded(j), R"({"a":{"x":true},"b":false})");
}

TEST(Json, AppendsPastTheTableAreRefused)
{
    static char out[16];
    auto j = std::make_unique<json_io>(out);
    u16 root = j->add_array(json_io::NONE, nullptr);
    for (int i = 1; i < JSON_MAX_ITEMS; i++) EXPECT_EQ(j->add(json_io::VALUE, 0, root, nullptr, "1", -1), i);
    EXPECT_EQ(j->count, JSON_MAX_ITEMS);
    EXPECT_EQ(j->add(json_io::VALUE, 0, root, nullptr, "1", -1), 0);
    EXPECT_EQ(j->count, JSON_MAX_ITEMS);
    EXPECT_EQ(j->items[root].count, (u32)JSON_MAX_ITEMS - 1);
}

TEST(Json, BoundedEncode)
{
    char out[64];
    json_io j(out);
    u16 root = j.add_object(json_io::NONE, nullptr);
    j.add_string(root, "k", "a\nb");
    const std::string want = R"({"k":"a\nb"})";
    for (unsigned size = 0; size <= want.size() + 2; size++) {
        memset(out, '#', sizeof(out));
        int n = j.encode(size);
        if (size > want.size()) {
            EXPECT_EQ(n, (int)want.size());
            EXPECT_EQ(std::string(out), want);
        } else {
            EXPECT_EQ(n, -1) << size;
        }
        for (unsigned i = size; i < sizeof(out); i++) ASSERT_EQ(out[i], '#') << size;
    }
    char* cursor = out;
    EXPECT_FALSE(j.encode_to_string(root, &cursor, 0xFFFF, out + 5));
    EXPECT_EQ(cursor, out);
    EXPECT_TRUE(j.encode_to_string(root, &cursor, 0xFFFF, out + sizeof(out)));
    EXPECT_EQ(cursor, out + want.size());
}

TEST(Json, EncodeSubtreeOfDecodedMessage)
{
    Decoded d(R"({"mt":"X","args":{"s":"a\"b","n":[1,{"z":false}]}})");
    ASSERT_TRUE(d.ok);
    u16 args = d->get_object(0, "args");
    char out[128];
    char* cursor = out;
    d->encode_to_string(args, &cursor, 0xFFFF);
    EXPECT_EQ(std::string(out, cursor - out), R"({"s":"a\"b","n":[1,{"z":false}]})");
    EXPECT_EQ(*cursor, '\0');
}

TEST(Json, Navigation)
{
    Decoded d(R"({"a":[{"i":1},"s",{"i":2},7,[]],"b":{},"c":"t"})");
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d->get_first(json_io::ANY, json_io::NONE), 0);
    EXPECT_EQ(d->get_first(json_io::ARRAY, json_io::NONE), json_io::NONE);
    EXPECT_EQ(d->get_object(json_io::NONE, nullptr), 0);
    u16 a = d->get_array(0, "a");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(d->get_first(json_io::OBJECT, 0), d->get_object(0, "b"));
    EXPECT_EQ(d->get_next(json_io::VALUE, 0, a), d->count - 1);
    u16 o1 = d->get_first(json_io::OBJECT, a);
    u16 o2 = d->get_next(json_io::OBJECT, a, o1);
    EXPECT_EQ(d->get_int(o1, "i"), 1);
    EXPECT_EQ(d->get_int(o2, "i"), 2);
    EXPECT_EQ(d->get_next(json_io::OBJECT, a, o2), json_io::NONE);
    EXPECT_EQ(d->get_object(a, nullptr), o1);

    // Cursor walks: every child is visited once; mismatches come back as null/NONE.
    u16 c = 0;
    int objects = 0, calls = 0;
    for (;;) {
        u16 o = d->next_object(a, &c);
        calls++;
        if (o != json_io::NONE) objects++;
        if (c == json_io::NONE) break;
    }
    EXPECT_EQ(objects, 2);
    EXPECT_EQ(calls, 6);   // five children, one call that finds the end

    c = 0;
    std::string strings;
    bool present = false;
    while (c != json_io::NONE) {
        const char* s = d->next_string(a, &c, &present);
        if (s) strings += s;
    }
    EXPECT_EQ(strings, "s");
    EXPECT_TRUE(present);

    c = 0;
    EXPECT_EQ(d->next_object(d->get_object(0, "b"), &c), json_io::NONE);
    EXPECT_EQ(c, json_io::NONE);

    c = 0;
    EXPECT_EQ(d->next_object(json_io::NONE, &c), 0);
    EXPECT_EQ(c, json_io::NONE);
}

TEST(Json, RootLevelValueIteration)
{
    Decoded d("\"x\"");
    ASSERT_TRUE(d.ok);
    u16 c = 0;
    EXPECT_STREQ(d->next_string(json_io::NONE, &c), "x");
    EXPECT_EQ(c, json_io::NONE);
    EXPECT_EQ(d->next_string(json_io::NONE, &c), nullptr);
}

TEST(JsonDeathTest, MissingNameUnderObjectAsserts)
{
    struct Case {
        const char* text;
        void (*add)(json_io&, u16);
    } cases[] = {
        {"json_io::add_object - item must have a name", [](json_io& j, u16 b) { j.add_object(b, nullptr); }},
        {"json_io::add_array - item must have a name", [](json_io& j, u16 b) { j.add_array(b, nullptr); }},
        {"json_io::add_string - item must have a name", [](json_io& j, u16 b) { j.add_string(b, nullptr, "v"); }},
        {"json_io::add_int - item must have a name",
         [](json_io& j, u16 b) { char s[16], *p = s; j.add_int(b, nullptr, 1, &p); }},
        {"json_io::add_unsigned - item must have a name",
         [](json_io& j, u16 b) { char s[16], *p = s; j.add_unsigned(b, nullptr, 1, &p); }},
        {"json_io::add_hexstring - item must have a name",
         [](json_io& j, u16 b) { char s[16], *p = s; const byte d[1] = {1}; j.add_hexstring(b, nullptr, d, 1, &p); }},
        {"json_io::add_bool - item must have a name", [](json_io& j, u16 b) { j.add_bool(b, nullptr, true); }},
    };
    for (const Case& c : cases) {
        char out[64];
        json_io j(out);
        u16 root = j.add_object(json_io::NONE, nullptr);
        EXPECT_DEATH(c.add(j, root), std::string("ASSERT: ") + c.text) << c.text;
    }
}
