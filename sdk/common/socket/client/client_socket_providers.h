#pragma once
// The program's socket providers for the life of its core thread, made in this order: UDP, TCP,
// TLS over that TCP provider, Unix-domain; deleted in the reverse order. Of these, the UDP and
// the TCP provider keep their sockets and follow network changes.
class ClientTCPSocketProvider;
class ClientUDPSocketProvider;
class ClientUDSocketProvider;
class TLSSocketProvider;

class ClientSocketProviders {
public:
    ClientSocketProviders();
    ~ClientSocketProviders();
    ClientSocketProviders(const ClientSocketProviders&) = delete;
    ClientSocketProviders& operator=(const ClientSocketProviders&) = delete;

    // Network lost: the UDP, then the TCP provider's sockets give up their descriptors.
    void NetworkDown();
    // Network back: the UDP, then the TCP provider's sockets are bound again as before.
    void NetworkUp();

    ClientUDPSocketProvider* const udp;
    ClientTCPSocketProvider* const tcp;
    TLSSocketProvider* const tls;
    ClientUDSocketProvider* const uds;
};
