#include "sdk/common/dns/dns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/log/platform_log.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "test/sdk/common/dns/dns_test_util.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

class Log : public IInstanceLog {
public:
    const char* GetAppName() override { return "test"; }
    const char* GetAppDomain() override { return ""; }
};

// One loop run per test: the scenario ends by calling Stop(), which releases the backend,
// shuts the loop down (and with it the resolver pool) and lets Run return.
class DnsTest : public testing::Test {
protected:
    void SetUp() override
    {
        mux = IoMux::Create(false, 0, false);
        dns = IDns::Create(mux);
        firstLogId = PlatformLogNextId();
    }
    void TearDown() override
    {
        delete dns;
        delete mux;
    }
    void Run()
    {
        Watchdog watchdog(mux, 20);
        mux->Run();
    }
    void Stop()
    {
        backend.ReleaseAll();
        mux->Shutdown();
    }
    // Calls f after ms on the loop.
    void After(unsigned ms, std::function<void()> f)
    {
        timers.emplace_back(new FnTimer(mux, [f](FnTimer*) { f(); }));
        timers.back()->Start(ms);
    }
    bool Logged(const std::string& text)
    {
        for (auto& m : PlatformLogRead(firstLogId))
            if (m.text.find(text) != std::string::npos) return true;
        return false;
    }
    // Waits (off the loop) until the backend has seen n calls.
    void WaitCalls(size_t n)
    {
        for (int i = 0; i < 2000 && backend.Calls().size() < n; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    FakeDnsBackend backend;
    IoMux* mux = nullptr;
    IDns* dns = nullptr;
    DnsRecorder user;
    Log log;
    uint64_t firstLogId = 0;
    std::vector<std::unique_ptr<FnTimer>> timers;
};

TEST_F(DnsTest, LiteralsAreAnsweredWithoutTheThread)
{
    dns->GetHostByName("192.0.2.1", &user, &log, 1000, 0, 80, nullptr);
    dns->GetHostByName("2001:db8::7", &user, &log, 0, 0, 80, nullptr);
    EXPECT_TRUE(user.results.empty());  // never within the call
    user.onResult = [&] {
        if (user.results.size() == 2) Stop();
    };
    Run();
    EXPECT_EQ(user.results, (std::vector<std::string>{"192.0.2.1", "2001:db8::7/6"}));
    EXPECT_TRUE(backend.Calls().empty());
}

TEST_F(DnsTest, NamesGoThroughTheCacheInRoundRobin)
{
    backend.SetHost("sip.test", {"10.0.0.1", "2001:db8::1", "10.0.0.2"});
    log.logFlags = DNS_LOG_FLAG;
    int step = 0;
    user.onResult = [&] {
        step++;
        if (step == 1) dns->GetHostByName("sip.test", &user, &log, 1000, 0, 5060, "sip");
        if (step == 2) dns->GetHostByName("SIP.test", &user, &log, 1000, DNS_IPV6_ONLY, 5060, "sip");
        if (step == 3) dns->GetHostByName("sip.test", &user, &log, 1000, DNS_ALL_ADDRESSES, 3478, nullptr);
        if (step == 6) Stop();
    };
    dns->GetHostByName("sip.test", &user, &log, 1000, 0, 5060, "sip");
    Run();
    EXPECT_EQ(user.results, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "2001:db8::1/6", "10.0.0.1", "10.0.0.2",
                                                      "2001:db8::1/6"}));
    EXPECT_TRUE(Logged("Dns(" ));
    EXPECT_TRUE(Logged("::GetHostByName hostName: sip.test timeout 1000 flags 0 service:5060,sip"));
    EXPECT_TRUE(Logged("DNS result sip.test 0 10.0.0.1 0"));
    EXPECT_TRUE(Logged("dnsCache: <rr rr-type=\"28\" rr-name=\"AAAA\" name=\"sip.test\""));
}

TEST_F(DnsTest, UnknownNameFailsAndIsCachedNegatively)
{
    int step = 0;
    user.onResult = [&] {
        if (++step == 1) dns->GetHostByName("gone.test", &user, &log, 0, 0, 80, nullptr);
        else Stop();
    };
    dns->GetHostByName("gone.test", &user, &log, 1000, 0, 80, nullptr);
    Run();
    EXPECT_EQ(user.results, (std::vector<std::string>{"null", "null"}));
    // -2 is EAI_NONAME here.
    EXPECT_TRUE(Logged("::IoExec DNS request for gone.test flags 40000000 service:80,(null) failed 3 IPv4(-2 : "));
}

