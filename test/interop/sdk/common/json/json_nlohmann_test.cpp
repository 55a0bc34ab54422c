// Differential test of the decoder against nlohmann-json on generated documents.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "sdk/common/json/json.h"
#include "test/interop/sdk/common/utf8_append.h"

using Json = nlohmann::ordered_json;

namespace {

class Generator {
public:
    explicit Generator(unsigned seed) : rng(seed) {}

    Json Document()
    {
        items = 0;
        // Nesting levels count values too: the deepest container holds values at the limit - 1.
        maxDepth = Pick(4) == 0 ? JSON_MAX_DEPTH - 1 : 1 + Pick(8);
        return Pick(8) == 0 ? Value(1) : Container(1);
    }

private:
    std::mt19937 rng;
    int items = 0;
    int maxDepth = 0;

    unsigned Pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

    Json Container(int depth)
    {
        bool object = Pick(2);
        Json c = object ? Json::object() : Json::array();
        unsigned n = Pick(7);
        for (unsigned i = 0; i < n && items < 2500; i++) {
            items++;
            Json v = depth < maxDepth && Pick(3) == 0 ? Container(depth + 1) : Value(depth + 1);
            if (object) c[Name(i)] = v;
            else c.push_back(v);
        }
        return c;
    }

    // Member names are plain text: the reader keeps names as raw JSON text.
    std::string Name(unsigned i)
    {
        std::string s = std::to_string(i);
        unsigned n = Pick(10);
        for (unsigned k = 0; k < n; k++) {
            char c = (char)(0x20 + Pick(0x5F));
            if (c != '"' && c != '\\') s += c;
        }
        return s;
    }

    std::string String()
    {
        std::string s;
        unsigned n = Pick(4) == 0 ? Pick(300) : Pick(12);
        for (unsigned i = 0; i < n; i++) {
            unsigned cp;
            switch (Pick(6)) {
            case 0: cp = 1 + Pick(0x1F); break;                              // controls
            case 1: cp = "\"\\/"[Pick(3)]; break;
            case 2: cp = 0x80 + Pick(0xD800 - 0x80); break;                  // BMP below surrogates
            case 3: cp = Pick(2) ? 0xE000 + Pick(0x2000) : 0x10000 + Pick(0x100000);   // astral too
                break;
            default: cp = 0x20 + Pick(0x5F); break;
            }
            AppendUtf8(s, cp);
        }
        return s;
    }

    Json Value(int depth)
    {
        switch (Pick(9)) {
        case 0: return nullptr;
        case 1: return Pick(2) == 1;
        case 2: return (int64_t)rng() - (int64_t)rng() * 65536;
        case 3: return (uint64_t)rng() << 32 | rng();
        case 4: return std::ldexp((double)rng() - 2147483648.0, (int)Pick(400) - 200);
        case 5: return (int)Pick(10);
        default: return String();
        }
    }
};

// Our table below index i against the reference value; fails the test on the first difference.
void Compare(json_io& j, u16 i, const Json& ref, const std::string& path)
{
    const json_content& item = j.items[i];
    if (ref.is_object() || ref.is_array()) {
        ASSERT_EQ(item.type, ref.is_object() ? json_io::OBJECT : json_io::ARRAY) << path;
        ASSERT_TRUE(item.flags & JSON_FLAG_CLOSED) << path;
        u16 child = j.get_first(json_io::ANY, i);
        for (auto it = ref.begin(); it != ref.end(); ++it) {
            ASSERT_NE(child, json_io::NONE) << path;
            if (ref.is_object()) {
                ASSERT_NE(j.items[child].name, nullptr) << path;
                ASSERT_EQ(std::string(j.items[child].name), it.key()) << path;
            } else {
                ASSERT_EQ(j.items[child].name, nullptr) << path;
            }
            Compare(j, child, it.value(), path + "/" + (ref.is_object() ? it.key() : ""));
            child = j.get_next(json_io::ANY, i, child);
        }
        ASSERT_EQ(child, json_io::NONE) << path;
        return;
    }
    ASSERT_EQ(item.type, json_io::VALUE) << path;
    std::string value(item.info, item.count);
    ASSERT_EQ(item.info[item.count], '\0') << path;
    if (ref.is_string()) {
        ASSERT_TRUE(item.flags & JSON_FLAG_STRING) << path;
        ASSERT_EQ(value, ref.get<std::string>()) << path;
    } else {
        ASSERT_FALSE(item.flags & JSON_FLAG_STRING) << path;
        ASSERT_EQ(Json::parse(value), ref) << path << " token " << value;
    }
}

void Differential(const std::string& text)
{
    Json ref = Json::parse(text);
    std::string buf = text;
    auto j = std::make_unique<json_io>(&buf[0]);
    ASSERT_TRUE(j->decode()) << text;
    ASSERT_GT(j->count, 0);
    Compare(*j, 0, ref, "");
}

}  // namespace

TEST(JsonNlohmann, GeneratedDocuments)
{
    Generator gen(20240611);
    for (int doc = 0; doc < 3000; doc++) {
        Json ref = gen.Document();
        // Compact, indented with spaces or tabs, and with every non-ASCII character escaped
        // (astral characters as surrogate pairs).
        switch (doc % 4) {
        case 0: Differential(ref.dump()); break;
        case 1: Differential(ref.dump(2)); break;
        case 2: Differential(ref.dump(1, '\t')); break;
        default: Differential(ref.dump(-1, ' ', true)); break;
        }
        if (HasFatalFailure()) return;
    }
}

TEST(JsonNlohmann, Rfc8259Examples)
{
    const char* docs[] = {
        R"({
      "Image": {
          "Width":  800,
          "Height": 600,
          "Title":  "View from 15th Floor",
          "Thumbnail": {
              "Url":    "http://www.example.com/image/481989943",
              "Height": 125,
              "Width":  100
          },
          "Animated" : false,
          "IDs": [116, 943, 234, 38793]
        }
    })",
        R"([
      {
         "precision": "zip",
         "Latitude":  37.7668,
         "Longitude": -122.3959,
         "Address":   "",
         "City":      "SAN FRANCISCO",
         "State":     "CA",
         "Zip":       "94107",
         "Country":   "US"
      },
      {
         "precision": "zip",
         "Latitude":  37.371991,
         "Longitude": -122.026020,
         "Address":   "",
         "City":      "SUNNYVALE",
         "State":     "CA",
         "Zip":       "94085",
         "Country":   "US"
      }
    ])",
        R"("Hello world!")", "42", "true", "null",
        R"(["\uD834\uDD1E", "\u00e9\u20ac", "\"\\\/\b\f\n\r\t"])",
        R"([0, -0, 1.5, -1.5e10, 1E-7, 1e+300, 2.5E+3, 123456789012345678901234567890])",
    };
    for (const char* d : docs) {
        Differential(d);
        if (HasFatalFailure()) return;
    }
}

TEST(JsonNlohmann, NulEscapeIsRefusedRatherThanCut)
{
    // Valid JSON, but values are handed out as C strings that would end at the NUL.
    std::string text = R"(["a\u0000b"])";
    ASSERT_EQ(Json::parse(text)[0].get<std::string>(), std::string("a\0b", 3));
    auto j = std::make_unique<json_io>(&text[0]);
    EXPECT_FALSE(j->decode());
}
