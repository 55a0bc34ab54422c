// User data: DATA out and in, SACKs both ways, delivery of reassembled messages, abandoning
// what the peer misses and FORWARD-TSN.
#include <cstdlib>

#include "media/sctp/dcep.h"
#include "media/sctp/sctp_packet.h"
#include "media/sctp/sctp_rtc.h"
#include "sdk/common/log/debug.h"

namespace {

// A SACK stays within one datagram of the path: gap blocks and duplicates beyond this are left
// for later SACKs.
constexpr size_t kMaxSackEntries = 256;
// Gap block offsets are 16 bits: a TSN further ahead of the cumulative TSN cannot be reported.
constexpr u32 kMaxTsnAhead = 0xFFFF;

}  // namespace

void SctpRtc::SctpSend(const byte* data, size_t length, int number)
{
    if (!alive || !state.Is(SctpState::Established)) return;
    u16 sequence = streamSequence++;
    SctpNumSeqTsn m;
    m.number = number;
    m.sequence = sequence;
    m.firstTsn = nextTsn;
    size_t off = 0;
    do {
        size_t n = length - off < maxChunkData ? length - off : maxChunkData;
        u8 flags = (off == 0 ? SCTP_DATA_BEGINNING : 0) | (off + n == length ? SCTP_DATA_ENDING : 0);
        u32 tsn = nextTsn++;
        sequenceByTsn[tsn % 4096] = sequence;
        SendDataPacket(tsn, flags, sequence, SCTP_PPID_BINARY, data + off, n, true);
        m.lastTsn = tsn;
        m.fragments++;
        m.bytes += (int)n;
        off += n;
    } while (off < length);
    messages.push_back(std::move(m));
}

bool SctpRtc::ProcessData(const SctpChunk& c)
{
    SctpDataFields d;
    if (!SctpReadData(c, &d)) return true;
    if (receiveDrop.Drop()) return false;
    if (TsnAtOrBefore(d.tsn, deliveredTsn)) {
        Debug::Instance()->Printf("SCTP(%p)::ProcessData -- old packet!!! %u %u %u", this, d.tsn, deliveredTsn,
                                  cumulativeTsn);
        return true;
    }
    if (d.tsn - cumulativeTsn > kMaxTsnAhead) return true;
    // Insert in TSN order, searching from the back: chunks mostly arrive in order.
    auto it = receiveQueue.end();
    while (it != receiveQueue.begin()) {
        auto prev = std::prev(it);
        if (prev->tsn == d.tsn) {
            prev->duplicates++;
            return true;
        }
        if (TsnBefore(prev->tsn, d.tsn)) break;
        it = prev;
    }
    // The queue holds no more than the window this end advertised.
    if (pendingBytes + d.length > advertisedWindow) return true;
    SctpRxChunk chunk;
    chunk.data.assign(d.data, d.data + d.length);
    chunk.tsn = d.tsn;
    chunk.beginning = c.flags & SCTP_DATA_BEGINNING;
    chunk.ending = c.flags & SCTP_DATA_ENDING;
    chunk.ppid = d.ppid;
    chunk.stream = d.stream;
    receiveQueue.insert(it, std::move(chunk));
    pendingBytes += d.length;
    SendAck();
    return true;
}

