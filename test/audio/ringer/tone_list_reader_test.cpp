#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "audio/ringer/tone_list_reader.h"

namespace {

struct ListCase {
    const char* text;
    unsigned count;
    unsigned index;
    const char* ident;  // null: none
    const char* title;
};

TEST(ToneListReader, ElementsIdentsAndTitles)
{
    const ListCase cases[] = {
        {"<tune tag='a.caf' title='Bells &amp; Whistles'/>", 1, 0, "a.caf", "Bells & Whistles"},
        {"<tune tag='a.caf' title='Bells &amp; Whistles'/>", 1, 1, nullptr, nullptr},
        {"<tune tag='x&lt;1&gt;' title='&#228;&quot;&apos;'/><tune tag='b' title='B'/>", 2, 0, "x<1>", "\xC3\xA4\"'"},
        {"<tune tag='x' title='X'/><tune tag='b' title='B'/>", 2, 1, "b", "B"},
        {"<tone tag='t' title='T'/>", 0, 0, nullptr, nullptr},  // not a tune
        {"", 0, 0, nullptr, nullptr},
        {"<tune tag='open &amp", 1, 0, "open ", nullptr},  // cut text: an open reference is dropped
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.text);
        ToneListReader r(c.text, "tune");
        EXPECT_EQ(r.Count(), c.count);
        const char* ident = r.Ident(c.index);
        EXPECT_EQ(ident ? std::string(ident) : "(null)", c.ident ? c.ident : "(null)");
        const char* title = r.Title(c.index);
        EXPECT_EQ(title ? std::string(title) : "(null)", c.title ? c.title : "(null)");
    }
}

TEST(ToneListReader, WalksForwardAndBackAndResolvesTagsExactly)
{
    std::string text;
    for (int i = 0; i < 50; i++) text += "<tone tag='t" + std::to_string(i) + "' title='T " + std::to_string(i) + "'/>";
    ToneListReader r(text.c_str(), "tone");
    ASSERT_EQ(r.Count(), 50u);
    for (unsigned i : {0u, 1u, 2u, 40u, 3u, 49u, 0u}) {
        EXPECT_EQ(std::string(r.Ident(i)), "t" + std::to_string(i));
        EXPECT_EQ(std::string(r.Title(i)), "T " + std::to_string(i));
    }
    char out[16];
    EXPECT_TRUE(r.TitleOf("t4", out, sizeof(out)));
    EXPECT_STREQ(out, "T 4");
    EXPECT_FALSE(r.TitleOf("t", out, sizeof(out)));   // a prefix of a tag is no tag
    EXPECT_FALSE(r.TitleOf("t40x", out, sizeof(out)));
}

TEST(ToneListReader, ValuesLongerThanTheirBuffersAreCutAtACharacterBoundary)
{
    // Three-byte characters: the title buffer of 256 bytes holds 85 of them (255 bytes).
    std::string euro = "\xE2\x82\xAC";
    std::string longTitle, longIdent(2000, 'i');
    for (int i = 0; i < 100; i++) longTitle += euro;
    std::string text = "<tune tag='" + longIdent + "' title='" + longTitle + "'/>";
    ToneListReader r(text.c_str(), "tune");
    EXPECT_EQ(strlen(r.Ident(0)), ToneListReader::identSize - 1);
    std::string title = r.Title(0);
    EXPECT_EQ(title.size(), 85u * 3);
    EXPECT_EQ(title.substr(0, 6), euro + euro);
    EXPECT_EQ(title.substr(title.size() - 3), euro);
    char small[8];
    ASSERT_TRUE(r.TitleOf(longIdent.c_str(), small, sizeof(small)));
    EXPECT_EQ(std::string(small), euro + euro);  // 7 bytes of room: two whole characters
}

}  // namespace
