#include "audio/jitter_buffer.h"

#include <cstring>

#include "sdk/common/log/debug.h"

namespace {

// 2.5 ms units: one adaptation step moves 20 ms.
constexpr u32 kOpusAdaptUnits = 8;

}  // namespace

jitter_buffer::jitter_buffer(UJitterBuffer* user)
    : user(user), data{}, slots{}, coder(0), paused(0), storage(CodecStorage::None), minDelay(0), targetUnits(0), maxDelay(0),
      starting(0), head(0), out(0), tsScale(1), ringUnits(0), unit(0), bytesPerUnit(0), base(0), buffered(0),
      minSeen(0), maxSeen(0), adjust(0), countdown(0), period(200), synced(0)
{
}

unsigned jitter_buffer::Configure(int coder, int packetMs, unsigned callerUnit, unsigned minDelayMs,
                                  unsigned targetDelayMs, unsigned maxDelayMs)
{
    synced = 0;
    paused = 0;
    minDelay = minDelayMs * 8;
    maxDelay = maxDelayMs * 8;
    tsScale = 1;
    period = 200;
    for (u32 i = 0; i < kJitterSlots; i++) {
        Slot& s = SlotAt(head + i);
        if (s.state != MISSING && s.state != PARTIAL) continue;
        buffered -= s.samples < buffered ? s.samples : buffered;
        s.state = EMPTY;
        s.samples = 0;
        s.bytes = 0;
    }

    const CodecFacts& facts = SpeechFactsOf(coder);
    const JitterStorage* row = facts.jitter.storage != CodecStorage::None ? &facts.jitter : nullptr;
    const u32 u = row ? (row->unit ? row->unit : callerUnit) : 0;
    const i64 bpu = !row ? 0 : row->bytesPerUnit > 0 ? row->bytesPerUnit : i64(callerUnit) + (row->bytesPerUnit < 0 ? -1 : 0);
    // Without a unit, or with one whose window of slots would not fit the data area without
    // two live slots sharing bytes, the buffer stays inert: payloads are dropped and every
    // output is a gap. (Keeping the coder with an old or zero unit would divide by nothing.)
    if (!row || u == 0 || u > kJitterWindow || bpu < 1 || (kJitterWindow / u + 1) * bpu > kJitterDataBytes) {
        this->coder = 0;
        storage = CodecStorage::None;
        unit = 0;
        return 0;
    }
    this->coder = coder;
    storage = row->storage;
    unit = u;
    bytesPerUnit = u32(bpu);
    tsScale = facts.tsScale;
    period = row->period;
    ringUnits = kJitterWindow / unit;
    // A target beyond the window would place the first packet where nothing is stored.
    targetUnits = targetDelayMs * 8 / unit;
    if (targetUnits >= ringUnits) targetUnits = ringUnits - 1;
    if (minDelay < unit) minDelay = unit;
    starting = 1;
    return unit;
}

unsigned jitter_buffer::Update(unsigned delayMs)
{
    if (!unit) return 0;
    const i32 previous = adjust;
    targetUnits = delayMs * 8 / unit;
    if (targetUnits >= ringUnits) targetUnits = ringUnits - 1;
    const i32 b = i32(buffered / unit);
    if (synced && (adjust >= 0 || i32(targetUnits) < b + adjust)) {
        adjust = i32(targetUnits) - b;
        if (adjust < 0) out += u32(-adjust);
    }
    const i32 level = synced ? b + previous : b;
    return level < 0 ? 0 : unsigned(level);
}

unsigned jitter_buffer::GetFillLevel()
{
    const i64 level = i64(unit) * adjust + buffered;
    return level < 0 ? 0 : unsigned(level);
}

void jitter_buffer::AssignOffsets(u32 from, u32 count, u32 offset)
{
    for (u32 i = 0; i < count; i++) {
        if (offset + bytesPerUnit > kJitterDataBytes) offset = 0;
        SlotAt(from + i).offset = u16(offset);
        offset += bytesPerUnit;
    }
}

void jitter_buffer::Occupy(Slot& s)
{
    if (s.state != EMPTY) return;
    buffered += unit;
    s.samples = u16(unit);
    s.bytes = 0;
    s.first = 0;
}

