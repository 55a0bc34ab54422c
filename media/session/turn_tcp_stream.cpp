#include "media/session/turn_tcp_stream.h"

#include <cstring>
#include <strings.h>

#include "media/turn/turn.h"

bool ReadTunnelReply(const byte* data, size_t len, unsigned* status, size_t* headLength)
{
    *status = 0;
    *headLength = 0;
    if (len < 4) return false;
    size_t end = 0;
    while (end + 4 <= len && memcmp(data + end, "\r\n\r\n", 4)) end++;
    if (end + 4 > len) return false;
    *headLength = end + 4;
    if (end < 5 || strncasecmp((const char*)data, "HTTP/", 5)) return true;
    // The number after the first run of spaces past the version.
    size_t at = 5;
    while (at < end && data[at] != ' ') at++;
    while (at < end && data[at] == ' ') at++;
    unsigned value = 0;
    for (int digits = 0; at < end && data[at] >= '0' && data[at] <= '9' && digits < 9; at++, digits++)
        value = value * 10 + (unsigned)(data[at] - '0');
    *status = value;
    return true;
}

void TurnTcpStream::Reset(bool tunnelFirst)
{
    fill = 0;
    tunnel = tunnelFirst;
}

TurnTcpEvent TurnTcpStream::Next(const byte** data, size_t* len, unsigned* status)
{
    *data = buffer;
    *len = 0;
    *status = 0;
    if (tunnel) {
        size_t head = 0;
        if (!ReadTunnelReply(buffer, fill, status, &head)) return fill == capacity ? TurnTcpEvent::Overflow : TurnTcpEvent::None;
        tunnel = false;
        *len = head;
        if (*status >= 200 && *status <= 299) return TurnTcpEvent::TunnelOpen;
        return *status == 407 ? TurnTcpEvent::TunnelAuth : TurnTcpEvent::TunnelRefused;
    }
    int frame = Turn::tcpFrameLength(buffer, (int)fill);
    if (frame <= 0) return fill == capacity ? TurnTcpEvent::Overflow : TurnTcpEvent::None;
    *len = (size_t)frame;
    return TurnTcpEvent::Frame;
}

void TurnTcpStream::Consume(size_t n)
{
    if (n > fill) n = fill;
    memmove(buffer, buffer + n, fill - n);
    fill -= n;
}
