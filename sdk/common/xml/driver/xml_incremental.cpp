// xml_io::read: a document read step by step as its text arrives. Each step reads one
// construct and adds its nodes only once the construct is complete; a text that ends inside
// one pauses the reader with resume at the construct's start, so the same buffer can be read
// on once more text stands behind it.
#include <cstring>

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/xml/xml.h"

namespace {

// A table this full pauses the reader, so that the caller can carry the parse over.
constexpr u16 kPauseNodes = 4084;
// The longest unfinished construct a pause keeps: a node's text is at most this long.
constexpr size_t kMaxPending = 0xFFFF;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

char* SkipSpace(char* p)
{
    while (IsSpace(*p)) p++;
    return p;
}

// 1 when p starts with literal, 0 when it does not, -1 when the text ends before that is known.
int Starts(const char* p, const char* literal)
{
    for (; *literal; p++, literal++) {
        if (!*p) return -1;
        if (*p != *literal) return 0;
    }
    return 1;
}

class Reader {
public:
    explicit Reader(xml_io& x) : x(x) {}

    void Step()
    {
        switch (x.readState) {
        case xml_io::STATE_START: Start(); break;
        case xml_io::STATE_MARKUP: Markup(); break;
        case xml_io::STATE_END_TAG: EndTag(); break;
        case xml_io::STATE_ATTRIBUTES: Attributes(); break;
        case xml_io::STATE_VALUE: Value(); break;
        case xml_io::STATE_CONTENT: Content(); break;
        default: Error(x.resume); break;
        }
    }
    char* scanned = nullptr;

private:
    xml_io& x;

    void Pause(char* at)
    {
        // Each read looks at an unfinished construct again from its start: one longer than a
        // node may hold would only cost more with every piece, so it is refused now.
        size_t pending = strnlen(at, kMaxPending + 1);
        if (pending > kMaxPending) return Error(at);
        x.readStatus = xml_io::READ_PAUSED;
        scanned = at + pending;
    }
    void Error(char* at)
    {
        x.readStatus = xml_io::READ_SYNTAX;
        scanned = at;
    }
    void Next(char* after, u8 state)
    {
        x.resume = scanned = after;
        x.readState = state;
    }
    // A node under the current tag; outside the document element nothing is kept.
    bool Add(u8 type, const char* info, size_t len, u16* index = nullptr)
    {
        if (x.current == xml_io::NONE && type != xml_io::TAG) return true;
        if (len > 0xFFFF) return false;
        u16 before = x.count;
        u16 i = x.add(type, x.current, info, (int)len);
        if (x.count != before + 1) return false;
        if (index) *index = i;
        return true;
    }
    // The current tag is complete; its parent becomes current.
    void Close(char* after)
    {
        x.set_complete(x.current);
        x.current = x.get_base(x.current);
        Next(after, x.current == xml_io::NONE ? xml_io::STATE_DONE : xml_io::STATE_CONTENT);
    }

    void Start()
    {
        char* p = x.resume;
        if (p == x.text) {
            int mark = Starts(p, "\xEF\xBB\xBF");
            if (mark < 0 && *p) return Pause(p);   // the text ends inside the byte-order mark
            if (mark > 0) p += 3;
        }
        p = SkipSpace(p);
        // Nothing but white space yet: more may come.
        if (!*p) return Pause(x.resume);
        if (*p != '<') return Error(p);
        x.current = xml_io::NONE;
        Next(p + 1, xml_io::STATE_MARKUP);
    }

    void Markup()
    {
        char* p = x.resume;
        int cdata = Starts(p, "![CDATA[");
        int comment = Starts(p, "!--");
        int declaration = Starts(p, "?xml ");
        if (cdata < 0 || comment < 0 || declaration < 0) return Pause(p);
        if (cdata) {
            char* close = strstr(p + 8, "]]>");
            if (!close) return Pause(p);
            *close = 0;
            if (!Add(xml_io::CONTENT, p + 8, (size_t)(close - p - 8))) return Error(p);
            return Next(close + 3, xml_io::STATE_CONTENT);
        }
        if (comment) {
            char* close = strstr(p + 3, "-->");
            if (!close) return Pause(p);
            return Next(close + 3, xml_io::STATE_CONTENT);
        }
        if (*p == '?') {
            char* close = strstr(p + 1, "?>");
            if (!close) return Pause(p);
            if (declaration) Declaration(p + 5, close);
            return Next(close + 2, xml_io::STATE_CONTENT);
        }
        Tag(p);
    }

