// The resolver against a real DNS server (dnsmasq), with dig as the reference reader.
//
// The system resolver reads its servers from /etc/resolv.conf, which names no port. So the
// test makes itself a private mount and network namespace (unprivileged through a user
// namespace when not root): a resolv.conf naming 127.0.0.1 is bound over /etc/resolv.conf,
// the namespace's own loopback comes up, and dnsmasq serves port 53 there. Nothing outside the
// test process sees any of it, and no traffic leaves the namespace's loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sdk/common/dns/dns.h"
#include "sdk/common/loop/iomux.h"
#include "test/interop/sdk/common/dns/dns_message_text.h"
#include "test/sdk/common/dns/dns_test_util.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

std::string Run(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

class DnsmasqEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        uid_t uid = geteuid();
        gid_t gid = getegid();
        int flags = CLONE_NEWNS | CLONE_NEWNET | (uid != 0 ? CLONE_NEWUSER : 0);
        ASSERT_EQ(unshare(flags), 0) << "unshare: " << strerror(errno);
        if (uid != 0) {
            ASSERT_TRUE(WriteFile("/proc/self/setgroups", "deny"));
            ASSERT_TRUE(WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1"));
            ASSERT_TRUE(WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"));
        }
        ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << strerror(errno);
        // The namespace's loopback starts down.
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(s, 0);
        ifreq ifr{};
        strcpy(ifr.ifr_name, "lo");
        ASSERT_EQ(ioctl(s, SIOCGIFFLAGS, &ifr), 0);
        ifr.ifr_flags |= IFF_UP;
        ASSERT_EQ(ioctl(s, SIOCSIFFLAGS, &ifr), 0) << strerror(errno);
        close(s);

        char tmpl[] = "/tmp/hublio-dns-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        ASSERT_TRUE(WriteFile(dir + "/resolv.conf", "nameserver 127.0.0.1\noptions timeout:2 attempts:2\n"));
        ASSERT_TRUE(WriteFile(dir + "/nsswitch.conf", "hosts: files dns\n"));
        ASSERT_TRUE(WriteFile(dir + "/hosts", "127.0.0.1 localhost\n"));
        for (const char* f : {"resolv.conf", "nsswitch.conf", "hosts"}) {
            std::string src = dir + "/" + f, dst = std::string("/etc/") + f;
            ASSERT_EQ(mount(src.c_str(), dst.c_str(), nullptr, MS_BIND, nullptr), 0) << dst << ": " << strerror(errno);
        }

        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execlp("dnsmasq", "dnsmasq", "--keep-in-foreground", "--port=53", "--listen-address=127.0.0.1",
                   "--bind-interfaces", "--no-resolv", "--no-hosts", "--conf-file=/dev/null", "--user=root",
                   "--group=root", "--pid-file=", "--local=/hublio.test/",
                   "--host-record=host.hublio.test,127.0.0.5,fd00::5",
                   "--srv-host=_sip._udp.hublio.test,sip.hublio.test,5060,10,60",
                   "--srv-host=_sip._udp.hublio.test,sip2.hublio.test,5062,20,0",
                   "--naptr-record=hublio.test,10,100,S,SIP+D2U,,_sip._udp.hublio.test",
                   "--naptr-record=hublio.test,20,100,S,SIPS+D2T,,_sips._tcp.hublio.test", (char*)nullptr);
            _exit(127);
        }
        // Ready once it answers.
        for (int i = 0; i < 100; i++) {
            if (Run("dig +short +time=1 +tries=1 A host.hublio.test 2>/dev/null").find("127.0.0.5") != std::string::npos)
                return;
            usleep(50000);
        }
        FAIL() << "dnsmasq did not start (is the package installed?)";
    }
    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!dir.empty()) Run("rm -rf " + dir);
    }
    pid_t pid = -1;
    std::string dir;
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new DnsmasqEnvironment);

// dig's answer lines for one query, whitespace squeezed.
std::vector<std::string> Dig(const char* type, const char* name)
{
    std::string out = Run(std::string("dig +noall +answer +time=2 +tries=1 ") + type + " " + name);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string l = dns_text::Squeeze(out.substr(start, end - start));
        if (!l.empty()) lines.push_back(l);
        start = end + 1;
    }
    return lines;
}

class DnsDnsmasqTest : public testing::Test {
protected:
    void SetUp() override
    {
        DnsSetBackend(nullptr);
        mux = IoMux::Create(false, 0, false);
        dns = IDns::Create(mux);
    }
    void TearDown() override
    {
        delete dns;
        delete mux;
    }
    // Runs the loop until n answers have arrived.
    void RunUntil(size_t n)
    {
        Watchdog watchdog(mux, 30);
        user.onResult = [&] {
            if (user.results.size() + user.answers.size() == n) mux->Shutdown();
        };
        mux->Run();
    }
    IoMux* mux = nullptr;
    IDns* dns = nullptr;
    DnsRecorder user;
};

TEST_F(DnsDnsmasqTest, RawQueriesMatchDig)
{
    struct Case {
        const char* name;
        unsigned type;
        const char* typeName;
    } cases[] = {
        {"_sip._udp.hublio.test", 33, "SRV"},
        {"hublio.test", 35, "NAPTR"},
        {"host.hublio.test", 1, "A"},
        {"host.hublio.test", 28, "AAAA"},
    };
    for (const Case& c : cases) dns->Query(c.name, &user, nullptr, c.type);
    RunUntil(4);
    ASSERT_EQ(user.answers.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(cases[i].typeName);
        ASSERT_FALSE(user.answerNull[i]);
        std::vector<std::string> ours;
        ASSERT_TRUE(dns_text::AnswerLines(user.answers[i].data(), (int)user.answers[i].size(), &ours));
        std::vector<std::string> reference = Dig(cases[i].typeName, cases[i].name);
        std::sort(ours.begin(), ours.end());
        std::sort(reference.begin(), reference.end());
        EXPECT_FALSE(reference.empty());
        EXPECT_EQ(ours, reference);
    }
}

TEST_F(DnsDnsmasqTest, NamesAndFailures)
{
    dns->GetHostByName("host.hublio.test", &user, nullptr, 5000, 0, 5060, nullptr);
    dns->GetHostByName("HOST.hublio.test", &user, nullptr, 5000, DNS_IPV6_ONLY, 5060, nullptr);
    dns->GetHostByName("nothere.hublio.test", &user, nullptr, 5000, 0, 5060, nullptr);
    dns->Query("nothere.hublio.test", &user, nullptr, 33);
    RunUntil(4);
    EXPECT_EQ(user.results, (std::vector<std::string>{"127.0.0.5", "fd00::5/6", "null"}));
    ASSERT_EQ(user.answerNull.size(), 1u);
    EXPECT_TRUE(user.answerNull[0]);
}

}  // namespace
