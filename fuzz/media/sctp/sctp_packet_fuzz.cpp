// SCTP packets arrive from the DTLS peer. The input is read by the packet readers, then given,
// with its tag, ports and checksum made right, to an association established with a scripted
// far end, which must neither read outside it nor lose its footing.
#include <cstdlib>
#include <vector>

#include "test/media/sctp/sctp_fake_peer.h"
#include "test/media/sctp/sctp_pair.h"

namespace {

void ReadAll(const byte* data, size_t size)
{
    ByteReader r(data, size);
    SctpHeader h;
    if (!SctpReadHeader(&r, &h)) return;
    SctpChunk c;
    while (SctpNextChunk(&r, &c)) {
        if (c.offset + c.length > size) abort();
        SctpDataFields d;
        SctpSackFields s;
        SctpInitFields f;
        SctpParameter p;
        ByteReader v = c.value;
        switch (c.type) {
        case SCTP_CHUNK_DATA:
            if (SctpReadData(c, &d) && d.data + d.length > data + size) abort();
            break;
        case SCTP_CHUNK_SACK:
            if (SctpReadSack(c, &s) && s.blocks.Size() != 4u * s.gapBlocks) abort();
            break;
        case SCTP_CHUNK_INIT:
        case SCTP_CHUNK_INIT_ACK:
            if (SctpReadInit(&v, &f))
                while (SctpNextParameter(&v, &p))
                    if (p.value.Size() + 4 != p.length) abort();
            break;
        default:
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadAll(data, size);
    if (size < SCTP_HEADER_SIZE + SCTP_CHUNK_HEADER_SIZE) return 0;

    RecordingSctp a;
    FakePeer peer(0x1234abcd, 0xFFFFFFF0);
    a.DoSctpHandshake(true, 5000, 5000);
    a.Receive(peer.Init());
    peer.TakeInitAck(a.Take().at(0));
    a.Receive(peer.CookieEcho());
    Packet m(3000, 0x5a);
    a.SctpSend(m.data(), m.size(), 1);
    a.Take();

    Packet p(data, data + size);
    PutBe16(p.data(), 5000);
    PutBe16(p.data() + 2, 5000);
    PutBe32(p.data() + 4, peer.peerTag);
    SctpWriteChecksum(p.data(), p.size());
    a.Receive(p);
    for (int i = 0; i < 3; i++) a.TimerOnTimeout(i & 1);
    for (const Packet& out : a.Take())
        if (!SctpChecksumValid(out.data(), out.size())) abort();
    return 0;
}
