// The driver loaded by a fake client, relaying between the session side and a double of
// hublioPlugin (plugin_peer.py) on a real Unix-domain socket.
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test/citrix_driver/fake_client_host.h"
#include "test/test_paths.h"

extern char** environ;

namespace {

const std::string scripts = std::string(HublioSourceDir()) + "/test/citrix_driver/";

std::vector<byte> Frame(u8 type, const std::vector<byte>& body)
{
    u32 n = (u32)body.size();
    std::vector<byte> f;
    f.reserve(5 + body.size());
    f = {(byte)(n >> 24), (byte)(n >> 16), (byte)(n >> 8), (byte)n, type};
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// A control text of the session, with its terminating byte.
std::vector<byte> Control(const std::string& text)
{
    std::vector<byte> body(text.begin(), text.end());
    body.push_back(0);
    return Frame(0, body);
}

std::vector<byte> Pattern(size_t n, unsigned seed)
{
    std::vector<byte> b(n);
    for (size_t i = 0; i < n; i++) b[i] = (byte)(i * 131 + seed);
    return b;
}

class FakeClock : public IIoMuxClock {
public:
    void Sample(long* s, long* ms) override
    {
        long t = now.load();
        *s = t / 1000;
        *ms = t % 1000;
    }
    std::atomic<long> now{1000000};
};

class RelayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/hublio-relay-XXXXXX";
        dir = mkdtemp(tmpl);
        mkdir((dir + "/docs").c_str(), 0700);
        mkdir((dir + "/run").c_str(), 0700);
        socketPath = dir + "/docs/citrix";
        pidFile = dir + "/run/org.hublio.relaytest";
        peerLog = dir + "/peer.log";
        setenv("HUBLIO_DOCUMENTS", (dir + "/docs").c_str(), 1);
        setenv("HUBLIO_RUNNING_APPS", (dir + "/run").c_str(), 1);
        setenv("HUBLIO_BUNDLE_ID", "org.hublio.relaytest", 1);
        setenv("HUBLIO_OPEN_COMMAND", (scripts + "plugin_open.sh").c_str(), 1);
        setenv("PEER_SOCKET", socketPath.c_str(), 1);
        setenv("PEER_PIDFILE", pidFile.c_str(), 1);
        setenv("PEER_LOG", peerLog.c_str(), 1);
        ASSERT_TRUE(host.Loaded());
    }
    void TearDown() override
    {
        // A test that stopped early leaves no driver open for the next one, nor a clock of its own.
        host.SetClock(nullptr);
        if (opened) CloseDriver();
        KillPeer();
        if (child > 0) waitpid(child, nullptr, 0);
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    int OpenDriver()
    {
        int rc = host.Open();
        opened = rc == 0;
        return rc;
    }
    int CloseDriver()
    {
        opened = false;
        return host.Close();
    }
    void StartPeer()
    {
        std::string script = scripts + "plugin_peer.py";
        char* argv[] = {(char*)"/usr/bin/python3", (char*)script.c_str(), (char*)socketPath.c_str(),
                        (char*)pidFile.c_str(), (char*)peerLog.c_str(), nullptr};
        ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ), 0);
        ASSERT_TRUE(PeerSaid("LISTENING"));
    }
    long PeerPid()
    {
        std::ifstream f(pidFile);
        long pid = 0;
        f >> pid;
        return pid;
    }
    void KillPeer()
    {
        long pid = PeerPid();
        if (pid <= 0) return;
        kill((pid_t)pid, SIGKILL);
        if (pid == child) {
            waitpid(child, nullptr, 0);
            child = -1;
        }
        for (int i = 0; i < 500 && kill((pid_t)pid, 0) == 0; i++) usleep(10000);
        unlink(pidFile.c_str());
    }
    std::string PeerLog()
    {
        std::ifstream f(peerLog);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Whether the peer wrote the line, counting from occurrence `after` of it.
    bool PeerSaid(const std::string& line, int count = 1, int ms = 5000)
    {
        for (int i = 0; i < ms / 10; i++) {
            std::string log = PeerLog();
            int n = 0;
            for (size_t p = log.find(line + "\n"); p != std::string::npos; p = log.find(line + "\n", p + 1)) n++;
            if (n >= count) return true;
            usleep(10000);
        }
        return false;
    }
    // The next frame for the session that is not the relay's own.
    bool NextDataFrame(std::vector<byte>* f)
    {
        while (host.NextFrame(f)) {
            std::string s(f->begin(), f->end());
            if (s.find("\"inf\":\"StaticVirtualChannel\"") == std::string::npos) return true;
        }
        return false;
    }
    void Announce()
    {
        host.Feed(Control("hublioServerConnected"));
        ASSERT_TRUE(host.WaitFrameWith("\"mt\":\"hublioDllConnected\""));
        ASSERT_TRUE(PeerSaid("CONTROL hublioServerConnected"));
    }
    // An announced link whose ping timer runs on the test's clock.
    void StartOnTheTestClock()
    {
        StartPeer();
        ASSERT_EQ(OpenDriver(), 0);
        Announce();
        host.SetClock(&clock);
        // The ping timer was started on the system clock; one more arrival starts it on ours (the
        // start follows the post of the arrival's data, so the echo may come back first).
        RoundTrip(Frame(0, Pattern(10, 0)), {});
        ASSERT_TRUE(host.FeedDrained());
    }
    // Sends a frame in pieces cut at the given offsets; the double echoes it back whole.
    void RoundTrip(const std::vector<byte>& frame, const std::vector<size_t>& cuts)
    {
        size_t from = 0;
        for (size_t i = 0; i <= cuts.size(); i++) {
            size_t to = i < cuts.size() ? cuts[i] : frame.size();
            host.Feed(std::vector<byte>(frame.begin() + from, frame.begin() + to));
            from = to;
        }
        std::vector<byte> back;
        ASSERT_TRUE(NextDataFrame(&back));
        ASSERT_EQ(back, frame);
    }

    FakeClock clock;
    FakeClientHost host;
    bool opened = false;
    std::string dir, socketPath, pidFile, peerLog;
    pid_t child = -1;
};