void SctpRtc::SendAck()
{
    u16 gaps[kMaxSackEntries * 2];
    size_t gapCount = 0;
    u32 dups[kMaxSackEntries];
    size_t dupCount = 0;
    bool gapMet = false;
    u32 previous = cumulativeTsn;
    for (SctpRxChunk& c : receiveQueue) {
        if (c.duplicates && dupCount + gapCount < kMaxSackEntries) dups[dupCount++] = c.tsn;
        if (c.inOrder) continue;
        if (!gapMet && c.tsn == cumulativeTsn + 1) {
            c.inOrder = true;
            cumulativeTsn = c.tsn;
            previous = c.tsn;
            continue;
        }
        gapMet = true;
        u32 offset = c.tsn - cumulativeTsn;
        if (gapCount && c.tsn == previous + 1) gaps[gapCount * 2 - 1] = (u16)offset;
        else if (gapCount + dupCount < kMaxSackEntries) {
            gaps[gapCount * 2] = gaps[gapCount * 2 + 1] = (u16)offset;
            gapCount++;
        }
        else break;
        previous = c.tsn;
    }
    size_t size = SCTP_HEADER_SIZE + 16 + 4 * (gapCount + dupCount);
    byte* p = NewPacket(size);
    if (p) {
        SctpPacketWriter pw(p, size, localPort, remotePort, peerTag);
        ByteWriter& w = pw.Writer();
        size_t at = pw.BeginChunk(SCTP_CHUNK_SACK, 0);
        w.Write32(cumulativeTsn);
        w.Write32(advertisedWindow > pendingBytes ? (u32)(advertisedWindow - pendingBytes) : 0);
        w.Write16((u16)gapCount);
        w.Write16((u16)dupCount);
        for (size_t i = 0; i < gapCount * 2; i++) w.Write16(gaps[i]);
        for (size_t i = 0; i < dupCount; i++) w.Write32(dups[i]);
        pw.EndChunk(at);
        size_t n = pw.Finish();
        InstanceLogPrintf(log, SCTP_LOG_FLAG, "SCTP Send Ack Message(%p,%d == %d) %u gaps %d", this, (int)size,
                          (int)n, cumulativeTsn, (int)gapCount);
        if (n) SctpTransmit(p, n);
        else free(p);
    }
    GenerateSackMessageWithGaps();
}

void SctpRtc::GenerateSackMessageWithGaps()
{
    auto start = receiveQueue.end();  // the B chunk of the message being gathered
    auto it = receiveQueue.begin();
    while (it != receiveQueue.end() && it->inOrder) {
        if (it->beginning) {
            if (start != receiveQueue.end()) Deliver(start, it);  // discarded: no E came
            start = it;
        }
        else if (start == receiveQueue.end()) {
            auto next = std::next(it);
            Deliver(it, next);
            it = next;
            continue;
        }
        if (it->ending) {
            auto next = std::next(it);
            Deliver(start, next);
            start = receiveQueue.end();
            it = next;
            continue;
        }
        ++it;
    }
}

// Takes [first, last) out of the queue; a run from a B chunk to an E chunk with consecutive
// TSNs is a message for the user, anything else is discarded.
void SctpRtc::Deliver(std::list<SctpRxChunk>::iterator first, std::list<SctpRxChunk>::iterator last)
{
    auto end = std::prev(last);
    bool complete = first->beginning && end->ending && end->tsn - first->tsn == (u32)std::distance(first, last) - 1;
    u32 ppid = end->ppid;
    u16 stream = end->stream;
    for (auto i = first; i != last; ++i) {
        pendingBytes -= i->data.size() < pendingBytes ? i->data.size() : pendingBytes;
        if (TsnBefore(deliveredTsn, i->tsn)) deliveredTsn = i->tsn;
    }
    std::vector<byte> message;
    if (complete) {
        if (first == end) message.swap(first->data);
        else {
            size_t total = 0;
            for (auto i = first; i != last; ++i) total += i->data.size();
            message.reserve(total);
            for (auto i = first; i != last; ++i) message.insert(message.end(), i->data.begin(), i->data.end());
        }
    }
    receiveQueue.erase(first, last);
    if (!complete) return;
    switch (ppid) {
    case 51:
    case 52:
    case 53:
        SctpDataReceived(message.data(), message.size());
        break;
    case SCTP_PPID_DCEP:
        ProcessWebrtcDcep(message.data(), message.size(), stream);
        break;
    default:
        Debug::Instance()->Printf("SCTP(%p)::GenerateSackMessageWithGaps no payload type recognized! %d", this,
                                  (int)ppid);
    }
}