    // name="value" pairs up to end until the encoding is found; another form ends the search.
    void Declaration(char* p, char* end)
    {
        for (;;) {
            while (p < end && IsSpace(*p)) p++;
            char* name = p;
            while (p < end && !IsSpace(*p) && *p != '=') p++;
            if (p + 1 >= end || *p != '=' || p[1] != '"') return;
            char* value = p + 2;
            char* close = (char*)memchr(value, '"', (size_t)(end - value));
            if (!close) return;
            if (p - name >= 8 && !memcmp(name, "encoding", 8)) {
                *close = 0;
                x.encoding = value;
                return;
            }
            p = close + 1;
        }
    }

    void Tag(char* p)
    {
        char* q = p;
        while (*q && !IsSpace(*q) && *q != '/' && *q != '>') q++;
        if (!*q) return Pause(p);
        if (q == p) return Error(p);
        char c = *q;
        if (c == '/' && !q[1]) return Pause(p);
        if (c == '/' && q[1] != '>') return Error(q);
        *q = 0;
        u16 tag;
        if (!Add(xml_io::TAG, p, (size_t)(q - p), &tag)) return Error(p);
        if (c == '/') {
            x.set_complete(tag);
            return Next(q + 2, x.current == xml_io::NONE ? xml_io::STATE_DONE : xml_io::STATE_CONTENT);
        }
        x.current = tag;
        Next(q + 1, c == '>' ? xml_io::STATE_CONTENT : xml_io::STATE_ATTRIBUTES);
    }

    void EndTag()
    {
        char* p = x.resume;
        if (*p != '/' || x.current == xml_io::NONE) return Error(p);
        char* gt = strchr(p, '>');
        if (!gt) return Pause(p);
        *gt = 0;
        Close(gt + 1);
    }

    void Attributes()
    {
        char* p = SkipSpace(x.resume);
        if (!*p) return Pause(x.resume);
        if (*p == '/') {
            if (!p[1]) return Pause(x.resume);
            if (p[1] != '>') return Error(p);
            *p = 0;
            return Close(p + 2);
        }
        if (*p == '>') return Next(p + 1, xml_io::STATE_CONTENT);
        char* q = p;
        while (*q && !IsSpace(*q) && *q != '=' && *q != '>' && *q != '/') q++;
        if (!*q) return Pause(x.resume);
        // A name needs its value.
        if (*q == '>' || *q == '/') return Error(q);
        *q = 0;
        if (!Add(xml_io::ATTRIB, p, (size_t)(q - p))) return Error(p);
        Next(q + 1, xml_io::STATE_VALUE);
    }

    void Value()
    {
        char* p = SkipSpace(x.resume);
        if (!*p) return Pause(x.resume);
        if (*p != '"' && *p != '\'') return Error(p);
        char* close = strchr(p + 1, *p);
        if (!close) return Pause(x.resume);
        if (close - p - 1 > 0xFFFF) return Error(p);
        *close = 0;
        u16 len = xml_io::xml_to_str(p + 1, p + 1, (int)(close - p - 1));
        if (!Add(xml_io::VALUE, p + 1, len)) return Error(p);
        Next(close + 1, xml_io::STATE_ATTRIBUTES);
    }

    void Content()
    {
        char* p = x.keepSpace ? x.resume : SkipSpace(x.resume);
        char* lt = strchr(p, '<');
        // Behind the '<' must stand what says whether an end tag follows.
        if (!lt || !lt[1]) return Pause(x.resume);
        *lt = 0;
        if (lt > p && !Add(xml_io::CONTENT, p, (size_t)(lt - p))) return Error(p);
        Next(lt + 1, lt[1] == '/' ? xml_io::STATE_END_TAG : xml_io::STATE_MARKUP);
    }
};

}

u8 xml_io::read()
{
    readStatus = READ_OK;
    if (!text || !resume) {
        readStatus = READ_SYNTAX;
        return readStatus;
    }
    Reader r(*this);
    r.scanned = resume;
    // A nearly full table does not take another step: resuming then could only overrun it.
    if (count > kPauseNodes) {
        readStatus = READ_PAUSED;
        r.scanned = resume + strlen(resume);
    }
    while (readStatus == READ_OK && readState != STATE_DONE) {
        r.Step();
        if (count > kPauseNodes) {
            if (readStatus == READ_OK) readStatus = READ_PAUSED;
            r.scanned = resume + strlen(resume);
        }
    }
    scan = r.scanned;
    if (count >= XML_MAX_NODES - 1) ASSERT("XML read max index.");
    return readStatus;
}

bool xml_io::get_pending(char* out, unsigned size, unsigned* len, u8* state, u16* current_tag) const
{
    unsigned n = scan && resume && scan > resume ? (unsigned)(scan - resume) : 0;
    if (len) *len = n;
    if (!out || n >= size) return false;
    memcpy(out, resume, n);
    out[n] = 0;
    if (state) *state = readState;
    if (current_tag) *current_tag = current;
    return true;
}

void xml_io::set_state(u8 state, u16 current_tag)
{
    readState = state;
    current = current_tag;
}