void jitter_buffer::ClearPlayed()
{
    u32 played = out - head;
    if (played > kJitterSlots) played = kJitterSlots;
    for (u32 i = 0; i < played; i++) {
        Slot& s = SlotAt(head + i);
        if (s.state == EMPTY) continue;
        buffered -= s.samples < buffered ? s.samples : buffered;
        s.state = EMPTY;
        s.samples = 0;
        s.bytes = 0;
    }
}

void jitter_buffer::PacketIn(const void* payload, size_t len, u32 timestamp)
{
    const u32 oldHead = head;
    ClearPlayed();
    head = out;
    if (paused || starting || coder == 0) return;

    if (!synced) {
        if (buffered) return;
        synced = 1;
        maxSeen = minDelay;
        minSeen = maxDelay;
        AssignOffsets(out, kJitterSlots, SlotAt(out).offset);
        base = timestamp - tsScale * targetUnits * unit;
    } else {
        u32 freed = out - oldHead;
        if (freed > kJitterSlots) freed = kJitterSlots;
        if (freed) AssignOffsets(oldHead, freed, SlotAt(oldHead - 1).offset + bytesPerUnit);
        base += (out - oldHead) * tsScale * unit;
    }
    if (countdown < period) {
        if (buffered > maxSeen) maxSeen = buffered;
        if (buffered < minSeen) minSeen = buffered;
    }

    i32 pos = i32(timestamp - base) / i32(tsScale);
    if (pos < -i32(kJitterWindow) || pos > i32(kJitterWindow - unit)) {
        // The stream jumped: start over with the target delay.
        pos = i32(targetUnits * unit);
        base = timestamp - tsScale * u32(pos);
    } else if (pos < 0) {
        return;  // late
    }
    const u8* p = static_cast<const u8*>(payload);
    if (!p || len == 0) return;
    switch (storage) {
    case CodecStorage::ByteStream: StoreByteStream(p, len, u32(pos)); break;
    case CodecStorage::G723Frames:
    case CodecStorage::Frames: StoreFrames(p, len, u32(pos)); break;
    case CodecStorage::Variable: StoreVariable(p, len, u32(pos)); break;
    case CodecStorage::None: break;
    }
}

void jitter_buffer::StoreByteStream(const u8* p, size_t len, u32 pos)
{
    bool firstSlot = true;
    for (size_t i = 0; i < len && pos <= kJitterWindow - unit; firstSlot = false) {
        Slot& s = SlotAt(out + pos / unit);
        const u32 sub = pos % unit;
        const u32 n = u32(len - i < unit - sub ? len - i : unit - sub);
        if (s.state != FULL) {
            const bool fresh = s.state == EMPTY || s.bytes == 0;
            Occupy(s);
            memcpy(data + s.offset + sub, p + i, n);
            // The bytes present are one contiguous run: a piece that touches or overlaps it
            // extends it, a piece apart from it replaces it when longer. Counting the piece's
            // length instead would let a duplicated half make the slot look full.
            u32 lo = sub, hi = sub + n;
            if (!fresh) {
                const u32 runLo = s.first, runHi = u32(s.first) + s.bytes;
                if (hi >= runLo && lo <= runHi) {
                    lo = lo < runLo ? lo : runLo;
                    hi = hi > runHi ? hi : runHi;
                } else if (runHi - runLo >= hi - lo) {
                    lo = runLo;
                    hi = runHi;
                }
            }
            s.first = u16(lo);
            s.bytes = u16(hi - lo);
            s.state = s.bytes == unit ? FULL : firstSlot ? MISSING : PARTIAL;
        }
        i += n;
        pos += n;
    }
}

void jitter_buffer::StoreFrames(const u8* p, size_t len, u32 pos)
{
    // G.723 frames are as long as the low bits of their first byte say; other frames take
    // bytesPerUnit each, the last one what is left.
    static const u32 kG723FrameBytes[4] = {24, 20, 4, 4};
    const bool g723 = storage == CodecStorage::G723Frames;
    if (g723 && len > 160) return;
    for (size_t i = 0; i < len && pos <= kJitterWindow - unit; pos += unit) {
        const u32 n = g723 ? kG723FrameBytes[p[i] & 3] : u32(len - i < bytesPerUnit ? len - i : bytesPerUnit);
        if (len - i < n) return;  // a cut G.723 frame
        Slot& s = SlotAt(out + pos / unit);
        if (s.state != FULL) {
            Occupy(s);
            memcpy(data + s.offset, p + i, n);
            s.bytes = u16(n);
            s.state = FULL;
        }
        i += n;
    }
}

