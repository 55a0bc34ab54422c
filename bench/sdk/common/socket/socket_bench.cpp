// Our sockets on IoMux against libuv and against a bare poll() loop, all on one thread over
// loopback: UDP ping-pong round trips, UDP receive rate, TCP bulk throughput.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <string>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <uv.h>
#include <vector>

#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/socket.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket.h"
#include "sdk/common/socket/udpsocket_provider.h"

namespace {

constexpr int roundTrips = 20000;
constexpr size_t datagram = 200;
constexpr int burst = 1000;
constexpr size_t chunk = 65536;
constexpr size_t bulkBytes = 256u << 20;
// The bare loops take what is waiting per wake-up, as libuv does: up to 32 reads, ending at
// the first that finds nothing (or, on a stream, fills less than its buffer).
constexpr int drainLimit = 32;

const byte loopback4[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1};

int RawUdp(sockaddr_in* bound, int rcvbuf = 0)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (rcvbuf) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (sockaddr*)&sa, sizeof(sa));
    socklen_t len = sizeof(sa);
    getsockname(fd, (sockaddr*)&sa, &len);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    *bound = sa;
    return fd;
}

// --- UDP ping-pong ---------------------------------------------------------------------------

class OurPingPong : public USocket {
public:
    void Run()
    {
        mux = IoMux::Create(false, 0, false);
        a = provider.CreateSocket(mux, this, nullptr, false, nullptr);
        b = provider.CreateSocket(mux, this, nullptr, false, nullptr);
        a->Bind("127.0.0.1", 0);
        b->Bind("127.0.0.1", 0);
        mux->Run();
        delete a;
        delete b;
        delete mux;
    }
    void SocketBindResult(ISocket* s, const char*, u16 port) override
    {
        (s == a ? portA : portB) = port;
        if (!portA || !portB) return;
        a->Recv(bufA, sizeof(bufA), false);
        b->Recv(bufB, sizeof(bufB), false);
        a->SendTo(payload, datagram, loopback4, portB);
    }
    void SocketRecvFromResult(ISocket* s, void* buf, size_t len, const byte* addr, u16 port) override
    {
        if (s == b) {
            b->Recv(bufB, sizeof(bufB), false);
            b->SendTo(buf, len, addr, port);
            return;
        }
        if (++done == roundTrips) {
            a->Shutdown();
            b->Shutdown();
            return;
        }
        a->Recv(bufA, sizeof(bufA), false);
        a->SendTo(payload, datagram, loopback4, portB);
    }
    void SocketShutdown(ISocket*, shutdownReason) override
    {
        if (++closed == 2) mux->Shutdown();
    }
    void SocketRecvCanceled(ISocket*, void*) override {}

    IoMux* mux = nullptr;
    UDPSocketProvider provider;
    ISocket *a = nullptr, *b = nullptr;
    u16 portA = 0, portB = 0;
    char bufA[2048], bufB[2048];
    char payload[datagram] = {};
    int done = 0, closed = 0;
};