TEST_F(RelayTest, PluginFirstRelaysFramesUnchangedInEverySplitAndClosesWithClosePlugin)
{
    StartPeer();
    ASSERT_EQ(OpenDriver(), 0);
    host.Feed(Control("hublioServerConnected"));
    // The link may come up before the MTU is queued.
    ASSERT_TRUE(host.WaitFramesWith({"\"mt\":\"MTU\",\"value\":4999", "\"mt\":\"hublioDllConnected\""}));
    ASSERT_TRUE(PeerSaid("CONNECTED") || PeerSaid("CONTROL hublioServerConnected"));
    ASSERT_TRUE(PeerSaid("CONTROL hublioServerConnected"));
    // The session announces itself again: hublioPlugin hears it leave and come back.
    host.Feed(Control("hublioServerConnected"));
    ASSERT_TRUE(PeerSaid("CONTROL hublioServerDisconnected"));
    ASSERT_TRUE(PeerSaid("CONTROL hublioServerConnected", 2));
    EXPECT_LT(PeerLog().find("CONTROL hublioServerDisconnected"), PeerLog().rfind("CONTROL hublioServerConnected"));

    // 26 bytes: the control text without its terminating byte is data.
    std::vector<byte> cut = Control("hublioServerConnected");
    cut.pop_back();
    cut[3]--;
    RoundTrip(cut, {});
    // A whole JSON frame larger than the session buffer.
    std::vector<byte> big(20000, 'x');
    RoundTrip(Frame(0, big), {});
    // A binary frame cut at every offset behind its header, and in three pieces.
    std::vector<byte> bin = Frame(1, Pattern(40, 3));
    for (size_t c = 5; c < bin.size(); c++) RoundTrip(bin, {c});
    RoundTrip(bin, {5, 30});
    // 64 KB binary frames in pieces of the maximum data size, back in chunks of at most 8192.
    std::vector<byte> large = Frame(1, Pattern(65536, 7));
    std::vector<size_t> cuts;
    for (size_t c = 4999; c < large.size(); c += 4999) cuts.push_back(c);
    RoundTrip(large, cuts);
    for (u16 n : host.WriteSizes()) EXPECT_LE(n, 8192);

    ASSERT_EQ(CloseDriver(), 0);
    // The close returned only after hublioPlugin had been told.
    EXPECT_NE(PeerLog().find("CONTROL ClosePlugin\n"), std::string::npos);
    EXPECT_TRUE(PeerSaid("EXIT"));
}

