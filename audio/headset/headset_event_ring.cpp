#include "audio/headset/headset_event_ring.h"

#include <cstring>

#include "audio/headset/headset_text.h"

void HeadsetEventRing::Begin()
{
    while (producing.test_and_set(std::memory_order_acquire)) {
    }
    write = committed.load(std::memory_order_relaxed);
    overflow = false;
}

void HeadsetEventRing::Put(const void* p, u32 n)
{
    if (overflow) return;
    // One byte stays free, so that a full ring is told from an empty one.
    u32 used = (write + size - read.load(std::memory_order_acquire)) % size;
    if (n > size - 1 - used) {
        overflow = true;
        return;
    }
    const byte* b = (const byte*)p;
    u32 first = n < size - write ? n : size - write;
    memcpy(data + write, b, first);
    memcpy(data, b + first, n - first);
    write = (write + n) % size;
}

void HeadsetEventRing::PutText(const char* text)
{
    if (!text) text = "";
    Put(text, (u32)strlen(text) + 1);
}

bool HeadsetEventRing::Commit()
{
    bool ok = !overflow;
    if (ok) committed.store(write, std::memory_order_release);
    else dropped.fetch_add(1, std::memory_order_relaxed);
    producing.clear(std::memory_order_release);
    return ok;
}

bool HeadsetEventRing::Get(u32 end, void* p, u32 n)
{
    u32 at = read.load(std::memory_order_relaxed);
    if (n > (end + size - at) % size) {
        read.store(end % size, std::memory_order_release);
        return false;
    }
    byte* b = (byte*)p;
    u32 first = n < size - at ? n : size - at;
    memcpy(b, data + at, first);
    memcpy(b + first, data, n - first);
    read.store((at + n) % size, std::memory_order_release);
    return true;
}

bool HeadsetEventRing::GetText(u32 end, char* out, size_t cap)
{
    u32 at = read.load(std::memory_order_relaxed);
    u32 avail = (end + size - at) % size;
    char text[size];
    for (u32 i = 0; i < avail; i++) {
        text[i] = (char)data[(at + i) % size];
        if (!text[i]) {
            HeadsetCopyText(out, cap, text);
            read.store((at + i + 1) % size, std::memory_order_release);
            return true;
        }
    }
    read.store(end % size, std::memory_order_release);
    if (cap) out[0] = 0;
    return false;
}