void UdpPingPongOurs(benchmark::State& state)
{
    for (auto _ : state) {
        OurPingPong p;
        p.Run();
    }
    state.SetItemsProcessed(state.iterations() * roundTrips);
}
BENCHMARK(UdpPingPongOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

struct UvPingPong {
    uv_loop_t loop;
    uv_udp_t a, b;
    sockaddr_in addrA, addrB;
    char buf[2048];
    char payload[datagram] = {};
    int done = 0;

    static void Alloc(uv_handle_t* h, size_t, uv_buf_t* out)
    {
        UvPingPong* p = (UvPingPong*)h->data;
        *out = uv_buf_init(p->buf, sizeof(p->buf));
    }
    static void Recv(uv_udp_t* h, ssize_t n, const uv_buf_t* b, const sockaddr* from, unsigned)
    {
        UvPingPong* p = (UvPingPong*)h->data;
        if (n <= 0) return;
        if (h == &p->b) {
            uv_buf_t out = uv_buf_init(b->base, (unsigned)n);
            uv_udp_try_send(&p->b, &out, 1, from);
            return;
        }
        if (++p->done == roundTrips) {
            uv_udp_recv_stop(&p->a);
            uv_udp_recv_stop(&p->b);
            uv_close((uv_handle_t*)&p->a, nullptr);
            uv_close((uv_handle_t*)&p->b, nullptr);
            return;
        }
        uv_buf_t out = uv_buf_init(p->payload, datagram);
        uv_udp_try_send(&p->a, &out, 1, (sockaddr*)&p->addrB);
    }
    void Run()
    {
        uv_loop_init(&loop);
        for (uv_udp_t* h : {&a, &b}) {
            uv_udp_init(&loop, h);
            h->data = this;
            sockaddr_in sa;
            uv_ip4_addr("127.0.0.1", 0, &sa);
            uv_udp_bind(h, (sockaddr*)&sa, 0);
            int len = sizeof(sa);
            uv_udp_getsockname(h, (sockaddr*)(h == &a ? &addrA : &addrB), &len);
            uv_udp_recv_start(h, Alloc, Recv);
        }
        uv_buf_t out = uv_buf_init(payload, datagram);
        uv_udp_try_send(&a, &out, 1, (sockaddr*)&addrB);
        uv_run(&loop, UV_RUN_DEFAULT);
        uv_loop_close(&loop);
    }
};

void UdpPingPongLibuv(benchmark::State& state)
{
    for (auto _ : state) {
        UvPingPong p;
        p.Run();
    }
    state.SetItemsProcessed(state.iterations() * roundTrips);
}
BENCHMARK(UdpPingPongLibuv)->Unit(benchmark::kMillisecond)->UseRealTime();

void UdpPingPongRaw(benchmark::State& state)
{
    for (auto _ : state) {
        sockaddr_in sa, sb, from;
        int a = RawUdp(&sa), b = RawUdp(&sb);
        char payload[datagram] = {}, buf[2048];
        sendto(a, payload, datagram, 0, (sockaddr*)&sb, sizeof(sb));
        int done = 0;
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        while (done < roundTrips) {
            poll(fds, 2, -1);
            if (fds[1].revents & POLLIN) {
                for (int i = 0; i < drainLimit; i++) {
                    socklen_t len = sizeof(from);
                    ssize_t n = recvfrom(b, buf, sizeof(buf), 0, (sockaddr*)&from, &len);
                    if (n < 0) break;
                    sendto(b, buf, (size_t)n, 0, (sockaddr*)&from, len);
                }
            }
            if (fds[0].revents & POLLIN) {
                for (int i = 0; i < drainLimit && done < roundTrips; i++) {
                    socklen_t len = sizeof(from);
                    if (recvfrom(a, buf, sizeof(buf), 0, (sockaddr*)&from, &len) < 0) break;
                    if (++done < roundTrips) sendto(a, payload, datagram, 0, (sockaddr*)&sb, sizeof(sb));
                }
            }
        }
        close(a);
        close(b);
    }
    state.SetItemsProcessed(state.iterations() * roundTrips);
}
BENCHMARK(UdpPingPongRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- UDP receive rate: a burst of datagrams waits in the socket, then the loop takes them --------
// Only the taking is timed (manual time), bursts of 1000 datagrams of 200 bytes.

constexpr int bursts = 20;
using Clock = std::chrono::steady_clock;

void FillBurst(int sender, u16 port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    char payload[datagram] = {};
    for (int i = 0; i < burst; i++) sendto(sender, payload, datagram, 0, (sockaddr*)&to, sizeof(to));
}

class OurReceiver : public USocket {
public:
    void SocketBindResult(ISocket* s, const char*, u16 p) override
    {
        port = p;
        int big = 8 << 20;
        setsockopt(static_cast<UDPSocket*>(s)->fd, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof(big));
        setsockopt(static_cast<UDPSocket*>(s)->fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
        Refill(s);
    }
    void Refill(ISocket* s)
    {
        FillBurst(sender, port);
        start = Clock::now();
        s->Recv(buf, sizeof(buf), false);
    }
    void SocketRecvFromResult(ISocket* s, void*, size_t, const byte*, u16) override
    {
        got++;
        if (got % burst) {
            s->Recv(buf, sizeof(buf), false);
            return;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (got == burst * bursts) s->Shutdown();
        else Refill(s);
    }
    void SocketShutdown(ISocket*, shutdownReason) override { mux->Shutdown(); }
    void SocketRecvCanceled(ISocket*, void*) override {}
    IoMux* mux = nullptr;
    int sender = socket(AF_INET, SOCK_DGRAM, 0);
    u16 port = 0;
    int got = 0;
    double seconds = 0;
    Clock::time_point start;
    char buf[2048];
};

void UdpReceiveOurs(benchmark::State& state)
{
    UDPSocketProvider provider;
    for (auto _ : state) {
        OurReceiver r;
        r.mux = IoMux::Create(false, 0, false);
        ISocket* s = provider.CreateSocket(r.mux, &r, nullptr, false, nullptr);
        s->Bind("127.0.0.1", 0);
        r.mux->Run();
        delete s;
        delete r.mux;
        close(r.sender);
        state.SetIterationTime(r.seconds);
    }
    state.SetItemsProcessed(state.iterations() * burst * bursts);
}
BENCHMARK(UdpReceiveOurs)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct UvReceiver {
    uv_loop_t loop;
    uv_udp_t h;
    int sender = socket(AF_INET, SOCK_DGRAM, 0);
    u16 port = 0;
    int got = 0;
    double seconds = 0;
    Clock::time_point start;
    char buf[2048];
    static void Alloc(uv_handle_t* h, size_t, uv_buf_t* out)
    {
        UvReceiver* r = (UvReceiver*)h->data;
        *out = uv_buf_init(r->buf, sizeof(r->buf));
    }
    static void Recv(uv_udp_t* h, ssize_t n, const uv_buf_t*, const sockaddr*, unsigned)
    {
        UvReceiver* r = (UvReceiver*)h->data;
        if (n <= 0) return;
        if (++r->got % burst) return;
        r->seconds += std::chrono::duration<double>(Clock::now() - r->start).count();
        if (r->got == burst * bursts) {
            uv_udp_recv_stop(h);
            uv_close((uv_handle_t*)h, nullptr);
            return;
        }
        FillBurst(r->sender, r->port);
        r->start = Clock::now();
    }
    void Run()
    {
        uv_loop_init(&loop);
        uv_udp_init(&loop, &h);
        h.data = this;
        sockaddr_in sa;
        uv_ip4_addr("127.0.0.1", 0, &sa);
        uv_udp_bind(&h, (sockaddr*)&sa, 0);
        int len = sizeof(sa);
        uv_udp_getsockname(&h, (sockaddr*)&sa, &len);
        port = ntohs(sa.sin_port);
        uv_os_fd_t fd;
        uv_fileno((uv_handle_t*)&h, &fd);
        int big = 8 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof(big));
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
        uv_udp_recv_start(&h, Alloc, Recv);
        FillBurst(sender, port);
        start = Clock::now();
        uv_run(&loop, UV_RUN_DEFAULT);
        uv_loop_close(&loop);
        close(sender);
    }
};

void UdpReceiveLibuv(benchmark::State& state)
{
    for (auto _ : state) {
        UvReceiver r;
        r.Run();
        state.SetIterationTime(r.seconds);
    }
    state.SetItemsProcessed(state.iterations() * burst * bursts);
}
BENCHMARK(UdpReceiveLibuv)->UseManualTime()->Unit(benchmark::kMicrosecond);

void UdpReceiveRaw(benchmark::State& state)
{
    for (auto _ : state) {
        sockaddr_in sa, from;
        int fd = RawUdp(&sa, 8 << 20);
        int big = 8 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof(big));
        int sender = socket(AF_INET, SOCK_DGRAM, 0);
        char buf[2048];
        double seconds = 0;
        for (int b = 0; b < bursts; b++) {
            FillBurst(sender, ntohs(sa.sin_port));
            Clock::time_point start = Clock::now();
            int got = 0;
            pollfd p = {fd, POLLIN, 0};
            while (got < burst) {
                poll(&p, 1, -1);
                for (int i = 0; i < drainLimit; i++) {
                    socklen_t len = sizeof(from);
                    if (recvfrom(fd, buf, sizeof(buf), 0, (sockaddr*)&from, &len) < 0) break;
                    got++;
                }
            }
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
        }
        close(fd);
        close(sender);
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * burst * bursts);
}
BENCHMARK(UdpReceiveRaw)->UseManualTime()->Unit(benchmark::kMicrosecond);

// --- TCP bulk: 256 MB in 64 KB writes from a client to an accepted connection -------------------

class OurBulk : public USocket {
public:
    void Run()
    {
        mux = IoMux::Create(false, 0, false);
        listener = provider.CreateSocket(mux, this, nullptr, false, nullptr);
        listener->Bind("127.0.0.1", 0);
        listener->Listen();
        mux->Run();
        for (ISocket* s : {listener, client, server}) delete s;
        delete mux;
    }
    void SocketBindResult(ISocket*, const char*, u16 port) override
    {
        client = provider.CreateSocket(mux, this, nullptr, false, nullptr);
        client->Connect(("127.0.0.1:" + std::to_string(port)).c_str(), nullptr);
    }
    void SocketListenResult(ISocket*, const char*, u16) override { listener->Accept(this); }
    void SocketAcceptComplete(ISocket* s) override
    {
        server = s;
        server->Recv(in.data(), chunk, true);
    }
    void SocketConnectComplete(ISocket*) override { Next(); }
    void Next()
    {
        if (sent < bulkBytes) {
            sent += chunk;
            client->Send(out.data(), chunk);
        }
    }
    void SocketSendResult(ISocket*) override { Next(); }
    void SocketRecvResult(ISocket* s, void*, size_t len) override
    {
        received += len;
        if (received < bulkBytes) {
            s->Recv(in.data(), chunk, true);
            return;
        }
        for (ISocket* x : {listener, client, server}) x->Shutdown();
    }
    void SocketShutdown(ISocket*, shutdownReason) override
    {
        if (++closed == 3) mux->Shutdown();
    }
    void SocketRecvCanceled(ISocket*, void*) override {}

    IoMux* mux = nullptr;
    TCPSocketProvider provider;
    ISocket *listener = nullptr, *client = nullptr, *server = nullptr;
    std::vector<char> out = std::vector<char>(chunk, 'x'), in = std::vector<char>(chunk);
    size_t sent = 0, received = 0;
    int closed = 0;
};

void TcpBulkOurs(benchmark::State& state)
{
    for (auto _ : state) {
        OurBulk b;
        b.Run();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bulkBytes);
}
BENCHMARK(TcpBulkOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

struct UvBulk {
    uv_loop_t loop;
    uv_tcp_t listener, client, server;
    uv_connect_t connectReq;
    uv_write_t writeReq;
    std::vector<char> out = std::vector<char>(chunk, 'x'), in = std::vector<char>(chunk);
    size_t sent = 0, received = 0;

    static void Next(UvBulk* b)
    {
        if (b->sent >= bulkBytes) return;
        b->sent += chunk;
        uv_buf_t buf = uv_buf_init(b->out.data(), chunk);
        uv_write(&b->writeReq, (uv_stream_t*)&b->client, &buf, 1, [](uv_write_t* r, int) { Next((UvBulk*)r->data); });
    }
    static void Alloc(uv_handle_t* h, size_t, uv_buf_t* out)
    {
        UvBulk* b = (UvBulk*)h->data;
        *out = uv_buf_init(b->in.data(), chunk);
    }
    static void Read(uv_stream_t* s, ssize_t n, const uv_buf_t*)
    {
        UvBulk* b = (UvBulk*)s->data;
        if (n <= 0) return;
        b->received += (size_t)n;
        if (b->received < bulkBytes) return;
        uv_read_stop(s);
        for (uv_tcp_t* h : {&b->listener, &b->client, &b->server}) uv_close((uv_handle_t*)h, nullptr);
    }
    void Run()
    {
        uv_loop_init(&loop);
        for (uv_tcp_t* h : {&listener, &client, &server}) {
            uv_tcp_init(&loop, h);
            h->data = this;
            uv_tcp_nodelay(h, 1);
        }
        connectReq.data = this;
        writeReq.data = this;
        sockaddr_in sa;
        uv_ip4_addr("127.0.0.1", 0, &sa);
        uv_tcp_bind(&listener, (sockaddr*)&sa, 0);
        uv_listen((uv_stream_t*)&listener, 128, [](uv_stream_t* l, int) {
            UvBulk* b = (UvBulk*)l->data;
            uv_accept(l, (uv_stream_t*)&b->server);
            uv_read_start((uv_stream_t*)&b->server, Alloc, Read);
        });
        int len = sizeof(sa);
        uv_tcp_getsockname(&listener, (sockaddr*)&sa, &len);
        uv_tcp_connect(&connectReq, &client, (sockaddr*)&sa, [](uv_connect_t* r, int) { Next((UvBulk*)r->data); });
        uv_run(&loop, UV_RUN_DEFAULT);
        uv_loop_close(&loop);
    }
};

void TcpBulkLibuv(benchmark::State& state)
{
    for (auto _ : state) {
        UvBulk b;
        b.Run();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bulkBytes);
}
BENCHMARK(TcpBulkLibuv)->Unit(benchmark::kMillisecond)->UseRealTime();

void TcpBulkRaw(benchmark::State& state)
{
    std::vector<char> out(chunk, 'x'), in(chunk);
    for (auto _ : state) {
        int l = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(l, (sockaddr*)&sa, sizeof(sa));
        listen(l, 1);
        socklen_t len = sizeof(sa);
        getsockname(l, (sockaddr*)&sa, &len);
        int c = socket(AF_INET, SOCK_STREAM, 0);
        connect(c, (sockaddr*)&sa, sizeof(sa));
        int s = accept(l, nullptr, nullptr);
        // Without Nagle's delay, as our sockets and the libuv handles above are set.
        int on = 1;
        for (int fd : {c, s}) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        }
        size_t sent = 0, received = 0, offset = 0;
        pollfd fds[2] = {{c, POLLOUT, 0}, {s, POLLIN, 0}};
        while (received < bulkBytes) {
            fds[0].events = sent < bulkBytes ? POLLOUT : 0;
            poll(fds, 2, -1);
            // One write per wake-up: writing on until the socket is full measured twice as slow
            // (the reader then copies megabytes that have left the cache).
            if (fds[0].revents & POLLOUT) {
                ssize_t n = send(c, out.data() + offset, chunk - offset, MSG_NOSIGNAL);
                if (n > 0 && (offset += (size_t)n) == chunk) {
                    offset = 0;
                    sent += chunk;
                }
            }
            if (fds[1].revents & POLLIN) {
                for (int i = 0; i < drainLimit; i++) {
                    ssize_t n = recv(s, in.data(), chunk, 0);
                    if (n <= 0) break;
                    received += (size_t)n;
                    if ((size_t)n < chunk) break;  // drained
                }
            }
        }
        close(c);
        close(s);
        close(l);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bulkBytes);
}
BENCHMARK(TcpBulkRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
