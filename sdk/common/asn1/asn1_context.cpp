#include "sdk/common/asn1/asn1_context.h"

#include <cstdarg>
#include <cstdio>

#include "sdk/common/log/debug.h"

namespace {

const char kBlanks[] = "                                                                "
                       "                                                                "
                       "                                ";

unsigned BitsFor(u32 n)
{
    unsigned b = 0;
    while (b < 32 && (n >> b)) b++;
    return b;
}

}  // namespace

asn1_context::asn1_context(asn1_item* items, size_t itemsSize, byte* heap, size_t heapSize, bool trace)
    : traceOn(trace), items(items), itemCapacity(itemsSize / sizeof(asn1_item)), heap(heap), heapSize(heapSize)
{
}

asn1_item* asn1_context::add_item(u16 id)
{
    if (itemsUsed >= itemCapacity) {
        itemsUsed = itemCapacity + 1;
        return nullptr;
    }
    asn1_item* it = &items[itemsUsed++];
    it->key = key(id);
    it->value = 0;
    return it;
}

asn1_item* asn1_context::add_heap(u16 id, size_t size, size_t alignMask, byte** mem)
{
    *mem = nullptr;
    if (overflowed()) return nullptr;
    size_t at = (heapUsed + alignMask) & ~alignMask;
    if (at > heapSize || size > heapSize - at) {
        heapUsed = heapSize + 1;
        return nullptr;
    }
    asn1_item* it = add_item(id);
    if (!it) return nullptr;
    heapUsed = at + size;
    *mem = heap + at;
    it->value = (u64)(uintptr_t)*mem;
    return it;
}

asn1_item* asn1_context::find(u16 id) const
{
    u32 k = key(id);
    for (size_t i = itemsUsed < itemCapacity ? itemsUsed : itemCapacity; i-- > 0;)
        if (items[i].key == k) return &items[i];
    return nullptr;
}

bool asn1_context::list_field(u32 n, u32* field) const
{
    unsigned b = BitsFor(n);
    if (b < 3) b = 3;
    u64 wide = (u64)mask << b;
    *field = (u32)wide & ~0xFFFFu;
    return n <= 0xFFFF && wide <= 0xFFFFFFFFu;
}

u32 asn1_context::enter_mask(u32 field)
{
    u32 prev = mask;
    mask = (field & ~0xFFFFu) | 0xFFFF;
    return prev;
}

void asn1_context::select(u32 outer, u32 i)
{
    // Elements count from 1, so that no element shares the keys of the list's own level (a
    // type that contains itself would otherwise find its outer values in element 0).
    keyBits = (keyBits & outer) + (i + 1) * (outer + 1);
}

u32 asn1_context::restore_mask(u32 m)
{
    u32 prev = mask;
    mask = m | 0xFFFF;
    return prev;
}

void asn1_context::trace(const char* fmt, ...)
{
    if (!tracing()) return;
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    unsigned n = indent < sizeof(kBlanks) - 1 ? indent : (unsigned)sizeof(kBlanks) - 1;
    trace_out(kBlanks, n, text);
}

void asn1_context::trace_header(const char* text)
{
    if (tracing() && indent == 0) trace_out(kBlanks, 0, text);
}

void asn1_context::trace_out(const char* blanks, unsigned n, const char* text)
{
    if (traceOn && theDebug) theDebug->Printf("%.*s%s", (int)n, blanks, text);
}
