#pragma once
// The receive side of one TURN-over-TCP connection: one buffer that first holds the proxy's
// answer to the CONNECT request (when the connection goes through an HTTP proxy) and then the
// stream of STUN messages and ChannelData frames. An answer or a frame that does not complete
// within the buffer is an overflow: the connection is ended instead of waiting for ever.
#include <cstddef>

#include "sdk/common/base/types.h"

// What the buffered bytes begin with.
enum class TurnTcpEvent {
    None,          // nothing complete yet
    TunnelOpen,    // a 2xx answer to CONNECT
    TunnelAuth,    // a 407 answer to CONNECT
    TunnelRefused, // any other answer, or one that is not HTTP
    Frame,         // one STUN message or ChannelData frame
    Overflow,      // the buffer is full and holds nothing complete
};

// A CONNECT answer's head through its empty line: its status (0 when not HTTP) and the length of
// the head; false while the empty line has not arrived.
bool ReadTunnelReply(const byte* data, size_t len, unsigned* status, size_t* headLength);

class TurnTcpStream {
public:
    static constexpr size_t capacity = 8192;

    // Empty; tunnel: the proxy's answer comes first.
    void Reset(bool tunnel);
    byte* Space() { return buffer + fill; }
    size_t Room() const { return capacity - fill; }
    void Added(size_t n) { fill = n < Room() ? fill + n : capacity; }
    bool TunnelPending() const { return tunnel; }
    // The next event; for every one but None and Overflow, data and len are the bytes it covers
    // (the answer's head or the frame), valid until Consume.
    TurnTcpEvent Next(const byte** data, size_t* len, unsigned* status);
    void Consume(size_t n);

private:
    byte buffer[capacity];
    size_t fill = 0;
    bool tunnel = false;
};
