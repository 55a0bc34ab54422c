// Message throughput of an established association, 1200-byte and 64 KB messages, ours to ours
// against usrsctp to usrsctp, both in memory in this program (packets handed over in batches,
// as a transport below would). Every message is delivered and acknowledged within the batch.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <usrsctp.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "test/media/sctp/sctp_pair.h"

namespace {

constexpr int kBatch = 16;

void Ours(benchmark::State& state)
{
    size_t size = (size_t)state.range(0);
    RecordingSctp a, b;
    Connect(a, b);
    Packet m(size, 0x5a);
    int number = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; i++) a.SctpSend(m.data(), m.size(), ++number);
        Exchange(a, b);
        if (b.received.size() != kBatch || a.acked.size() != kBatch) state.SkipWithError("messages lost");
        b.received.clear();
        a.acked.clear();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kBatch * (int64_t)size);
}

// Two usrsctp sockets joined in memory: conn_output queues, the benchmark's thread delivers.
struct UsrsctpPair {
    static std::mutex& Lock()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::pair<void*, std::vector<byte>>>& Queue()
    {
        static std::vector<std::pair<void*, std::vector<byte>>> q;
        return q;
    }
    static int Output(void* addr, void* buffer, size_t length, uint8_t, uint8_t)
    {
        std::lock_guard<std::mutex> g(Lock());
        // Both ends share one address (usrsctp takes the packet's ports to find the socket).
        Queue().emplace_back(addr, std::vector<byte>((byte*)buffer, (byte*)buffer + length));
        return 0;
    }
    static int Receive(struct socket*, union sctp_sockstore, void* data, size_t length, struct sctp_rcvinfo, int flags,
                       void* ulp)
    {
        if (data && !(flags & MSG_NOTIFICATION)) ((UsrsctpPair*)ulp)->received += length;
        free(data);
        return 1;
    }
    // Delivers until nothing more is queued.
    static void Pump()
    {
        for (;;) {
            std::vector<std::pair<void*, std::vector<byte>>> q;
            {
                std::lock_guard<std::mutex> g(Lock());
                q.swap(Queue());
            }
            if (q.empty()) return;
            for (auto& [to, p] : q) usrsctp_conninput(to, p.data(), p.size(), 0);
        }
    }

    struct socket* Open(u16 port, bool listen)
    {
        struct socket* s = usrsctp_socket(AF_CONN, SOCK_STREAM, IPPROTO_SCTP, &UsrsctpPair::Receive, nullptr, 0, this);
        usrsctp_set_non_blocking(s, 1);
        const int on = 1;
        usrsctp_setsockopt(s, IPPROTO_SCTP, SCTP_NODELAY, &on, sizeof(on));
        sockaddr_conn a = {};
        a.sconn_family = AF_CONN;
        a.sconn_port = htons(port);
        a.sconn_addr = (void*)1;
        usrsctp_bind(s, (sockaddr*)&a, sizeof(a));
        if (listen) usrsctp_listen(s, 1);
        return s;
    }

    UsrsctpPair()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            usrsctp_init(0, &UsrsctpPair::Output, nullptr);
            usrsctp_register_address((void*)1);
        });
        listener = Open(5000, true);
        client = Open(5001, false);
        sockaddr_conn to = {};
        to.sconn_family = AF_CONN;
        to.sconn_port = htons(5000);
        to.sconn_addr = (void*)1;
        usrsctp_connect(client, (sockaddr*)&to, sizeof(to));
        while (!server) {
            Pump();
            server = usrsctp_accept(listener, nullptr, nullptr);
        }
    }
    ~UsrsctpPair()
    {
        usrsctp_close(client);
        usrsctp_close(server);
        usrsctp_close(listener);
        Pump();
    }

    struct socket* listener = nullptr;
    struct socket* client = nullptr;
    struct socket* server = nullptr;
    size_t received = 0;
};

void Usrsctp(benchmark::State& state)
{
    size_t size = (size_t)state.range(0);
    UsrsctpPair pair;
    std::vector<byte> m(size, 0x5a);
    sctp_sndinfo info = {};
    info.snd_ppid = htonl(53);
    for (auto _ : state) {
        size_t goal = pair.received + kBatch * size;
        for (int i = 0; i < kBatch; i++)
            while (usrsctp_sendv(pair.client, m.data(), m.size(), nullptr, 0, &info, sizeof(info), SCTP_SENDV_SNDINFO,
                                 0) < 0)
                UsrsctpPair::Pump();
        while (pair.received < goal) UsrsctpPair::Pump();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kBatch * (int64_t)size);
}

BENCHMARK(Ours)->Arg(1200)->Arg(65536);
BENCHMARK(Usrsctp)->Arg(1200)->Arg(65536);

}  // namespace
