#include "media/session/early_dtls.h"

#include <cstring>

#include "media/dtls/dtls.h"

void EarlyDtls::Open()
{
    kept.clear();
    open = true;
}

void EarlyDtls::Keep(bool rtcp, const byte* data, size_t len, const byte addr[16], u16 port)
{
    // DTLS records start with a content type of 20 to 63 (RFC 7983); STUN and the rest stay out.
    if (!open || kept.size() >= capacity || len == 0 || data[0] < 20 || data[0] > 63) return;
    Datagram d{rtcp, {}, port, std::vector<byte>(data, data + len)};
    memcpy(d.addr, addr, sizeof d.addr);
    kept.push_back(std::move(d));
}

void EarlyDtls::Take(bool rtcp, const byte addr[16], u16 port, IDtls* dtls)
{
    open = false;
    std::vector<Datagram> taken;
    for (auto it = kept.begin(); it != kept.end();) {
        if (it->rtcp != rtcp) {
            ++it;
            continue;
        }
        if (it->port == port && !memcmp(it->addr, addr, sizeof it->addr)) taken.push_back(std::move(*it));
        it = kept.erase(it);
    }
    // The endpoint may answer inside dtlsRecv; nothing here is touched after it.
    for (Datagram& d : taken)
        if (dtls) dtls->dtlsRecv(d.data.data(), d.data.size(), d.addr, d.port);
}

void EarlyDtls::Close()
{
    kept.clear();
    open = false;
}
