// A TURN-over-TCP connection's bytes come from a proxy or a TURN server: fed in pieces whose
// sizes the input chooses, every event covers bytes that were buffered, a frame has its
// header, and the buffer never goes beyond its capacity.
#include <cstdlib>
#include <cstring>

#include "media/session/turn_tcp_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static TurnTcpStream in;
    in.Reset(data[0] & 1);
    size_t piece = (size_t)(data[0] >> 1) + 1;
    data++;
    size--;
    while (size) {
        size_t n = piece < size ? piece : size;
        if (n > in.Room()) n = in.Room();
        size_t before = TurnTcpStream::capacity - in.Room();
        memcpy(in.Space(), data, n);
        in.Added(n);
        data += n;
        size -= n;
        size_t buffered = before + n;
        for (;;) {
            const byte* at = nullptr;
            size_t len = 0;
            unsigned status = 0;
            TurnTcpEvent e = in.Next(&at, &len, &status);
            if (e == TurnTcpEvent::None) break;
            if (e == TurnTcpEvent::Overflow) {
                if (in.Room() != 0) abort();
                return 0;
            }
            if (len == 0 || len > buffered) abort();
            if (e == TurnTcpEvent::Frame && len < 4) abort();
            in.Consume(len);
            buffered -= len;
        }
    }
    return 0;
}
