// hublioPlugin as a user starts it: with a HOME of its own it makes its Documents folder and the
// remote-services socket there, is listed among the running applications, tells a running
// launcher to quit, greets a relay that connects, answers its ping, and on SIGTERM says goodbye
// to the relay, quits through the core's shutdown with status 0 and leaves neither socket nor
// running entry behind.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test/client/ios/plugin/plugin_child.h"
#include "test/remote_services/call/session_client.h"
#include "test/remote_services/remote_test_frames.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto patience = PluginChild::patience;

Bytes Control(const std::string& mt)
{
    return Frame(0, R"({"inf":"StaticVirtualChannel","mt":")" + mt + R"("})");
}

class PluginProcess : public ::testing::Test {
protected:
    void Start()
    {
        // A launcher application runs: this test process stands for it.
        std::ofstream(plugin.running + "/org.hublio.launcher") << getpid() << "\n";
        ASSERT_TRUE(plugin.Start());
    }

    // Connects once the program listens on its socket.
    bool Connect() { return plugin.WaitForSocket() && client.Connect(plugin.socketPath, 30000); }

    // Exactly n bytes, or fewer when the peer closed or the wait ran out.
    Bytes Receive(size_t n)
    {
        Bytes got;
        auto end = Clock::now() + patience;
        while (got.size() < n && Clock::now() < end) {
            pollfd p = {client.fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            byte buf[256];
            ssize_t r = read(client.fd, buf, std::min(sizeof(buf), n - got.size()));
            if (r <= 0) break;
            got.insert(got.end(), buf, buf + r);
        }
        return got;
    }

    // A client the program closed fails here instead of ending the test by SIGPIPE.
    bool Send(const Bytes& b) { return send(client.fd, b.data(), b.size(), MSG_NOSIGNAL) == (ssize_t)b.size(); }

    void RunOnce(bool serverPresent);

    PluginChild plugin;
    SessionClient client;
};

// Quit with the session side announced (the executors have joined the audio service and the
// ringer, which wait for them) and without (they never joined, and must not leave).
TEST_F(PluginProcess, ServesTheRelayAndQuitsCleanlyOnSigterm)
{
    for (bool serverPresent : {true, false}) {
        SCOPED_TRACE(serverPresent ? "session side announced" : "no session side");
        RunOnce(serverPresent);
        if (HasFatalFailure()) return;
    }
}

void PluginProcess::RunOnce(bool serverPresent)
{
    Start();
    ASSERT_TRUE(Connect()) << plugin.Log();
    EXPECT_EQ(Receive(Control("hublioDllConnected").size()), Control("hublioDllConnected"));
    ASSERT_TRUE(Send(Control("TimerOnTimeout")));
    EXPECT_EQ(Receive(5), Bytes({0, 0, 0, 0, 3})) << "the ping is answered";
    if (serverPresent) {
        ASSERT_TRUE(Send(Control("hublioServerConnected")));
        EXPECT_EQ(Receive(Control("hublioDllConnected").size()), Control("hublioDllConnected"));
    }

    struct stat st;
    ASSERT_EQ(lstat(plugin.socketPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string listed = ReadTextFile(plugin.running + "/org.hublio.plugin");
    EXPECT_EQ(listed, std::to_string(plugin.pid) + "\n") << "the workspace lists the running plug-in";

    ASSERT_EQ(kill(plugin.pid, SIGTERM), 0);
    // The relay hears the goodbye, then the end of the connection.
    EXPECT_EQ(Receive(Control("hublioDllDisconnected").size()), Control("hublioDllDisconnected"));
    EXPECT_TRUE(Receive(1).empty());
    EXPECT_EQ(plugin.Wait(), 0);

    std::string out = plugin.Out();
    EXPECT_NE(out.find("socket:     " + plugin.socketPath), std::string::npos) << out;
    std::string err = plugin.Log();
    EXPECT_EQ(MissingInOrder(err, {"applicationWillFinishLaunching", "Launcher application is running org.hublio.launcher",
                                   "Distributed notification KillClientLauncher org.hublio.launcher",
                                   "didFinishLaunching", "applicationDidBecomeActive",
                                   "Application termination request by signal 15", "applicationShouldTerminate",
                                   "onResetNotify", "Client iOS shutdown done", "applicationWillTerminate",
                                   "Application ended with status 0"}),
              "")
        << "missing or out of order\n"
        << err;
    // What stays is the user's: the folders and the trace file, which holds the shutdown too.
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(plugin.documents)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"Downloads", "NotificationTones", "Ringtones", "trace.txt"}));
    EXPECT_NE(ReadTextFile(plugin.documents + "/trace.txt").find("applicationShouldTerminate"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(plugin.running + "/org.hublio.plugin")) << "no longer listed as running";
    close(client.fd);
    client.fd = -1;
}

// A Documents folder the program cannot use is named on standard error with what is wrong and
// what is expected, and the program ends at once with a failure; it never starts silent. chmod is
// advised only for a folder of the user's own that no one else relies on: a shared or system
// folder, or another user's, gets the advice to make a private folder of one's own.
TEST(PluginProgram, RefusesADocumentsFolderItCannotUse)
{
    constexpr char ownFolder[] = "a private folder of this user's own is expected (mkdir -m 700 <folder>, then "
                                 "--documents <folder>)";
    struct Case {
        const char* what;
        const char* folder;  // absolute, else below the test's folder
        size_t length;       // when not 0: the folder's name is padded to a path of this length
        const char* make;    // shell commands run with $D set to the folder
        const char* reason;  // in the line that names the folder
        bool chmodAdvised;
        bool rootWrites;     // root may write anywhere: no case for root
    } cases[] = {
        {"open to others, as after mkdir", "docs", 0, "mkdir -m 0755 \"$D\"", "is open to others (mode 0755)", true,
         false},
        {"a file", "docs", 0, "echo x > \"$D\"", "is no folder", false, false},
        {"a link to a private folder", "docs", 0, "mkdir -m 0700 \"$D.real\" && ln -s \"$D.real\" \"$D\"",
         "is a symbolic link", false, false},
        {"not writable", "docs", 0, "mkdir -m 0500 \"$D\"", "is not writable (mode 0500)", false, true},
        {"below a file", "docs.file/docs", 0, "echo x > \"${D%/docs}\"", "cannot be made (Not a directory)", false,
         false},
        {"shared through the sticky bit", "docs", 0, "mkdir -m 1777 \"$D\"", ownFolder, false, false},
        {"/tmp", "/tmp", 0, "true", ownFolder, false, false},
        {"/var/tmp", "/var/tmp", 0, "true", ownFolder, false, false},
        {"the root", "/", 0, "true", ownFolder, false, false},
        {"a socket path beyond a Unix socket's", "d", 97, "true",
         "is too long (97 characters): its socket", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootWrites && geteuid() == 0) continue;
        PluginChild plugin;
        std::string docs = c.folder[0] == '/' ? c.folder : plugin.dir + "/" + c.folder;
        if (c.length > docs.size()) docs += std::string(c.length - docs.size(), 'd');
        ASSERT_EQ(system(("D='" + docs + "'; " + c.make).c_str()), 0);
        ASSERT_TRUE(plugin.Start({{"HUBLIO_DOCUMENTS", docs}}));
        EXPECT_EQ(plugin.Wait(), 1);
        const std::string err = plugin.Log();
        const std::string named = "hublioPlugin: the Documents folder " + docs + " ";
        const size_t at = err.find(named);
        ASSERT_NE(at, std::string::npos) << err;
        const std::string line = err.substr(at, err.find('\n', at) - at);
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_EQ(line.find("chmod 700 " + docs + ")") != std::string::npos, c.chmodAdvised) << line;
        EXPECT_EQ(err.find("applicationWillFinishLaunching"), std::string::npos) << "nothing started";
        EXPECT_TRUE(std::filesystem::is_empty(plugin.running)) << "not listed as running";
    }
}

// The longest Documents path whose socket path a Unix socket still holds serves.
TEST(PluginProgram, ServesOnADocumentsPathAtTheSocketLimit)
{
    PluginChild plugin;
    std::string docs = plugin.dir + "/d";
    docs += std::string(96 - docs.size(), 'd');
    plugin.socketPath = docs + "/citrix";
    ASSERT_TRUE(plugin.Start({{"HUBLIO_DOCUMENTS", docs}}));
    ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    ASSERT_EQ(kill(plugin.pid, SIGTERM), 0);
    EXPECT_EQ(plugin.Wait(), 0);
}

// A second program on the Documents folder of one that serves refuses to start, and leaves the
// first one's socket and its entry among the running applications alone.
TEST(PluginProgram, ASecondProgramOnTheSameFolderRefusesToStart)
{
    PluginChild first;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(first.WaitForSocket()) << first.Log();
    PluginChild second;
    ASSERT_TRUE(second.Start({{"HUBLIO_DOCUMENTS", first.documents}, {"HUBLIO_RUNNING_APPS", first.running}}));
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.Log().find("hublioPlugin: another hublioPlugin serves the Documents folder " + first.documents),
              std::string::npos)
        << second.Log();
    struct stat st;
    EXPECT_EQ(lstat(first.socketPath.c_str(), &st), 0);
    EXPECT_EQ(ReadTextFile(first.running + "/org.hublio.plugin"), std::to_string(first.pid) + "\n");
    ASSERT_EQ(kill(first.pid, SIGTERM), 0);
    EXPECT_EQ(first.Wait(), 0);
    // Once the first is gone the folder is free again.
    PluginChild third;
    third.socketPath = first.socketPath;
    ASSERT_TRUE(third.Start({{"HUBLIO_DOCUMENTS", first.documents}}));
    EXPECT_TRUE(third.WaitForSocket()) << third.Log();
    ASSERT_EQ(kill(third.pid, SIGTERM), 0);
    EXPECT_EQ(third.Wait(), 0);
}