void SctpRtc::ProcessSack(const SctpChunk& c)
{
    SctpSackFields s;
    if (!SctpReadSack(c, &s)) return;
    peerWindow = s.aRwnd;
    PeerAckedUpTo(s.cumulativeTsnAck);
    u32 lastSent = nextTsn - 1;
    u32 previousEnd = s.cumulativeTsnAck;
    bool anyBlock = false;
    u16 missingSequence = 0;
    for (u16 i = 0; i < s.gapBlocks; i++) {
        u16 start = 0, end = 0;
        s.blocks.Read16(&start);
        s.blocks.Read16(&end);
        u32 first = s.cumulativeTsnAck + start, last = s.cumulativeTsnAck + end;
        InstanceLogPrintf(log, SCTP_LOG_FLAG, "SctpRtc(%p)::ProcessSack GAP[%u] %u -> (%u - %u) startForwardTsn=%u",
                          this, i, s.cumulativeTsnAck, first, last, previousEnd + 1);
        // Blocks in ascending order, within what was sent; anything else ends the walk (a peer
        // could otherwise make every block cover the same 65535 TSNs).
        if (start < 2 || end < start || !TsnBefore(previousEnd, first) || TsnBefore(lastSent, last)) break;
        for (u32 tsn = previousEnd + 1; tsn != first; tsn++) {
            Abandon(tsn);
            missingSequence = sequenceByTsn[tsn % 4096];
        }
        for (u32 tsn = first; tsn != last + 1; tsn++) MarkAcked(tsn);
        previousEnd = last;
        anyBlock = true;
    }
    if (anyBlock && forwardTsnSupported) SendForwardTsn(previousEnd, missingSequence);
    while (!sentPackets.empty() && TsnAtOrBefore(sentPackets.front().tsn, peerAckedTsn)) sentPackets.pop_front();
}

void SctpRtc::PeerAckedUpTo(u32 tsn)
{
    u32 lastSent = nextTsn - 1;
    while (TsnBefore(peerAckedTsn, tsn) && TsnBefore(peerAckedTsn, lastSent)) MarkAcked(++peerAckedTsn);
}

std::list<SctpNumSeqTsn>::iterator SctpRtc::MessageOf(u32 tsn)
{
    for (auto it = messages.begin(); it != messages.end(); ++it)
        if (TsnAtOrBefore(it->firstTsn, tsn) && TsnAtOrBefore(tsn, it->lastTsn)) return it;
    return messages.end();
}

void SctpRtc::MarkAcked(u32 tsn)
{
    auto m = MessageOf(tsn);
    if (m == messages.end()) return;
    for (u32 t : m->acked)
        if (t == tsn) return;
    if ((int)m->acked.size() + 1 >= m->fragments) {
        int number = m->number;
        messages.erase(m);
        SctpDataAcked(number);
        return;
    }
    m->acked.push_back(tsn);
}

void SctpRtc::Abandon(u32 tsn)
{
    auto m = MessageOf(tsn);
    if (m != messages.end()) messages.erase(m);
}

void SctpRtc::SendForwardTsn(u32 newTsn, u16 sequence)
{
    byte* p = NewPacket(24);
    if (!p) return;
    SctpPacketWriter pw(p, 24, localPort, remotePort, peerTag);
    ByteWriter& w = pw.Writer();
    size_t at = pw.BeginChunk(SCTP_CHUNK_FORWARD_TSN, 0);
    w.Write32(newTsn);
    w.Write16(streamId);
    w.Write16(sequence);
    pw.EndChunk(at);
    Transmit(p, pw);
}

void SctpRtc::ProcessForwardTsn(const SctpChunk& c)
{
    ByteReader v = c.value;
    u32 newTsn = 0;
    if (!v.Read32(&newTsn) || TsnAtOrBefore(newTsn, cumulativeTsn)) return;
    if (newTsn != lastForwardTsn) {
        InstanceLogPrintf(log, SCTP_LOG_FLAG, "SCTP(%p)::ProcessForwardTsn len=%d tsn=%u cumDstTsnAck=%u lastProcTsnRx=%u qTsn=%u",
                          this, (int)v.Remaining(), newTsn, cumulativeTsn, deliveredTsn,
                          receiveQueue.empty() ? 0u : receiveQueue.front().tsn);
        lastForwardTsn = newTsn;
    }
    if (!forwardTsnSupported) return;
    if (newTsn - cumulativeTsn > kMaxTsnAhead) return;
    for (SctpRxChunk& chunk : receiveQueue)
        if (TsnAtOrBefore(chunk.tsn, newTsn)) chunk.inOrder = true;
    cumulativeTsn = newTsn;
    SendAck();
    if (TsnBefore(deliveredTsn, newTsn)) deliveredTsn = newTsn;
}
