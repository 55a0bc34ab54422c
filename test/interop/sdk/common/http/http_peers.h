#pragma once
// Test helper: the HTTP client's peers on loopback, each in its own temporary folder and killed
// when the test ends: the scripted Python server of scripts/http_peer.py (its request records
// read back), openssl s_server -WWW serving files over TLS, and tinyproxy demanding Basic
// credentials.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sdk/common/base/types.h"
#include "test/interop/peer_folder.h"
#include "test/interop/sdk/common/service/openssl_shared/peer_process.h"
#include "test/test_paths.h"

// Waits up to ms until something accepts connections on the loopback port.
inline bool WaitListening(u16 port, int ms = 10000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        bool up = connect(fd, (sockaddr*)&a, sizeof(a)) == 0;
        close(fd);
        if (up) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The bytes the Python server sends as a body of n bytes: byte i is i % 251.
inline std::string PeerPattern(size_t n)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; i++) s[i] = (char)(i % 251);
    return s;
}

// One request as the Python server saw it: name=value items (see scripts/http_peer.py).
struct PeerRecord {
    std::map<std::string, std::string> items;
    std::string operator[](const std::string& name) const
    {
        auto it = items.find(name);
        return it == items.end() ? std::string() : it->second;
    }
    bool Has(const std::string& name) const { return items.count(name) != 0; }
};

class HttpPeer {
public:
    explicit HttpPeer(const std::string& user = "user", const std::string& password = "password")
    {
        port = FreePort(SOCK_STREAM);
        process.reset(new PeerProcess(std::string(HublioSourceDir()) + "/scripts/http_peer.py",
                                      {"--port", std::to_string(port), "--record", folder.Path("records"), "--user", user,
                                       "--password", password},
                                      folder.Path("output"), false));
        up = process->WaitFor("listening");
    }

    std::string Url(const std::string& resource) const { return "http://127.0.0.1:" + std::to_string(port) + resource; }

    std::vector<PeerRecord> Records() const
    {
        std::vector<PeerRecord> records;
        std::ifstream f(folder.Path("records"));
        for (std::string line; std::getline(f, line);) {
            PeerRecord r;
            std::stringstream items(line);
            for (std::string item; std::getline(items, item, '\t');) {
                size_t eq = item.find('=');
                if (eq != std::string::npos) r.items[item.substr(0, eq)] = item.substr(eq + 1);
            }
            records.push_back(r);
        }
        return records;
    }

    std::string Output() const { return process->Output(); }

    PeerFolder folder;
    u16 port = 0;
    bool up = false;
    std::unique_ptr<PeerProcess> process;
};

// openssl s_server -WWW: files of its folder over TLS 1.2/1.3, answered HTTP/1.0 until close.
class WwwServer {
public:
    // pem: the server's certificate followed by its key.
    explicit WwwServer(const std::string& pem)
    {
        folder.Write("server.pem", pem);
        port = FreePort(SOCK_STREAM);
        process.reset(new PeerProcess("openssl",
                                      {"s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                                       folder.Path("server.pem"), "-WWW", "-quiet"},
                                      folder.Path("output"), false, folder.dir));
        up = WaitListening(port);
    }
    PeerFolder folder;
    u16 port = 0;
    bool up = false;
    std::unique_ptr<PeerProcess> process;
};

// tinyproxy on loopback: Basic credentials demanded, CONNECT only to connectPort.
class TinyProxy {
public:
    TinyProxy(u16 connectPort, const std::string& user, const std::string& password)
    {
        port = FreePort(SOCK_STREAM);
        process.reset(new PeerProcess(std::string(HublioSourceDir()) + "/scripts/tinyproxy",
                                      {std::to_string(port), folder.dir, user + ":" + password, std::to_string(connectPort)},
                                      folder.Path("output"), false));
        up = WaitListening(port);
    }
    std::string Log() const { return process->Output(); }

    PeerFolder folder;
    u16 port = 0;
    bool up = false;
    std::unique_ptr<PeerProcess> process;
};