// Programs on Documents folders of their own are listed in the one entry of the running
// applications while each runs: whichever ends first takes only its own line away.
TEST(PluginProgram, ProgramsOnTheirOwnFoldersKeepEachOthersRunningEntry)
{
    for (int firstToEnd : {1, 0}) {
        SCOPED_TRACE(firstToEnd == 1 ? "the later one ends first" : "the earlier one ends first");
        PluginChild plugins[2];
        const std::string entry = plugins[0].running + "/org.hublio.plugin";
        for (PluginChild& p : plugins) {
            ASSERT_TRUE(p.Start({{"HUBLIO_RUNNING_APPS", plugins[0].running}}));
            ASSERT_TRUE(p.WaitForSocket()) << p.Log();
        }
        const std::string ids[2] = {std::to_string(plugins[0].pid) + "\n", std::to_string(plugins[1].pid) + "\n"};
        EXPECT_EQ(ReadTextFile(entry), ids[0] + ids[1]);
        PluginChild& ending = plugins[firstToEnd];
        ASSERT_EQ(kill(ending.pid, SIGTERM), 0);
        EXPECT_EQ(ending.Wait(), 0);
        EXPECT_EQ(ReadTextFile(entry), ids[1 - firstToEnd]) << "the other one is still listed";
        PluginChild& last = plugins[1 - firstToEnd];
        ASSERT_EQ(kill(last.pid, SIGTERM), 0);
        EXPECT_EQ(last.Wait(), 0);
        EXPECT_FALSE(std::filesystem::exists(entry)) << "no longer listed once both have ended";
    }
}