// A URL's user information that reached the resolver as part of a name is never logged, with
// every flag on or off.
TEST_F(DnsTest, UserInformationInANameIsNotLogged)
{
    log.logFlags = ~(u64)0;
    user.onResult = [&] { Stop(); };
    dns->GetHostByName("user:S3cret@gone.test", &user, &log, 1000, 0, 80, nullptr);
    Run();
    EXPECT_EQ(user.results, (std::vector<std::string>{"null"}));
    EXPECT_TRUE(Logged("::GetHostByName hostName: ****@gone.test"));
    EXPECT_TRUE(Logged("DNS request for ****@gone.test flags"));
    EXPECT_FALSE(Logged("S3cret"));
    EXPECT_FALSE(Logged("user:"));
}

TEST_F(DnsTest, LateLookupIsAnsweredFromTheCache)
{
    backend.SetHost("h.test", {"10.0.0.9"});
    int step = 0;
    user.onResult = [&] {
        if (++step == 1) {
            backend.Block("h.test");
            dns->GetHostByName("h.test", &user, &log, 50, 0, 80, nullptr);
        }
        else {
            Stop();
        }
    };
    dns->GetHostByName("h.test", &user, &log, 1000, 0, 80, nullptr);
    Run();
    EXPECT_EQ(user.results, (std::vector<std::string>{"10.0.0.9", "10.0.0.9"}));
}

// The first lookup hangs in the resolver. A second with a shorter deadline is answered at its own
// deadline without reaching the resolver; a third with a long one when the thread reaches it.
TEST_F(DnsTest, HangingLookupAndTheOnesBehindIt)
{
    backend.Block("hang.test");
    backend.SetHost("later.test", {"10.1.1.1"});
    auto start = std::chrono::steady_clock::now();
    std::vector<long> at;
    user.onResult = [&] {
        at.push_back((long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                         .count());
        if (user.results.size() == 2) backend.Release("hang.test");
        if (user.results.size() == 3) Stop();
    };
    dns->GetHostByName("hang.test", &user, &log, 150, 0, 80, nullptr);
    dns->GetHostByName("short.test", &user, &log, 60, 0, 80, nullptr);
    dns->GetHostByName("later.test", &user, &log, 5000, 0, 80, nullptr);
    Run();
    EXPECT_EQ(user.results, (std::vector<std::string>{"null", "null", "10.1.1.1"}));
    ASSERT_EQ(at.size(), 3u);
    EXPECT_GE(at[0], 55);
    EXPECT_GE(at[1], 145);
    EXPECT_LT(at[2], 4000);
    EXPECT_EQ(backend.Calls(), (std::vector<std::string>{"hang.test", "later.test"}));
    // 110 is ETIMEDOUT here.
    EXPECT_TRUE(Logged("::IoExec DNS request for short.test flags 40000000 service:80,(null) failed 19 IPv4(110 : "));
}

TEST_F(DnsTest, TimeoutZeroMeansTheLongest)
{
    backend.Block("slow.test");
    backend.SetHost("slow.test", {"10.2.2.2"});
    bool answeredEarly = false;
    After(300, [&] {
        answeredEarly = !user.results.empty();
        backend.Release("slow.test");
    });
    user.onResult = [&] { Stop(); };
    dns->GetHostByName("slow.test", &user, &log, 0, 0, 80, nullptr);
    Run();
    EXPECT_FALSE(answeredEarly);
    EXPECT_EQ(user.results, (std::vector<std::string>{"10.2.2.2"}));
}

// A Dns whose lookup timed out is deleted while its thread still waits in the resolver; the next
// Dns gets that thread, which frees the abandoned lookup and serves it.
TEST_F(DnsTest, DeleteWhileTheThreadFinishesAnAbandonedCall)
{
    backend.Block("stuck.test");
    backend.SetHost("next.test", {"10.3.3.3"});
    DnsRecorder second;
    IDns* next = nullptr;
    user.onResult = [&] {
        delete dns;  // every lookup of it is answered
        dns = nullptr;
        next = IDns::Create(mux);
        next->GetHostByName("next.test", &second, &log, 5000, 0, 80, nullptr);
        After(30, [&] { backend.Release("stuck.test"); });
    };
    second.onResult = [&] { Stop(); };
    dns->GetHostByName("stuck.test", &user, &log, 40, 0, 80, nullptr);
    Run();
    EXPECT_EQ(user.results, (std::vector<std::string>{"null"}));
    EXPECT_EQ(second.results, (std::vector<std::string>{"10.3.3.3"}));
    EXPECT_EQ(backend.Calls(), (std::vector<std::string>{"stuck.test", "next.test"}));
    delete next;
}

TEST_F(DnsTest, QueryReturnsTheRawAnswer)
{
    std::vector<byte> srv(5000);
    for (size_t i = 0; i < srv.size(); i++) srv[i] = (byte)i;
    backend.SetAnswer("_sip._udp.test", srv);
    user.onResult = [&] {
        if (user.answers.size() == 3) Stop();
    };
    dns->Query("_sip._udp.test", &user, &log, 33);
    dns->Query("missing.test", &user, &log, 35);
    dns->Query("127.0.0.1", &user, &log, 12);  // a literal still goes to the resolver
    Run();
    ASSERT_EQ(user.answers.size(), 3u);
    EXPECT_EQ(user.answers[0], std::vector<byte>(srv.begin(), srv.begin() + 4096));
    EXPECT_TRUE(user.answerNull[1]);
    EXPECT_EQ(backend.Calls(), (std::vector<std::string>{"_sip._udp.test/33", "missing.test/35", "127.0.0.1/12"}));
}

// Null addresses among the resolver's answers are never handed out, and are no new addresses
// that would make the cache forget its marks.
TEST_F(DnsTest, UnsuitableAddressSteersTheNextAnswer)
{
    for (std::vector<std::string> addresses : {std::vector<std::string>{"10.0.0.1", "10.0.0.2"},
                                               std::vector<std::string>{"10.0.0.1", "0.0.0.0", "::", "10.0.0.2"}}) {
        SCOPED_TRACE(addresses.size());
        if (!user.results.empty()) {
            // A fresh loop and resolver for the next case; the last run ended the old ones.
            TearDown();
            SetUp();
            user.results.clear();
        }
        std::string name = "two" + std::to_string(addresses.size()) + ".test";
        backend.SetHost(name, addresses);
        int step = 0;
        user.onResult = [&] {
            step++;
            if (step <= 2) {
                dns->UnsuitableAddress(name.c_str(), &log, user.results.back().c_str(), 80, nullptr);
                dns->GetHostByName(name.c_str(), &user, &log, 1000, DNS_NONE_IF_UNSUITABLE, 80, nullptr);
            }
            if (step == 3) dns->GetHostByName(name.c_str(), &user, &log, 1000, DNS_NONE_IF_UNSUITABLE, 80, nullptr);
            if (step == 4) Stop();
        };
        dns->GetHostByName(name.c_str(), &user, &log, 1000, 0, 80, nullptr);
        Run();
        // Both unsuitable: no answer, and the marks start over.
        EXPECT_EQ(user.results, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "null", "10.0.0.1"}));
        EXPECT_TRUE(Logged("Dns::UnsuitableAddress hostName:" + name + " addr:10.0.0.1 service:80,(null)"));
    }
}

