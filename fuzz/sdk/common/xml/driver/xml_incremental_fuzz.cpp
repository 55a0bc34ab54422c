// Outside XML read incrementally: fed in two pieces at a cut the input chooses, the reader
// stays inside the buffer and the table and ends where reading it whole ends, with the same
// nodes; a paused parse survives a snapshot and a context copy.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sdk/common/xml/xml.h"

namespace {

bool SameNodes(const xml_io& a, const char* abase, const xml_io& b, const char* bbase)
{
    if (a.count != b.count) return false;
    for (u16 i = 0; i < a.count; i++) {
        const xml_content& x = a.nodes[i];
        const xml_content& y = b.nodes[i];
        if (x.type != y.type || x.base != y.base || x.count != y.count || x.flags != y.flags) return false;
        if ((x.info ? x.info - abase : -1) != (y.info ? y.info - bbase : -1)) return false;
    }
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    std::string doc((const char*)data + 2, size - 2);
    doc = doc.c_str();   // the reader reads up to the first zero
    size_t cut = ((size_t)data[0] << 8 | data[1]) % (doc.size() + 1);

    std::vector<char> whole(doc.begin(), doc.end());
    whole.push_back(0);
    auto x = std::make_unique<xml_io>(whole.data());
    u8 status = x->read();

    std::vector<char> pieces(doc.size() + 1);
    memcpy(pieces.data(), doc.data(), cut);
    pieces[cut] = 0;
    auto y = std::make_unique<xml_io>(pieces.data());
    u8 first = y->read();
    if (y->scan < pieces.data() || y->scan > pieces.data() + cut) abort();
    if (first == xml_io::READ_PAUSED) {
        void* header;
        char* text;
        unsigned hsize, tsize;
        y->snapshot(&header, &hsize, &text, &tsize);
        std::vector<char> other(doc.size() + 64);
        auto z = std::make_unique<xml_io>(other.data());
        if (!z->restore(&header, hsize, &text, tsize, (unsigned)other.size())) abort();
        if (!SameNodes(*y, pieces.data(), *z, other.data())) abort();
        std::vector<char> context(doc.size() + 64);
        auto c = std::make_unique<xml_io>(context.data());
        if (y->current != xml_io::NONE) c->read();
        if (y->current != xml_io::NONE) y->copy_context(y->current, xml_io::NONE, c.get(), (unsigned)context.size());
    }
    if (first == xml_io::READ_PAUSED || (first == xml_io::READ_OK && y->readState != xml_io::STATE_DONE)) {
        memcpy(pieces.data() + cut, doc.data() + cut, doc.size() - cut + 1);
        first = y->read();
    }
    // Pieces or whole: the same outcome, the same nodes, when the table did not fill up.
    if (x->count < 4000 && first != status) abort();
    if (x->count < 4000 && status != xml_io::READ_SYNTAX && !SameNodes(*x, whole.data(), *y, pieces.data())) abort();
    return 0;
}
