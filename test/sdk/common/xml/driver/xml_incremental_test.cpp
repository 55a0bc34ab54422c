// The incremental reader: every document of the XML tests, cut at every byte and read on after
// each piece, gives the nodes of the one-shot reader; pauses, errors and the reader's edges.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sdk/common/xml/xml.h"

namespace {

// Documents of the XML reader's tests that both readers take.
const char* const kDocuments[] = {
    "<a x=\"1 &amp; 2\">hi</a>",
    ("<?xml version=\"1.0\"?>\n<!-- a comment -->\n<r>\n  <!-- inner --><?pi x?>\n"
     "  <s>  text &lt;here&gt;  </s><t\tk='v'\n/>\n</r>trailing junk <"),
    "<a>x<!--c-->y<?p?>z</a>",
    "<a v=\"&lt;&gt;&amp;&quot;&apos;&#65;&#x42;\">&lt;kept&gt;</a>",
    "<s:Env xmlns:s='u'><s:Body><m:Ack id='1'/><Ack/><x:Ack/>t</s:Body></s:Env>",
    "<r><a href=\"#r1\"/><b id=\"r1\"><c/><d/></b></r>",
    "<root a='1' b=\"two words\"><e/><f g='&#x263A;'>text</f></root>",
    "<a/>",
    "  \n<doc><p>one</p><p>two<q/>three</p></doc>",
};

// One node as text: type, base, and its text relative to the buffer where it points into it.
std::vector<std::string> Nodes(const xml_io& x, bool attribCounts)
{
    std::vector<std::string> out;
    for (u16 i = 0; i < x.count; i++) {
        const xml_content& n = x.nodes[i];
        std::string text = n.info ? (n.type == xml_io::VALUE || n.type == xml_io::CONTENT ? std::string(n.info, n.count)
                                                                                          : std::string(n.info))
                                  : "(null)";
        out.push_back(std::to_string(n.type) + " " + std::to_string(n.base) + " " +
                      std::to_string(n.type == xml_io::ATTRIB && !attribCounts ? 0 : n.count) + " " + text);
    }
    return out;
}

std::vector<std::string> OneShot(const std::string& doc)
{
    std::string text = doc + '\0';
    auto x = std::make_unique<xml_io>(&text[0]);
    EXPECT_TRUE(x->decode(false, nullptr)) << doc;
    return Nodes(*x, false);
}

// Feeds doc in pieces cut at cuts (ascending), reading after each; the status of the last read.
u8 ReadInPieces(const std::string& doc, const std::vector<size_t>& cuts, std::vector<char>& buffer, xml_io& x)
{
    size_t done = 0;
    u8 status = xml_io::READ_PAUSED;
    for (size_t k = 0; k <= cuts.size(); k++) {
        size_t upTo = k < cuts.size() ? cuts[k] : doc.size();
        memcpy(buffer.data() + done, doc.data() + done, upTo - done);
        buffer[upTo] = 0;
        done = upTo;
        status = x.read();
        if (status == xml_io::READ_SYNTAX) return status;
        if (k < cuts.size() && status == xml_io::READ_OK && x.readState == xml_io::STATE_DONE) return status;
    }
    return status;
}

}

TEST(XmlIncremental, EverySplitGivesTheOneShotNodes)
{
    for (const char* d : kDocuments) {
        std::string doc = d;
        std::vector<std::string> want = OneShot(doc);
        for (size_t cut = 0; cut <= doc.size(); cut++) {
            std::vector<char> buffer(doc.size() + 1);
            auto x = std::make_unique<xml_io>(buffer.data());
            ASSERT_EQ(ReadInPieces(doc, {cut}, buffer, *x), xml_io::READ_OK) << doc << " cut at " << cut;
            EXPECT_EQ(x->readState, xml_io::STATE_DONE);
            EXPECT_EQ(Nodes(*x, false), want) << doc << " cut at " << cut;
        }
        // One byte at a time: a pause at every byte.
        std::vector<size_t> cuts;
        for (size_t k = 0; k < doc.size(); k++) cuts.push_back(k);
        std::vector<char> buffer(doc.size() + 1);
        auto x = std::make_unique<xml_io>(buffer.data());
        ASSERT_EQ(ReadInPieces(doc, cuts, buffer, *x), xml_io::READ_OK) << doc;
        EXPECT_EQ(Nodes(*x, false), want) << doc;
        for (u16 i = 0; i < x->count; i++) {
            if (x->nodes[i].type == xml_io::TAG) {
                EXPECT_EQ(x->nodes[i].flags, 1) << doc << " node " << i;
            }
        }
    }
}

