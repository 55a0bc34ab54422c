// Differential test of the decoder against expat on well-formed documents.
//
// Both sides are reduced to the same event list: start tag, attributes in document order with
// decoded values, text segments decoded (ours through xml_to_str), end tag. Text segments are
// split where elements, comments and processing instructions stand, without their leading
// white space. The generator keeps to
// what both read alike: no white space around '=', no literal CR, TAB or LF in attribute
// values (expat normalises those), texts that start with a visible character, no CDATA or
// DOCTYPE, references only to characters up to U+FFFF.
#include <expat.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sdk/common/xml/xml.h"
#include "test/interop/sdk/common/utf8_append.h"

namespace {

struct ExpatEvents {
    std::vector<std::string> events;
    std::string text;
    bool strip = true;

    // Our texts start at their first visible character, so white space alone is no text.
    void Flush()
    {
        size_t start = strip ? text.find_first_not_of(" \t\n\r") : (text.empty() ? std::string::npos : 0);
        if (start != std::string::npos) events.push_back("T " + text.substr(start));
        text.clear();
    }
    static void Start(void* self, const XML_Char* name, const XML_Char** attrs)
    {
        auto* e = static_cast<ExpatEvents*>(self);
        e->Flush();
        e->events.push_back(std::string("S ") + name);
        for (int i = 0; attrs[i]; i += 2) e->events.push_back(std::string("A ") + attrs[i] + "=" + attrs[i + 1]);
    }
    static void End(void* self, const XML_Char*)
    {
        auto* e = static_cast<ExpatEvents*>(self);
        e->Flush();
        e->events.push_back("E");
    }
    static void Text(void* self, const XML_Char* s, int len) { static_cast<ExpatEvents*>(self)->text.append(s, len); }
    static void Comment(void* self, const XML_Char*) { static_cast<ExpatEvents*>(self)->Flush(); }
    static void Pi(void* self, const XML_Char*, const XML_Char*) { static_cast<ExpatEvents*>(self)->Flush(); }
};

std::vector<std::string> ExpatRead(const std::string& doc, bool strip = true)
{
    ExpatEvents e;
    e.strip = strip;
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_SetUserData(p, &e);
    XML_SetElementHandler(p, ExpatEvents::Start, ExpatEvents::End);
    XML_SetCharacterDataHandler(p, ExpatEvents::Text);
    XML_SetCommentHandler(p, ExpatEvents::Comment);
    XML_SetProcessingInstructionHandler(p, ExpatEvents::Pi);
    bool ok = XML_Parse(p, doc.data(), (int)doc.size(), 1) == XML_STATUS_OK;
    std::string error = ok ? "" : XML_ErrorString(XML_GetErrorCode(p));
    XML_ParserFree(p);
    EXPECT_TRUE(ok) << error << "\n" << doc;
    // Outside the document element only white space stands, which expat does not report here.
    return e.events;
}

void ExpectSame(const std::vector<std::string>& got, const std::vector<std::string>& want, const std::string& doc)
{
    size_t k = 0;
    while (k < got.size() && k < want.size() && got[k] == want[k]) k++;
    EXPECT_EQ(got, want) << "first difference at event " << k << ": " << (k < got.size() ? got[k] : "(none)")
                         << " | " << (k < want.size() ? want[k] : "(none)") << "\n"
                         << doc;
}

void OurEvents(xml_io& x, u16 tag, std::vector<std::string>& out)
{
    out.push_back(std::string("S ") + x.nodes[tag].info);
    for (u16 i = x.get_first(xml_io::ANY, tag); i != xml_io::NONE; i = x.get_next(xml_io::ANY, tag, i)) {
        const xml_content& n = x.nodes[i];
        if (n.type == xml_io::ATTRIB) {
            const xml_content& v = x.nodes[i + 1];
            out.push_back(std::string("A ") + n.info + "=" + std::string(v.info, v.count));
        } else if (n.type == xml_io::CONTENT) {
            std::string decoded(n.count + 1, '\0');
            u16 len = xml_io::xml_to_str(&decoded[0], n.info, n.count);
            out.push_back("T " + decoded.substr(0, len));
        } else if (n.type == xml_io::TAG) {
            OurEvents(x, i, out);
        }
    }
    out.push_back("E");
}

std::vector<std::string> OurRead(const std::string& doc)
{
    std::string buf = doc;
    auto x = std::make_unique<xml_io>(&buf[0]);
    std::vector<std::string> out;
    u16 consumed = 0;
    EXPECT_TRUE(x->decode(false, &consumed)) << doc;
    if (x->count) OurEvents(*x, 0, out);
    return out;
}

class Generator {
public:
    explicit Generator(unsigned seed) : rng(seed) {}