TEST_F(DnsTest, ShutdownAnswersWhatIsLeftAndTheResolverGoesOnWithoutThread)
{
    backend.SetHost("a.test", {"10.0.0.1"});
    user.onResult = [&] {
        if (user.results.size() == 1) {
            mux->Shutdown();  // pool and cache go
            dns->GetHostByName("a.test", &user, &log, 1000, 0, 80, nullptr);
            dns->GetHostByName("10.9.9.9", &user, &log, 1000, 0, 80, nullptr);
        }
    };
    dns->GetHostByName("a.test", &user, &log, 1000, 0, 80, nullptr);
    Run();
    mux->RunExecs();
    EXPECT_EQ(user.results, (std::vector<std::string>{"10.0.0.1", "null", "10.9.9.9"}));
}

using DnsDeathTest = DnsTest;

TEST_F(DnsDeathTest, MisuseAsserts)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(dns->GetHostByName(nullptr, &user, &log, 0, 0, 0, nullptr),
                 "ASSERT: Dns::GetHostByName\\(\\) called without an given hostName");
    EXPECT_DEATH(dns->GetHostByName("x", nullptr, &log, 0, 0, 0, nullptr),
                 "ASSERT: Dns::GetHostByName\\(\\) called with user == NULL");
    EXPECT_DEATH(dns->Query("", &user, &log, 1), "ASSERT: Dns::Query\\(\\) called without an given hostName");
    EXPECT_DEATH(dns->Query("x", nullptr, &log, 1), "ASSERT: Dns::Query\\(\\) called with user == NULL");
    EXPECT_DEATH(dns->UnsuitableAddress("", &log, "1.2.3.4", 0, nullptr),
                 "ASSERT: Dns::UnsuitableAddress\\(\\) called without an given hostName");
    EXPECT_DEATH(
        {
            dns->GetHostByName("1.2.3.4", &user, &log, 0, 0, 0, nullptr);
            delete dns;
        },
        "ASSERT: Dns::~Dns responseCounter not 0");
    mux->Shutdown();
}

}  // namespace