TEST(XmlIncremental, PausesErrorsAndEdges)
{
    struct Case {
        const char* text;
        u8 status;
        u8 state;
    } cases[] = {
        {"<a><b>text</b></a>", xml_io::READ_OK, xml_io::STATE_DONE},
        {"<a><bo", xml_io::READ_PAUSED, xml_io::STATE_MARKUP},
        {"<a x=\"1", xml_io::READ_PAUSED, xml_io::STATE_VALUE},
        {"<a>te", xml_io::READ_PAUSED, xml_io::STATE_CONTENT},
        {"<a>text<", xml_io::READ_PAUSED, xml_io::STATE_CONTENT},
        {"<![CDA", xml_io::READ_PAUSED, xml_io::STATE_MARKUP},
        {"", xml_io::READ_PAUSED, xml_io::STATE_START},
        {"x<a/>", xml_io::READ_SYNTAX, xml_io::STATE_START},
        {"<a x = \"1\"/>", xml_io::READ_SYNTAX, xml_io::STATE_VALUE},
        {"<a x='1'/>", xml_io::READ_OK, xml_io::STATE_DONE},
        {"<a/x>", xml_io::READ_SYNTAX, xml_io::STATE_MARKUP},
        {"<a x/>", xml_io::READ_SYNTAX, xml_io::STATE_ATTRIBUTES},
        {"<a></b>", xml_io::READ_OK, xml_io::STATE_DONE},     // end tags are not compared
        {"<>", xml_io::READ_SYNTAX, xml_io::STATE_MARKUP},
    };
    for (const Case& c : cases) {
        std::string text = std::string(c.text) + '\0';
        auto x = std::make_unique<xml_io>(&text[0]);
        EXPECT_EQ(x->read(), c.status) << c.text;
        EXPECT_EQ(x->readState, c.state) << c.text;
    }
}

// An unfinished construct is read again from its start with every piece; past 65,535 bytes it
// could never become a node, so the reader refuses it with the first piece that exceeds that.
TEST(XmlIncremental, PendingTextPastItsLimitIsRefusedAtOnce)
{
    struct Case {
        const char* what;
        std::string head;
        char fill;
    } cases[] = {
        {"content", "<r>", 'x'},
        {"a tag name", "<r><", 'n'},
        {"an attribute value", "<r a='", 'v'},
        {"a comment", "<r><!--", '-' + 1},
        {"leading white space", "", ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        constexpr size_t kPiece = 97;
        std::vector<char> buffer(200000);
        auto x = std::make_unique<xml_io>(buffer.data());
        memcpy(buffer.data(), c.head.data(), c.head.size());
        size_t done = c.head.size();
        buffer[done] = 0;
        ASSERT_EQ(x->read(), xml_io::READ_PAUSED);
        u8 status = xml_io::READ_PAUSED;
        size_t pending = 0;
        while (status == xml_io::READ_PAUSED && done + kPiece < buffer.size()) {
            const size_t construct = x->resume - buffer.data();
            memset(buffer.data() + done, c.fill, kPiece);
            done += kPiece;
            buffer[done] = 0;
            status = x->read();
            pending = done - construct;
            if (status == xml_io::READ_PAUSED) {
                ASSERT_LE(done - (x->resume - buffer.data()), 0xFFFFu);
            }
        }
        ASSERT_EQ(status, xml_io::READ_SYNTAX) << "nothing refused within " << done << " bytes";
        EXPECT_GT(pending, 0xFFFFu) << "refused only for its length";
    }
}

TEST(XmlIncremental, AByteOrderMarkReadsLikeNone)
{
    std::string doc = "<root a='1'><e/>text</root>";
    std::vector<std::string> want = OneShot(doc);
    std::string marked = "\xEF\xBB\xBF" + doc;
    for (size_t cut = 0; cut <= marked.size(); cut++) {
        std::vector<char> buffer(marked.size() + 1);
        auto x = std::make_unique<xml_io>(buffer.data());
        ASSERT_EQ(ReadInPieces(marked, {cut}, buffer, *x), xml_io::READ_OK) << cut;
        EXPECT_EQ(Nodes(*x, false), want) << cut;
    }
}

TEST(XmlIncremental, CdataCommentsDeclarationAndValues)
{
    std::string text = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"&lt;\"><![CDATA[]]><!----><![CDATA[<x>]]>"
                                   "&lt;t</r>") + '\0';
    auto x = std::make_unique<xml_io>(&text[0]);
    ASSERT_EQ(x->read(), xml_io::READ_OK);
    ASSERT_STREQ(x->encoding, "UTF-8");
    EXPECT_EQ(Nodes(*x, true), (std::vector<std::string>{"0 65535 5 r", "1 0 1 a", "2 0 1 <", "3 0 0 ", "3 0 3 <x>",
                                                          "3 0 5 &lt;t"}));

    std::string apostrophes = std::string("<?xml version='1.0' encoding='UTF-8'?><r/>") + '\0';
    x = std::make_unique<xml_io>(&apostrophes[0]);
    EXPECT_EQ(x->read(), xml_io::READ_OK);
    EXPECT_EQ(x->encoding, nullptr);
}