    std::string Document()
    {
        std::string d;
        if (Pick(2)) d += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Space();
        if (Pick(3) == 0) d += "<!-- before -->" + Space();
        nodes = 0;
        Element(d, 1 + Pick(12));
        d += Space();
        if (Pick(3) == 0) d += "<!-- after -->\n";
        return d;
    }

private:
    std::mt19937 rng;
    int nodes = 0;

    unsigned Pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

    std::string Space()
    {
        static const char ws[] = " \t\n";
        std::string s;
        for (unsigned n = Pick(3); n; n--) s += ws[Pick(3)];
        return s;
    }

    std::string Name()
    {
        static const char first[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
        static const char rest[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789.-";
        std::string s;
        if (Pick(4) == 0) s += "ns" + std::to_string(Pick(3)) + ":";
        s += first[Pick(sizeof(first) - 1)];
        for (unsigned n = Pick(8); n; n--) s += rest[Pick(sizeof(rest) - 1)];
        return s;
    }

    // A character allowed in XML, up to U+FFFF.
    unsigned CodePoint()
    {
        switch (Pick(4)) {
        case 0: return "\t\n\r"[Pick(3)];
        case 1: return 0xA0 + Pick(0xD800 - 0xA0);
        case 2: return 0xE000 + Pick(0xFFFE - 0xE000);
        default: return 0x20 + Pick(0x5F);
        }
    }

    std::string Reference()
    {
        static const char* named[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};
        if (Pick(2)) return named[Pick(5)];
        unsigned cp = CodePoint();
        char buf[16];
        snprintf(buf, sizeof(buf), Pick(2) ? "&#%u;" : "&#x%X;", cp);
        std::string s = buf;
        // Hexadecimal digits in either case; the x itself must be lower case.
        if (s[2] == 'x' && Pick(2)) {
            for (char& c : s)
                if (c >= 'A' && c <= 'F') c += 'a' - 'A';
        }
        return s;
    }

    // Literal characters and references; quote is the attribute's quote or 0 for text.
    std::string Chars(char quote, unsigned n)
    {
        std::string s;
        for (unsigned i = 0; i < n; i++) {
            if (Pick(4) == 0) {
                s += Reference();
                continue;
            }
            unsigned cp = CodePoint();
            if (cp == '<' || cp == '&' || (quote && cp == (unsigned)quote) || cp == '\r') continue;
            if (quote && (cp == '\t' || cp == '\n')) continue;
            if (!quote && cp == '>') continue;   // keeps "]]>" out of text
            AppendUtf8(s, cp);
        }
        return s;
    }

    void Element(std::string& d, int levels)
    {
        nodes++;
        std::string name = Name();
        d += "<" + name;
        unsigned attrs = Pick(4);
        for (unsigned i = 0; i < attrs; i++) {
            char quote = Pick(2) ? '"' : '\'';
            std::string ws = Space();
            d += (ws.empty() ? " " : ws) + "a" + std::to_string(i) + Name() + "=" + quote +
                 Chars(quote, Pick(12)) + quote;
        }
        d += Space();
        unsigned children = levels > 1 ? Pick(6) : 0;
        if (!children && Pick(2)) {
            d += "/>";
            return;
        }
        d += ">";
        bool lastText = false;
        for (unsigned i = 0; i < children && nodes < 1500; i++) {
            switch (Pick(4)) {
            case 0:
                // A text starts with a visible character: ours drops leading white space.
                if (lastText) d += "<!--split-->";
                d += (char)('a' + Pick(26)) + Chars(0, Pick(20));
                lastText = true;
                break;
            case 1:
                d += Pick(2) ? "<!-- c -->" : "<?pi data?>";
                lastText = false;
                break;
            default:
                d += Space();
                Element(d, levels - 1);
                d += Space();
                lastText = false;
                break;
            }
        }
        d += "</" + name + (Pick(4) ? "" : " ") + ">";
    }
};

}  // namespace

TEST(XmlExpat, GeneratedDocuments)
{
    Generator gen(4242);
    for (int i = 0; i < 2000; i++) {
        std::string doc = gen.Document();
        auto want = ExpatRead(doc);
        ExpectSame(OurRead(doc), want, doc);
        if (HasFailure()) return;
    }
}

TEST(XmlExpat, EntitiesAndReferences)
{
    const char* docs[] = {
        "<a v=\"&lt;&gt;&amp;&quot;&apos;\">&lt;&gt;&amp;&quot;&apos;</a>",
        "<a v='&#65;&#x42;&#x43;&#100;'>&#65;&#x42;&#x4a;&#100;</a>",
        "<a v=\"&#x9;&#xA;&#xD;&#32;\">x&#x9;&#xA;&#xD;y</a>",
        "<a v=\"&#xE9;&#x20AC;&#xFFFD;&#2048;&#127;\">&#233;&#8364;&#xfffd;</a>",
        "<a v=\"caf\xC3\xA9 \xE2\x82\xAC\">caf\xC3\xA9</a>",
        "<a v=\"1 &amp;amp; 2\">&amp;lt;</a>",
        "<a v='\"' w=\"'\">\"'</a>",
        "<?xml version=\"1.0\"?><!-- c --><r><x/><!--m-->t<?p d?>u<y></y ></r>",
        "<s:Envelope xmlns:s=\"http://x/\"><s:Body><m:Ack xmlns:m=\"urn:y\" id=\"1\"/></s:Body></s:Envelope>",
    };
    for (const char* doc : docs) {
        auto want = ExpatRead(doc);
        auto got = OurRead(doc);
        EXPECT_EQ(got, want) << doc;
    }
}

namespace {

// Random trees built with the add operations; the expected events come from the values given.
class TreeBuilder {
public:
    explicit TreeBuilder(unsigned seed) : rng(seed) {}