// Test controls that cannot be used are named with the setting and the reason at the start.
TEST(PluginProgram, NamesTheSettingsItCannotUseAtTheStart)
{
    PluginChild plugin;
    ASSERT_TRUE(plugin.Start({{"HUBLIO_LOCAL_ADDRESSES", "en0=127.0.0.4,en1=127.0.0.300"},
                              {"HUBLIO_AUDIO_SPEAKER", plugin.dir + "/missing/speaker.raw"},
                              {"HUBLIO_AUDIO_MICROPHONE", plugin.dir + "/none.raw"}}));
    ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    // Standard error reaches the file through the trace, which the quit flushes.
    ASSERT_EQ(kill(plugin.pid, SIGTERM), 0);
    EXPECT_EQ(plugin.Wait(), 0);
    const std::string err = plugin.Log();
    for (const std::string& said :
         {std::string("HUBLIO_LOCAL_ADDRESSES: entry \"en1=127.0.0.300\" left out"),
          "HUBLIO_AUDIO_SPEAKER: cannot write " + plugin.dir + "/missing/speaker.raw (No such file or directory)",
          "HUBLIO_AUDIO_MICROPHONE: no samples in " + plugin.dir + "/none.raw (No such file or directory)"}) {
        EXPECT_NE(err.find(said), std::string::npos) << said << "\n" << err;
    }
}

