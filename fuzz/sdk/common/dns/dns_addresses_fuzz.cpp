// The system resolver's address results are outside input: what a DNS server answers comes
// back through getaddrinfo. A backend hands the input's addresses to the resolver, which passes
// them through its cache to the user.
//
// Input: byte 0 flags (bit 0 IPv4 only, bit 1 IPv6 only, bit 2 all addresses, bit 3 none if
// unsuitable, bit 4 a timeout that also keeps the results for later, bit 5 the name does not
// exist, bit 6 the first answer is reported unsuitable before a second lookup); then addresses,
// each a byte (bit 0: IPv6) and 4 or 16 bytes.
//
// Checked: every answer is one of the addresses (never a null one), in its family and one the
// flags allow; a lookup without "all addresses" gets one answer; with it, every allowed address;
// a name that does not exist gets one null answer; after an answer is reported unsuitable, the
// next lookup of the name gets another address when there is one.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sdk/common/dns/dns.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "test/sdk/common/dns/dns_test_util.h"

namespace {

const char kName[] = "name.test";

class SilentLog : public IInstanceLog {
public:
    const char* GetAppName() override { return "fuzz"; }
    const char* GetAppDomain() override { return ""; }
};

class Step : public UIoExec {
public:
    explicit Step(std::function<void()> f) : f(std::move(f)) {}
    void IoExec(void*) override { f(); }
    std::function<void()> f;
};

// An answer as the recorder writes it ("10.0.0.1", "2001:db8::1/6"), back to an address text
// and its family; false for "null".
bool Split(const std::string& answer, std::string* text, bool* ipv6)
{
    if (answer == "null") return false;
    *ipv6 = answer.size() > 2 && answer.compare(answer.size() - 2, 2, "/6") == 0;
    *text = *ipv6 ? answer.substr(0, answer.size() - 2) : answer;
    return true;
}

// The address in the resolver's normal form: IPv4 as such, any other as IPv6.
std::string Normal(const std::string& text, bool* ipv4)
{
    byte a[16];
    char out[INET6_ADDRSTRLEN];
    *ipv4 = inet_pton(AF_INET, text.c_str(), a) == 1;
    if (*ipv4) return inet_ntop(AF_INET, a, out, sizeof(out));
    if (inet_pton(AF_INET6, text.c_str(), a) != 1) abort();
    return inet_ntop(AF_INET6, a, out, sizeof(out));
}

// The resolver keeps every address in 16 bytes, IPv4 as IPv4-mapped IPv6: "1.2.3.4" and
// "::ffff:1.2.3.4" are one address to it.
std::string Stored(const std::string& normal)
{
    bool ipv4;
    Normal(normal, &ipv4);
    return ipv4 ? "::ffff:" + normal : normal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    unsigned flags = (data[0] & 1 ? DNS_IPV4_ONLY : 0u) | (data[0] & 2 ? DNS_IPV6_ONLY : 0u) |
                     (data[0] & 4 ? DNS_ALL_ADDRESSES : 0u) | (data[0] & 8 ? DNS_NONE_IF_UNSUITABLE : 0u);
    int timeout = data[0] & 16 ? 3000 : 0;
    bool exists = !(data[0] & 32), second = data[0] & 64;

    std::vector<std::string> given;
    std::set<std::string> allowed;  // normal forms the flags let through
    for (size_t i = 1; i < size && given.size() < 64;) {
        bool v6 = data[i++] & 1;
        size_t n = v6 ? 16 : 4;
        if (size - i < n) break;
        char text[INET6_ADDRSTRLEN];
        inet_ntop(v6 ? AF_INET6 : AF_INET, data + i, text, sizeof(text));
        i += n;
        given.push_back(text);
        bool ipv4;
        std::string normal = Normal(text, &ipv4);
        // The null addresses (IPv4's mapped form too) mean "no address" and are never handed out.
        bool null = normal == "0.0.0.0" || normal == "::" || normal == "::ffff:0.0.0.0";
        if (!null && !((flags & DNS_IPV4_ONLY) && !ipv4) && !((flags & DNS_IPV6_ONLY) && ipv4)) allowed.insert(normal);
    }

    FakeDnsBackend backend;
    if (exists) backend.SetHost(kName, given);
    IoMux* mux = IoMux::Create(false, 0, false);
    IDns* dns = IDns::Create(mux);
    SilentLog log;
    DnsRecorder first, again;
    std::string unsuitable;
    Step stop([&] { mux->Shutdown(); });
    Step next([&] {
        if (!second) {
            mux->Shutdown();
            return;
        }
        std::string text;
        bool ipv6;
        if (Split(first.results[0], &text, &ipv6)) {
            unsuitable = Normal(text, &ipv6);
            dns->UnsuitableAddress(kName, &log, text.c_str(), 5060, nullptr);
        }
        dns->GetHostByName(kName, &again, &log, timeout, flags & ~DNS_ALL_ADDRESSES, 5060, nullptr);
    });
    // Every answer of one lookup comes in one pass; what follows is posted behind it.
    first.onResult = [&] {
        if (first.results.size() == 1) mux->PostExec(&next, nullptr);
    };
    again.onResult = [&] { mux->PostExec(&stop, nullptr); };
    dns->GetHostByName(kName, &first, &log, timeout, flags, 5060, nullptr);
    mux->Run();
    delete dns;
    delete mux;

    bool timedOut = first.results.size() == 1 && first.results[0] == "null" && exists && !allowed.empty();
    std::set<std::string> answered;
    for (const std::vector<std::string>* results : {&first.results, &again.results}) {
        for (const std::string& r : *results) {
            std::string text;
            bool ipv6, ipv4;
            if (!Split(r, &text, &ipv6)) continue;
            std::string normal = Normal(text, &ipv4);
            if (ipv4 == ipv6 || !allowed.count(normal)) abort();
            if (results == &first.results) answered.insert(normal);
        }
    }
    if (first.results.empty() || (second && again.results.size() != 1)) abort();
    if (!exists && (first.results.size() != 1 || first.results[0] != "null")) abort();
    if (!(flags & DNS_ALL_ADDRESSES) && first.results.size() != 1) abort();
    if ((flags & DNS_ALL_ADDRESSES) && exists && !timedOut && answered != allowed) abort();
    std::set<std::string> stored;
    for (const std::string& a : allowed) stored.insert(Stored(a));
    if (second && !unsuitable.empty() && stored.size() > 1 && !timedOut) {
        std::string text;
        bool ipv6, ipv4;
        if (!Split(again.results[0], &text, &ipv6) || Stored(Normal(text, &ipv4)) == Stored(unsuitable)) abort();
    }
    return 0;
}