    void Build(xml_io& x, std::vector<std::string>& expect)
    {
        kept.clear();
        kept.reserve(8192);
        Element(x, xml_io::NONE, 1 + Pick(8), expect);
    }

private:
    std::mt19937 rng;
    std::vector<std::string> kept;

    unsigned Pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

    const char* Keep(std::string s)
    {
        kept.push_back(std::move(s));
        return kept.back().c_str();
    }

    std::string Name()
    {
        std::string s = Pick(4) ? "" : "p:";
        s += (char)('a' + Pick(26));
        for (unsigned n = Pick(6); n; n--) s += "abcxyz019_.-"[Pick(12)];
        return s;
    }

    // Any XML character up to U+FFFF, white space and markup characters included.
    std::string Chars()
    {
        std::string s;
        for (unsigned n = Pick(16); n; n--) {
            unsigned cp;
            switch (Pick(4)) {
            case 0: cp = "\t\n\r<>&\"' "[Pick(9)]; break;
            case 1: cp = 0xA0 + Pick(0xD800 - 0xA0); break;
            default: cp = 0x21 + Pick(0x5E); break;
            }
            if (cp < 0x80) {
                s += (char)cp;
            } else if (cp < 0x800) {
                s += (char)(0xC0 | cp >> 6);
                s += (char)(0x80 | (cp & 0x3F));
            } else {
                s += (char)(0xE0 | cp >> 12);
                s += (char)(0x80 | ((cp >> 6) & 0x3F));
                s += (char)(0x80 | (cp & 0x3F));
            }
        }
        return s;
    }

    void Element(xml_io& x, u16 base, int levels, std::vector<std::string>& expect)
    {
        std::string name = Name();
        u16 tag = x.add_tag(base, Keep(name));
        expect.push_back("S " + name);
        for (unsigned i = 0, n = Pick(4); i < n; i++) {
            std::string an = "a" + std::to_string(i) + Name(), value = Chars();
            x.add_attrib(tag, Keep(an), Keep(value));
            expect.push_back("A " + an + "=" + value);
        }
        std::string text;
        for (unsigned i = 0, n = levels > 1 ? Pick(5) : 0; i < n; i++) {
            if (Pick(2)) {
                // Content goes out as given: the caller escapes it.
                std::string raw = Chars();
                std::string escaped(raw.size() * 6 + 1, '\0');
                escaped.resize(xml_io::str_to_xml(raw.data(), (int)raw.size(), &escaped[0], 0));
                x.add_content(tag, Keep(escaped));
                text += raw;
            } else {
                if (!text.empty()) expect.push_back("T " + text);
                text.clear();
                Element(x, tag, levels - 1, expect);
            }
        }
        if (!text.empty()) expect.push_back("T " + text);
        expect.push_back("E");
    }
};

}  // namespace

TEST(XmlExpat, WriterOutputParses)
{
    TreeBuilder builder(99);
    std::vector<char> out(1 << 20);
    for (int i = 0; i < 1000; i++) {
        auto x = std::make_unique<xml_io>(out.data());
        std::vector<std::string> expect;
        builder.Build(*x, expect);
        int n = x->encode((unsigned)out.size());
        ASSERT_GT(n, 0);
        std::string doc(out.data(), n);
        ExpectSame(ExpatRead(doc, false), expect, doc);
        if (HasFailure()) return;
    }
}