// Files from outside that cannot be read neither end the program nor hold its launch: it
// launches with the cause named, obeys SIGTERM and leaves no running entry. A folder named
// config.json and a microphone setting naming a folder once ended it by an exception (status
// 134, with the entry left behind); a FIFO, a link to /dev/zero and a 100 MB file as config.json
// held the main thread before "didFinishLaunching".
TEST(PluginProgram, LaunchesPastFilesItCannotRead)
{
    struct Case {
        const char* what;
        const char* make;  // shell commands run with $D set to the Documents folder
        bool microphoneIsFolder;
        const char* said;
    } cases[] = {
        {"config.json a folder", "mkdir \"$D/config.json\"", false, "config.json not read (a folder)"},
        {"config.json a FIFO", "mkfifo \"$D/config.json\"", false,
         "config.json not read (not a regular file: a FIFO, a device or a socket)"},
        {"config.json a link to /dev/zero", "ln -s /dev/zero \"$D/config.json\"", false,
         "config.json not read (not a regular file: a FIFO, a device or a socket)"},
        {"config.json of 100 MB", "truncate -s 100M \"$D/config.json\"", false,
         "config.json not read (larger than 1048576 bytes)"},
        {"microphone a folder", "", true, "HUBLIO_AUDIO_MICROPHONE: no samples in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PluginChild plugin;
        ASSERT_EQ(system(("mkdir -p -m 0700 \"" + plugin.documents + "\" && chmod 0700 \"" + plugin.documents +
                          "\" && D=\"" + plugin.documents + "\"; " + c.make)
                             .c_str()),
                  0);
        std::string said = c.said;
        PluginChild::Environment env;
        if (c.microphoneIsFolder) {
            env.push_back({"HUBLIO_AUDIO_MICROPHONE", plugin.dir});
            said += plugin.dir + " (a folder)";
        }
        ASSERT_TRUE(plugin.Start(env));
        ASSERT_TRUE(plugin.WaitForSocket()) << "ended or held\n" << plugin.Log();
        ASSERT_EQ(kill(plugin.pid, SIGTERM), 0);
        EXPECT_EQ(plugin.Wait(), 0) << "SIGTERM not obeyed, or no clean end";
        const std::string err = plugin.Log();
        EXPECT_EQ(MissingInOrder(err, {"applicationWillFinishLaunching", "didFinishLaunching",
                                       "applicationWillTerminate", "Application ended with status 0"}),
                  "")
            << err;
        EXPECT_NE(err.find(said), std::string::npos) << said << "\n" << err;
        EXPECT_TRUE(std::filesystem::is_empty(plugin.running)) << "no running entry left";
    }
}

TEST(PluginProgram, HelpPrintsTheUsage)
{
    PluginChild plugin;
    ASSERT_TRUE(plugin.Start({}, {"--help"}));
    EXPECT_EQ(plugin.Wait(), 0);
    EXPECT_EQ(plugin.Out().rfind("usage: ", 0), 0u) << plugin.Out();
    EXPECT_NE(plugin.Out().find("--documents"), std::string::npos);
    PluginChild wrong;
    ASSERT_TRUE(wrong.Start({}, {"--no-such-option"}));
    EXPECT_EQ(wrong.Wait(), 2);
    EXPECT_EQ(wrong.Log().rfind("usage: ", 0), 0u) << wrong.Log();
}

// The speaker's sound is appended to the file the setting names: what it held stays.
TEST(PluginProgram, KeepsWhatTheSpeakerFileHeld)
{
    PluginChild plugin;
    const std::string speaker = plugin.dir + "/speaker.raw";
    const std::string held("\x01\x02\x03\x04" "earlier call", 16);
    std::ofstream(speaker, std::ios::binary) << held;
    ASSERT_TRUE(plugin.Start({{"HUBLIO_AUDIO_SPEAKER", speaker}}));
    ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    ASSERT_EQ(kill(plugin.pid, SIGTERM), 0);
    EXPECT_EQ(plugin.Wait(), 0);
    EXPECT_EQ(ReadTextFile(speaker).substr(0, held.size()), held) << plugin.Log();
}

// The lowest descriptor number the process has free.
int LowestFreeDescriptor(pid_t pid)
{
    std::set<int> open;
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        open.insert(std::stoi(e.path().filename().string()));
    int lowest = 0;
    while (open.count(lowest)) lowest++;
    return lowest;
}

// At its descriptor limit the program closes a second client at once with a log line, instead
// of leaving it waiting, and goes on serving the first. The limit holds only while the second
// client connects: the sanitizers check an object of a type they have not met yet through a
// pipe of their own, and without a descriptor report a fault that is not there (the first ping
// lets them meet the types of serving the client before).
TEST_F(PluginProcess, ClosesAClientItHasNoDescriptorForAndServesTheFirst)
{
    Start();
    ASSERT_TRUE(Connect()) << plugin.Log();
    EXPECT_EQ(Receive(Control("hublioDllConnected").size()), Control("hublioDllConnected"));
    ASSERT_TRUE(Send(Control("TimerOnTimeout")));
    ASSERT_EQ(Receive(5), Bytes({0, 0, 0, 0, 3})) << "the first client is served";
    rlimit saved;
    ASSERT_EQ(prlimit(plugin.pid, RLIMIT_NOFILE, nullptr, &saved), 0);
    rlimit full = saved;
    full.rlim_cur = (rlim_t)LowestFreeDescriptor(plugin.pid);
    ASSERT_EQ(prlimit(plugin.pid, RLIMIT_NOFILE, &full, nullptr), 0);

    SessionClient second;
    ASSERT_TRUE(second.Connect(plugin.socketPath, 30000));
    bool ended = false;
    for (auto end = Clock::now() + patience; !ended && Clock::now() < end;) {
        pollfd p = {second.fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        byte buf[256];
        ended = read(second.fd, buf, sizeof(buf)) <= 0;
    }
    ASSERT_EQ(prlimit(plugin.pid, RLIMIT_NOFILE, &saved, nullptr), 0);
    EXPECT_TRUE(ended) << "the second client was neither served nor closed";
    ASSERT_TRUE(Send(Control("TimerOnTimeout")));
    EXPECT_EQ(Receive(5), Bytes({0, 0, 0, 0, 3})) << "the first client is still served";

    ASSERT_EQ(kill(plugin.pid, SIGTERM), 0);
    EXPECT_EQ(plugin.Wait(), 0) << plugin.Log();
    EXPECT_NE(plugin.Log().find("accept() failed (24 : Too many open files), connection closed"), std::string::npos)
        << plugin.Log();
}

}  // namespace
