// Snapshots of a paused parse and its move into another xml_io.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sdk/common/xml/xml.h"

namespace {

// What a snapshot keeps: the reader's members and the nodes in use, which follow it.
struct SnapshotHeader {
    char* text;
    char* resume;
    char* scan;
    const char* encoding;
    u8 readStatus;
    u8 readState;
    u16 current;
    u16 count;
    bool keepSpace;
    bool bEndTag;
};

size_t HeaderSize(u16 count)
{
    return sizeof(SnapshotHeader) + sizeof(xml_content) * count;
}

// The nodes stand right behind the header, which pointers align for them.
xml_content* NodesOf(SnapshotHeader* h)
{
    return reinterpret_cast<xml_content*>(h + 1);
}

// p moved from the old buffer to the new one when it points into the old text.
template <class T>
T* Moved(T* p, const char* from, size_t len, char* to)
{
    if (!p || (const char*)p < from || (const char*)p > from + len) return p;
    return (T*)(to + ((const char*)p - from));
}

}

void xml_io::snapshot(void** header, unsigned* header_size, char** text_copy, unsigned* text_size) const
{
    if (!header || !header_size || !text_copy || !text_size) return;
    size_t hsize = HeaderSize(count);
    SnapshotHeader* h = (SnapshotHeader*)malloc(hsize);
    size_t tsize = text && scan && scan > text ? (size_t)(scan - text) : 0;
    char* t = (char*)malloc(tsize + 1);
    if (!h || !t) {
        free(h);
        free(t);
        *header = nullptr;
        *text_copy = nullptr;
        *header_size = *text_size = 0;
        return;
    }
    *h = SnapshotHeader{text, resume, scan, encoding, readStatus, readState, current, count, keepSpace, bEndTag};
    memcpy(NodesOf(h), nodes, sizeof(xml_content) * count);
    memcpy(t, text, tsize);
    t[tsize] = 0;
    *header = h;
    *header_size = (unsigned)hsize;
    *text_copy = t;
    *text_size = (unsigned)tsize;
}

bool xml_io::restore(void** header, unsigned header_size, char** text_copy, unsigned text_size, unsigned capacity)
{
    if (!header || !*header || !text_copy || !*text_copy) return false;
    SnapshotHeader* h = (SnapshotHeader*)*header;
    // The copies must belong together and fit: a header of its own node count, positions
    // inside its text, a text that this buffer holds with its terminator.
    bool sound = header_size >= HeaderSize(0) && h->count <= XML_MAX_NODES && header_size == HeaderSize(h->count) &&
                 text_size < capacity && text && h->resume >= h->text && h->scan >= h->resume &&
                 h->scan <= h->text + text_size;
    if (sound) {
        char* from = h->text;
        memcpy(text, *text_copy, text_size);
        text[text_size] = 0;
        count = h->count;
        memcpy(nodes, NodesOf(h), sizeof(xml_content) * count);
        for (u16 i = 0; i < count; i++) {
            if (nodes[i].type != HREF) nodes[i].info = Moved(nodes[i].info, from, text_size, text);
        }
        resume = Moved(h->resume, from, text_size, text);
        scan = Moved(h->scan, from, text_size, text);
        encoding = Moved(h->encoding, from, text_size, text);
        readStatus = h->readStatus;
        readState = h->readState;
        current = h->current;
        keepSpace = h->keepSpace;
        bEndTag = h->bEndTag;
    }
    free(*header);
    free(*text_copy);
    *header = nullptr;
    *text_copy = nullptr;
    return sound;
}

namespace {

// Copies texts into the target's buffer while it has room.
struct Scratch {
    char* w;
    char* end;

    char* Copy(const char* s, size_t len)
    {
        if (!s || len >= (size_t)(end - w)) return nullptr;
        char* at = w;
        memcpy(w, s, len);
        w[len] = 0;
        w += len + 1;
        return at;
    }
};

bool CopyTag(const xml_io& from, u16 tag, xml_io* to, u16 base, Scratch& s, u16* copy)
{
    const xml_content& n = from.nodes[tag];
    char* name = s.Copy(n.info, n.info ? strlen(n.info) : 0);
    if (!name) return false;
    u16 before = to->count;
    *copy = to->add(xml_io::TAG, base, name);
    return to->count == before + 1;
}

// The content of tag into the copy of it, depth first.
bool CopyContent(const xml_io& from, u16 tag, xml_io* to, u16 copyOfTag, Scratch& s)
{
    u32 last = (u32)tag + from.nodes[tag].count;
    for (u32 i = tag + 1u; i <= last && i < from.count;) {
        const xml_content& n = from.nodes[i];
        if (n.type == xml_io::TAG) {
            u16 inner;
            if (!CopyTag(from, (u16)i, to, copyOfTag, s, &inner)) return false;
            if (n.flags) to->set_complete(inner);
            if (from.current == i) to->current = inner;
            if (!CopyContent(from, (u16)i, to, inner, s)) return false;
            i += n.count + 1u;
            continue;
        }
        if (n.type != xml_io::HREF) {
            char* text = s.Copy(n.info ? n.info : "", n.info ? n.count : 0);
            u16 before = to->count;
            if (!text) return false;
            to->add(n.type, copyOfTag, text, n.info ? n.count : 0);
            if (to->count != before + 1) return false;
        }
        i++;
    }
    return true;
}

}

bool xml_io::copy_context(u16 node, u16 subtree, xml_io* target, unsigned capacity) const
{
    if (!target || !target->text || !capacity) return false;
    target->count = 0;
    target->resume = target->scan = target->text;
    target->readStatus = READ_OK;
    target->readState = STATE_START;
    target->current = NONE;
    target->encoding = nullptr;
    target->text[0] = 0;

    u16 last = subtree == NONE ? node : subtree;
    if (last >= count || nodes[last].type != TAG) return false;
    u16 chain[XML_MAX_DEPTH * 4];
    unsigned depth = 0;
    for (u16 t = last; t != NONE; t = nodes[t].base) {
        if (depth == sizeof(chain) / sizeof(chain[0])) return false;
        chain[depth++] = t;
    }
    Scratch s{target->text, target->text + capacity};
    u16 base = NONE;
    for (unsigned k = depth; k-- > 0;) {
        u16 copy;
        if (!CopyTag(*this, chain[k], target, base, s, &copy)) return false;
        base = copy;
    }
    // The content copy moves current to the copy of the source's current tag when it meets it.
    target->current = base;
    if (subtree != NONE) {
        if (nodes[subtree].flags) target->set_complete(base);
        if (!CopyContent(*this, subtree, target, base, s)) return false;
    }
    size_t pending = scan && resume && scan > resume ? (size_t)(scan - resume) : 0;
    char* text = s.Copy(resume ? resume : "", pending);
    if (!text) return false;
    target->resume = text;
    target->scan = text + pending;
    target->readState = readState;
    return true;
}
