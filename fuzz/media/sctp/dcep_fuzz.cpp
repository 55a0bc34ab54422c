// Data-channel establishment messages arrive as user messages from the peer: the reader, a
// rewrite of what it read, and the association's handling of the message.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/sctp/dcep.h"
#include "test/media/sctp/sctp_fake_peer.h"
#include "test/media/sctp/sctp_pair.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DcepOpen open;
    if (DcepReadOpen(ByteReader(data, size), &open)) {
        // What was read writes back to the same bytes, as far as they went.
        std::vector<byte> out(DCEP_OPEN_HEADER_SIZE + open.labelLength + open.protocolLength);
        ByteWriter w(out.data(), out.size());
        if (!DcepWriteOpen(&w, open)) abort();
        size_t n = DCEP_OPEN_HEADER_SIZE;
        if (memcmp(out.data() + 1, data + 1, n - 1 - 4) != 0) abort();
        if (open.label && memcmp(open.label, out.data() + n, open.labelLength) != 0) abort();
    }
    RecordingSctp a;
    FakePeer peer;
    a.DoSctpHandshake(true, 5000, 5000);
    a.Receive(peer.Init());
    peer.TakeInitAck(a.Take().at(0));
    a.Receive(peer.CookieEcho());
    a.Receive(peer.Data(1000, SCTP_DATA_BEGINNING | SCTP_DATA_ENDING, 0, SCTP_PPID_DCEP,
                        std::vector<byte>(data, data + size), 3));
    if (a.results.size() > 1) abort();
    return 0;
}