TEST_F(RelayTest, DriverFirstBindsStartsThePluginAndSurvivesItsRestart)
{
    ASSERT_EQ(OpenDriver(), 0);
    host.Feed(Control("hublioServerConnected"));
    ASSERT_TRUE(host.WaitFrameWith("\"mt\":\"hublioDllConnected\""));
    ASSERT_TRUE(PeerSaid("CONNECTED"));
    ASSERT_TRUE(PeerSaid("CONTROL hublioServerConnected"));
    struct stat st;
    ASSERT_EQ(lstat(socketPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    RoundTrip(Frame(0, Pattern(100, 1)), {});

    KillPeer();
    ASSERT_TRUE(host.WaitFrameWith("\"mt\":\"hublioDllDisconnected\""));
    ASSERT_EQ(system((scripts + "plugin_open.sh").c_str()), 0);
    ASSERT_TRUE(host.WaitFrameWith("\"mt\":\"hublioDllConnected\""));
    ASSERT_TRUE(PeerSaid("CONTROL hublioServerConnected", 2));
    RoundTrip(Frame(1, Pattern(3000, 2)), {1000});

    ASSERT_EQ(CloseDriver(), 0);
    EXPECT_NE(PeerLog().find("CONTROL ClosePlugin\n"), std::string::npos);
}

TEST_F(RelayTest, SilentSessionIsPingedAfter30sAndReportedAfter60s)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheTestClock());
    clock.now += 30000;
    host.Wake();
    ASSERT_TRUE(host.WaitFrameWith("\"mt\":\"TimerOnTimeout\""));
    EXPECT_FALSE(PeerSaid("CONTROL hublioServerDisconnected", 1, 200));
    clock.now += 30000;
    host.Wake();
    ASSERT_TRUE(PeerSaid("CONTROL hublioServerDisconnected"));
    host.SetClock(nullptr);
    ASSERT_EQ(CloseDriver(), 0);
}

// An idle session that answers each ping stays connected however many periods pass.
TEST_F(RelayTest, IdleSessionAnsweringPingsStaysConnected)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheTestClock());
    for (int period = 0; period < 3; period++) {
        SCOPED_TRACE(period);
        clock.now += 30000;
        host.Wake();
        ASSERT_TRUE(host.WaitFrameWith("\"mt\":\"TimerOnTimeout\""));
        host.Feed(Control("TimerOnTimeout"));
        ASSERT_TRUE(host.FeedDrained());
    }
    EXPECT_FALSE(PeerSaid("CONTROL hublioServerDisconnected", 1, 200));
    host.SetClock(nullptr);
    ASSERT_EQ(CloseDriver(), 0);
}

TEST_F(RelayTest, DriverInfoNeeds52Bytes)
{
    StartPeer();
    ASSERT_EQ(OpenDriver(), 0);
    struct Case {
        u16 bytes;
        int rc;
    } cases[] = {{51, CLIENT_ERROR_BUFFER_TOO_SMALL}, {52, 0}};
    for (const Case& c : cases) {
        std::vector<byte> buf(64, 0xEE);
        VDINFORMATION info = {buf.data(), c.bytes};
        u16 size = 0;
        EXPECT_EQ(host.table.info(&host.vd, &info, &size), c.rc);
        EXPECT_EQ(info.byteCount, 52);
        if (c.rc) continue;
        EXPECT_EQ(buf[0] | buf[1] << 8, 52);
        EXPECT_EQ(std::string((char*)buf.data() + 19), "ICA");
        EXPECT_EQ(buf[48] | buf[49] << 8, FakeClientHost::maxWriteSize - 1);
        EXPECT_EQ(buf[2], 0xEE);
    }
    ASSERT_EQ(CloseDriver(), 0);
}

}  // namespace