void jitter_buffer::StoreVariable(const u8* p, size_t len, u32 pos)
{
    // Delivery gathers the payload into an area of kJitterGatherBytes.
    if (len > kJitterGatherBytes) return;
    const u32 n = u32((len + bytesPerUnit - 1) / bytesPerUnit);
    if (pos + n * unit > kJitterWindow) return;
    const u32 first = out + pos / unit;
    const Slot& f = SlotAt(first);
    if (f.state == FULL && f.bytes == 0) {
        Debug::Instance()->Printf("JB: Too large Opus frame %i", int(len));
        return;
    }
    for (u32 k = 0; k < n; k++) {
        if (SlotAt(first + k).state == FULL) {
            Debug::Instance()->Printf("JB: Too large late Opus frame %i", int(len));
            return;
        }
    }
    for (u32 k = 0; k < n; k++) {
        Slot& s = SlotAt(first + k);
        const size_t at = size_t(k) * bytesPerUnit;
        const u32 piece = u32(len - at < bytesPerUnit ? len - at : bytesPerUnit);
        Occupy(s);
        memcpy(data + s.offset, p + at, piece);
        s.bytes = k == 0 ? u16(len) : 0;
        s.state = FULL;
    }
    for (u32 c = out; c != first; c++) {
        Slot& s = SlotAt(c);
        if (s.state != EMPTY) continue;
        Occupy(s);
        s.state = MISSING;
    }
}

bool jitter_buffer::PacketOut(bool skip)
{
    if (coder == 0) {
        if (!skip) user->JitterBufferOutput(this, nullptr, 0);
        return false;
    }
    if (starting) {
        // What was stored before is not played.
        for (u32 i = kJitterSlots; i > 0; i--) {
            if (SlotAt(head + i - 1).state == FULL) {
                out = head + i;
                break;
            }
        }
        starting = 0;
        countdown = i32(targetUnits) + period;
        adjust = 0;
        if (!skip) user->JitterBufferOutput(this, nullptr, 0);
        return false;
    }
    if (adjust > 0) {
        adjust--;
        if (!skip) user->JitterBufferOutput(this, nullptr, 0);
        return false;
    }
    if (adjust < 0) adjust++;
    const u32 at = out;
    const Slot& s = SlotAt(at);
    const bool available = out - head < ringUnits && s.state == FULL;
    out++;
    Adapt();
    if (skip) return available;
    if (!available) {
        user->JitterBufferOutput(this, nullptr, 0);
        return false;
    }
    if (s.bytes <= bytesPerUnit) {
        user->JitterBufferOutput(this, data + s.offset, s.bytes);
        return true;
    }
    // A payload spread over consecutive slots.
    u8* gather = data + kJitterDataBytes;
    for (u32 k = 0, done = 0; done < s.bytes; k++) {
        const u32 piece = s.bytes - done < bytesPerUnit ? s.bytes - done : bytesPerUnit;
        memcpy(gather + done, data + SlotAt(at + k).offset, piece);
        done += piece;
    }
    user->JitterBufferOutput(this, gather, s.bytes);
    return true;
}

void jitter_buffer::Adapt()
{
    if (!synced) return;
    countdown--;
    if (countdown >= period) return;
    if ((out - head) * unit >= buffered) {
        // Everything buffered has been played: the next packet synchronises anew.
        countdown = period + i32(targetUnits);
        synced = 0;
        return;
    }
    if (countdown > 0) return;
    const u32 step = storage == CodecStorage::Variable ? kOpusAdaptUnits : 1;
    if (maxSeen > maxDelay && minSeen > minDelay) {
        adjust -= i32(step);
        out += step;
    } else if (minSeen < minDelay) {
        adjust += i32(step);
    }
    maxSeen = minDelay;
    minSeen = maxDelay;
    countdown = period;
}