TEST(XmlIncremental, PendingTextAndCarryingTheParseOver)
{
    std::string doc = "<root><a k='v'>one</a><b><c>two";
    std::vector<char> buffer(256);
    memcpy(buffer.data(), doc.c_str(), doc.size() + 1);
    auto x = std::make_unique<xml_io>(buffer.data());
    ASSERT_EQ(x->read(), xml_io::READ_PAUSED);
    char pending[16];
    unsigned len = 0;
    u8 state = 0;
    u16 current = 0;
    ASSERT_TRUE(x->get_pending(pending, sizeof(pending), &len, &state, &current));
    EXPECT_STREQ(pending, "two");
    EXPECT_EQ(state, xml_io::STATE_CONTENT);
    EXPECT_STREQ(x->nodes[current].info, "c");
    EXPECT_FALSE(x->get_pending(pending, 3, &len, &state, &current));
    EXPECT_EQ(len, 3u);

    // Into another object: the chain root/b/c and the pending text; it reads on from there.
    std::vector<char> other(64);
    auto y = std::make_unique<xml_io>(other.data());
    EXPECT_FALSE(x->copy_context(current, xml_io::NONE, y.get(), 12)) << "the room is checked";
    ASSERT_TRUE(x->copy_context(current, xml_io::NONE, y.get(), (unsigned)other.size()));
    EXPECT_EQ(Nodes(*y, true), (std::vector<std::string>{"0 65535 2 root", "0 0 1 b", "0 1 0 c"}));
    std::string rest = " more</c></b></root>";
    char* end = y->scan;
    memcpy(end, rest.c_str(), rest.size() + 1);
    ASSERT_EQ(y->read(), xml_io::READ_OK);
    EXPECT_EQ(y->readState, xml_io::STATE_DONE);
    EXPECT_EQ(Nodes(*y, true).back(), "3 2 8 two more");

    // With a subtree: its whole content comes along.
    std::vector<char> third(128);
    auto z = std::make_unique<xml_io>(third.data());
    ASSERT_TRUE(x->copy_context(current, 0, z.get(), (unsigned)third.size()));
    EXPECT_EQ(Nodes(*z, true), Nodes(*x, true));
    EXPECT_EQ(z->current, current);
}

TEST(XmlIncremental, SnapshotAndRestoreIntoAnotherBuffer)
{
    std::string doc = "<root><a k='v'>one</a><b>tw";
    std::vector<char> buffer(128);
    memcpy(buffer.data(), doc.c_str(), doc.size() + 1);
    auto x = std::make_unique<xml_io>(buffer.data());
    ASSERT_EQ(x->read(), xml_io::READ_PAUSED);
    std::vector<std::string> before = Nodes(*x, true);
    void* header = nullptr;
    char* text = nullptr;
    unsigned hsize = 0, tsize = 0;
    x->snapshot(&header, &hsize, &text, &tsize);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(tsize, doc.size());

    std::vector<char> other(128, 'x');
    auto y = std::make_unique<xml_io>(other.data());
    EXPECT_FALSE(y->restore(&header, hsize + 1, &text, tsize, 128)) << "a header of another size";
    EXPECT_EQ(header, nullptr) << "the copies are freed all the same";
    x->snapshot(&header, &hsize, &text, &tsize);
    EXPECT_FALSE(y->restore(&header, hsize, &text, tsize, tsize)) << "no room for the terminator";
    x->snapshot(&header, &hsize, &text, &tsize);
    ASSERT_TRUE(y->restore(&header, hsize, &text, tsize, 128));
    EXPECT_EQ(header, nullptr);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(Nodes(*y, true), before);
    for (u16 i = 0; i < y->count; i++) {
        EXPECT_GE(y->nodes[i].info, other.data());
        EXPECT_LT(y->nodes[i].info, other.data() + other.size());
    }
    std::string rest = "o</b></root>";
    memcpy(y->scan, rest.c_str(), rest.size() + 1);
    ASSERT_EQ(y->read(), xml_io::READ_OK);
    EXPECT_EQ(Nodes(*y, true).back(), "3 5 3 two");
}

TEST(XmlIncremental, ANearlyFullTablePausesWithoutOverrunning)
{
    std::string doc = "<r>";
    for (int i = 0; i < 5000; i++) doc += "<e/>";
    doc += "</r>";
    std::string text = doc + '\0';
    auto x = std::make_unique<xml_io>(&text[0]);
    EXPECT_EQ(x->read(), xml_io::READ_PAUSED);
    EXPECT_EQ(x->count, 4085);
    EXPECT_EQ(x->read(), xml_io::READ_PAUSED) << "reading on does not overrun the table";
    EXPECT_EQ(x->count, 4085);
    unsigned len;
    x->get_pending(nullptr, 0, &len, nullptr, nullptr);
    EXPECT_EQ(len, (unsigned)strlen(x->resume));
}
