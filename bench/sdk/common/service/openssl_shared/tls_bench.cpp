// TLS handshakes per second of our listener and bulk throughput of our TLS client socket, each
// beside openssl's own tool in the same role (s_server; s_client), with openssl s_time and
// s_server as the other side. Counters: *_ours, *_openssl and ratio (ours / openssl).
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sdk/common/loop/iomux.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/service/openssl_shared/tlssocket_provider.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "test/interop/sdk/common/crypto/openssl_cli.h"
#include "test/interop/sdk/common/service/openssl_shared/peer_process.h"
#include "test/sdk/common/service/openssl_shared/test_certs.h"

namespace {

const int handshakeSeconds = 3;
const size_t bulkBytes = 256u << 20;

std::vector<byte> Vec(const std::string& s)
{
    return std::vector<byte>(s.begin(), s.end());
}

struct Setup {
    OpensslCli cli;
    TestChain chain;
    Setup()
    {
        cli.Write("leaf.pem", Vec(chain.leaf.Pem()));
        cli.Write("key.pem", Vec(chain.leafKey.Pem()));
        cli.Write("ca.pem", Vec(chain.ca.Pem()));
        cli.Write("bulk", std::vector<byte>(bulkBytes, 'x'));
    }
};

// Runs a command to its end; its output in the file.
bool RunTool(const std::vector<std::string>& args, const std::string& out)
{
    PeerProcess p(args, out, false);
    // PeerProcess kills on Stop; wait for the natural end instead.
    for (int i = 0; i < 6000; i++) {
        std::ifstream f(out);
        std::stringstream s;
        s << f.rdbuf();
        if (s.str().find("real seconds") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

double Connections(const std::string& outFile)
{
    std::ifstream f(outFile);
    std::stringstream s;
    s << f.rdbuf();
    std::smatch m;
    std::string text = s.str();
    // "<n> connections in <t> real seconds" of the -new run.
    if (!std::regex_search(text, m, std::regex("(\\d+) connections in ([0-9.]+) real seconds"))) return 0;
    return std::stod(m[1]) / std::stod(m[2]);
}

// A TLS listener on its own loop thread that completes and closes every connection.
class Listener : public USocket {
public:
    explicit Listener(ISocketContext* ctx) : ctx(ctx)
    {
        thread = std::thread([this] { Run(); });
        while (!port) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Listener()
    {
        struct Stop : UIoExec {
            IoMux* mux;
            void IoExec(void*) override { mux->Shutdown(); }
        } stop;
        stop.mux = mux;
        mux->PostExecLocked(&stop, nullptr);
        thread.join();
    }
    void SocketBindResult(ISocket*, const char*, u16 p) override { port = p; }
    void SocketListenResult(ISocket*, const char*, u16) override { listener->Accept(&conn); }
    void SocketShutdown(ISocket*, shutdownReason) override {}
    void SocketRecvCanceled(ISocket*, void*) override {}

    struct Conn : USocket {
        void SocketAcceptComplete(ISocket* s) override { s->Shutdown(); }
        void SocketShutdown(ISocket* s, shutdownReason) override { delete s; }
        void SocketRecvCanceled(ISocket*, void*) override {}
    } conn;

    volatile u16 port = 0;

private:
    void Run()
    {
        mux = IoMux::Create(false, 0, false);
        TCPSocketProvider tcp;
        TLSSocketProvider tls(&tcp);
        listener = tls.CreateSocket(mux, this, nullptr, false, ctx);
        listener->Bind("127.0.0.1", 0);
        listener->Listen();
        mux->Run();
        // The listener's descriptor goes with the loop; the process ends right after.
        delete mux;
    }
    ISocketContext* ctx;
    IoMux* mux = nullptr;
    ISocket* listener = nullptr;
    std::thread thread;
};

void Handshakes(benchmark::State& state)
{
    Setup s;
    TCPSocketProvider tcp;
    TLSSocketProvider tls(&tcp);
    std::unique_ptr<ISocketContext> ctx(tls.CreateSocketContext(nullptr));
    std::string pem = s.chain.ServerPem();
    ctx->SetServerCertificate((const byte*)pem.data(), pem.size(), nullptr);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        {
            Listener l(ctx.get());
            RunTool({"s_time", "-connect", "127.0.0.1:" + std::to_string(l.port), "-new", "-time",
                     std::to_string(handshakeSeconds)},
                    s.cli.Path("ours.out"));
            ours = Connections(s.cli.Path("ours.out"));
        }
        u16 port = FreePort(SOCK_STREAM);
        PeerProcess server({"s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", s.cli.Path("leaf.pem"),
                            "-key", s.cli.Path("key.pem"), "-cert_chain", s.cli.Path("ca.pem"), "-quiet"},
                           s.cli.Path("server.out"), false);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RunTool({"s_time", "-connect", "127.0.0.1:" + std::to_string(port), "-new", "-time",
                 std::to_string(handshakeSeconds)},
                s.cli.Path("theirs.out"));
        theirs = Connections(s.cli.Path("theirs.out"));
    }
    state.counters["handshakes_per_s_ours"] = ours;
    state.counters["handshakes_per_s_openssl"] = theirs;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(Handshakes)->Iterations(1)->Unit(benchmark::kMillisecond);

// Our client socket pushes bulkBytes to s_server (whose standard input stays open: at its end
// s_server would drop the connection).
class BulkClient : public USocket {
public:
    void SocketConnectComplete(ISocket* s) override
    {
        for (int i = 0; i < 4; i++) SendNext(s);
    }
    void SocketSendResult(ISocket* s) override
    {
        done += chunk.size();
        if (done >= bulkBytes) s->Shutdown();
        else SendNext(s);
    }
    void SocketShutdown(ISocket*, shutdownReason r) override
    {
        reason = r;
        mux->Shutdown();
    }
    void SocketRecvCanceled(ISocket*, void*) override {}
    void SendNext(ISocket* s)
    {
        if (sent >= bulkBytes) return;
        sent += chunk.size();
        s->Send(chunk.data(), chunk.size());
    }
    IoMux* mux = nullptr;
    std::string chunk = std::string(64 * 1024, 'x');
    size_t sent = 0, done = 0;
    unsigned reason = 99;
};

double SecondsOf(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BulkSend(benchmark::State& state)
{
    Setup s;
    setenv("SSL_CERT_FILE", s.cli.Path("ca.pem").c_str(), 1);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        u16 port = FreePort(SOCK_STREAM);
        PeerProcess server({"s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", s.cli.Path("leaf.pem"),
                            "-key", s.cli.Path("key.pem"), "-quiet"},
                           "/dev/null", true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        {
            TCPSocketProvider tcp;
            TLSSocketProvider tls(&tcp);
            std::unique_ptr<ISocketContext> ctx(tls.CreateSocketContext(nullptr));
            ctx->DisableDefaultCertificate();
            IoMux* mux = IoMux::Create(false, 0, false);
            BulkClient client;
            client.mux = mux;
            ISocket* sock = tls.CreateSocket(mux, &client, nullptr, false, ctx.get());
            auto start = std::chrono::steady_clock::now();
            sock->Connect(("127.0.0.1:" + std::to_string(port)).c_str(), "localhost");
            mux->Run();
            ours = client.done >= bulkBytes ? bulkBytes / SecondsOf(start) / 1e6 : 0;
            if (!ours) fprintf(stderr, "bulk client ended with reason %u after %zu bytes\n", client.reason, client.done);
            delete sock;
            delete mux;
        }
        server.Stop();
        port = FreePort(SOCK_STREAM);
        PeerProcess server2({"s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                             s.cli.Path("leaf.pem"), "-key", s.cli.Path("key.pem"), "-quiet"},
                            "/dev/null", true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto start = std::chrono::steady_clock::now();
        std::string cmd = "openssl s_client -quiet -no_ign_eof -connect 127.0.0.1:" + std::to_string(port) + " < " +
                          s.cli.Path("bulk") + " > /dev/null 2>&1";
        if (system(cmd.c_str()) == 0) theirs = bulkBytes / SecondsOf(start) / 1e6;
    }
    unsetenv("SSL_CERT_FILE");
    state.counters["MB_per_s_ours"] = ours;
    state.counters["MB_per_s_openssl"] = theirs;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BulkSend)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
