#pragma once
// Doubles of the resolver tests: a resolver backend whose answers and blocking the test
// controls, and a recording DNS user.
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <netdb.h>
#include <set>
#include <string>
#include <vector>

#include "sdk/common/dns/dns.h"
#include "sdk/common/dns/dns_backend.h"

class FakeDnsBackend : public IDnsBackend {
public:
    FakeDnsBackend() { DnsSetBackend(this); }
    ~FakeDnsBackend() { DnsSetBackend(nullptr); }

    int GetAddrInfo(const char* name, addrinfo** results) override
    {
        *results = nullptr;
        std::vector<std::string> addrs;
        int error = EAI_NONAME;
        {
            std::unique_lock<std::mutex> g(lock);
            calls.push_back(name);
            cond.notify_all();
            cond.wait(g, [&] { return !blocked.count(name); });
            auto it = hosts.find(name);
            if (it != hosts.end()) {
                addrs = it->second;
                error = 0;
            }
        }
        if (error) return error;
        // Built from numeric look-ups, so that freeaddrinfo frees them.
        addrinfo** tail = results;
        for (const std::string& a : addrs) {
            addrinfo hints;
            memset(&hints, 0, sizeof(hints));
            hints.ai_flags = AI_NUMERICHOST;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* one = nullptr;
            if (getaddrinfo(a.c_str(), nullptr, &hints, &one) != 0) continue;
            *tail = one;
            while (*tail) tail = &(*tail)->ai_next;
        }
        return 0;
    }

    int Query(const char* name, int type, byte* answer, int size) override
    {
        std::unique_lock<std::mutex> g(lock);
        calls.push_back(std::string(name) + "/" + std::to_string(type));
        cond.notify_all();
        cond.wait(g, [&] { return !blocked.count(name); });
        auto it = answers.find(name);
        if (it == answers.end()) return -1;
        int n = (int)it->second.size() < size ? (int)it->second.size() : size;
        memcpy(answer, it->second.data(), n);
        return n;
    }

    void SetHost(const std::string& name, std::vector<std::string> addrs)
    {
        std::lock_guard<std::mutex> g(lock);
        hosts[name] = std::move(addrs);
    }
    void SetAnswer(const std::string& name, std::vector<byte> bytes)
    {
        std::lock_guard<std::mutex> g(lock);
        answers[name] = std::move(bytes);
    }
    void Block(const std::string& name)
    {
        std::lock_guard<std::mutex> g(lock);
        blocked.insert(name);
    }
    void Release(const std::string& name)
    {
        std::lock_guard<std::mutex> g(lock);
        blocked.erase(name);
        cond.notify_all();
    }
    void ReleaseAll()
    {
        std::lock_guard<std::mutex> g(lock);
        blocked.clear();
        cond.notify_all();
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> g(lock);
        return calls;
    }

private:
    std::mutex lock;
    std::condition_variable cond;
    std::map<std::string, std::vector<std::string>> hosts;
    std::map<std::string, std::vector<byte>> answers;
    std::set<std::string> blocked;
    std::vector<std::string> calls;
};

// Records every answer as text ("10.0.0.1", "::1/6", "null") in arrival order.
class DnsRecorder : public UDns {
public:
    void DnsGetHostByNameResult(const char* address, bool isIPv6) override
    {
        results.push_back(address ? std::string(address) + (isIPv6 ? "/6" : "") : "null");
        if (onResult) onResult();
    }
    void DnsQueryResult(const byte* answer, int length) override
    {
        answers.push_back(answer ? std::vector<byte>(answer, answer + length) : std::vector<byte>());
        answerNull.push_back(answer == nullptr);
        if (onResult) onResult();
    }
    std::vector<std::string> results;
    std::vector<std::vector<byte>> answers;
    std::vector<bool> answerNull;
    std::function<void()> onResult;
};
