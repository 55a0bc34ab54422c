// hublio_call, the README's call by hand, as a process against the built hublioPlugin: a whole
// call ends with status 0; a call that cannot work (wrong arguments, no hublioPlugin, a socket of
// another user or held by another client, a hublioPlugin without the settings the call needs)
// is refused at once with its cause on standard error and the status the README states; and a
// hublioPlugin that quits mid-call ends the call at once, aiortc closed cleanly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test/client/ios/plugin/plugin_call_setup.h"
#include "test/remote_services/call/session_client.h"

namespace {

using Clock = std::chrono::steady_clock;

// hublio_call as a child process with the plug-in's folders in its environment, its standard
// output and error in files of the plug-in's temporary folder.
class HandCall {
public:
    explicit HandCall(const PluginChild& plugin) : dir(plugin.dir) {}
    ~HandCall()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    bool Start(const PluginChild& plugin, const std::vector<std::string>& args)
    {
        pid = fork();
        if (pid != 0) return pid > 0;
        int out = open((dir + "/call.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open((dir + "/call.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        setenv("HOME", plugin.home.c_str(), 1);
        setenv("HUBLIO_DOCUMENTS", plugin.documents.c_str(), 1);
        setenv("HUBLIO_RUNNING_APPS", plugin.running.c_str(), 1);
        std::vector<char*> argv = {const_cast<char*>(HUBLIO_CALL)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(HUBLIO_CALL, argv.data());
        _exit(127);
    }

    // The exit status, 128 + the signal that ended it, -1 when it did not end within ms.
    int Wait(int ms)
    {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        int status = 0;
        while (Clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    // True once standard output holds text; false when the program ended or ms ran out.
    bool WaitForOutput(const std::string& text, int ms)
    {
        for (auto end = Clock::now() + std::chrono::milliseconds(ms); Clock::now() < end;) {
            if (Out().find(text) != std::string::npos) return true;
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string Out() const { return ReadTextFile(dir + "/call.out"); }
    std::string Err() const { return ReadTextFile(dir + "/call.err"); }

private:
    std::string dir;
    pid_t pid = -1;
};

// A listening socket at path that belongs to another user.
int ForeignSocket(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
    if (bind(fd, (sockaddr*)&a, sizeof a) != 0 || listen(fd, 1) != 0 || chown(path.c_str(), 65534, 65534) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A whole call takes aiortc's start and a few seconds of audio; a refused one ends at once, which
// the bound leaves room for on a loaded machine.
constexpr int callMs = 120000;
constexpr int refusedMs = 30000;

enum class Plugin { None, Bare, ForCall, HeldByAnother };

// hublio_call has the call leave 127.0.0.1 and aiortc's address alone, entries that exclude every
// address they begin (127.0.0.1 excludes 127.0.0.12): hublioPlugin's address begins with neither.
constexpr char pluginAddress[] = "127.0.0.22", peerAddress[] = "127.0.0.23";

TEST(HandCall, RefusesACallThatCannotWorkAtOnceWithItsCause)
{
    struct Case {
        const char* what;
        Plugin plugin;
        std::vector<std::string> args;  // "$D" stands for the plug-in's temporary folder
        int status;
        const char* said;  // on standard error (standard output for status 0)
        bool rootOnly = false;
    };
    const Case cases[] = {
        {"an unknown argument", Plugin::None, {"--nope"}, 2, "unknown argument \"--nope\""},
        {"a negative stay", Plugin::None, {"--seconds", "-3"}, 2, "--seconds takes a number of seconds above 0"},
        {"a stay that is no number", Plugin::None, {"--seconds", "2x"}, 2, "not \"2x\""},
        {"an option without its value", Plugin::None, {"--seconds"}, 2, "--seconds needs a value"},
        {"a tone file that cannot be written", Plugin::None, {"--write-tone", "$D/missing/tone.raw"}, 1,
         "cannot write the tone to $D/missing/tone.raw: No such file or directory"},
        {"no hublioPlugin", Plugin::None, {}, 1, "cannot connect to "},
        {"no hublioPlugin for the driver", Plugin::None, {"--driver"}, 1,
         "no hublioPlugin among the running applications"},
        {"a socket of another user", Plugin::None, {"--socket", "$D/foreign"}, 1,
         "the socket $D/foreign belongs to the user", true},
        {"no microphone setting", Plugin::Bare, {}, 1, "runs without HUBLIO_AUDIO_MICROPHONE"},
        {"a speaker file hublioPlugin does not record into", Plugin::ForCall, {"--speaker", "$D/other.raw"}, 1,
         "--speaker $D/other.raw is not where hublioPlugin"},
        {"another client holds the socket", Plugin::HeldByAnother, {"--peer", peerAddress}, 1,
         "another client (a relay driver or another hublio_call) holds its socket"},
        {"a whole call", Plugin::ForCall, {"--peer", peerAddress, "--speaker", "$D/speaker.raw", "--seconds", "1"}, 0,
         "call done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootOnly && geteuid() != 0) continue;
        PluginChild plugin;
        auto expand = [&plugin](std::string text) {
            for (size_t at; (at = text.find("$D")) != std::string::npos;) text.replace(at, 2, plugin.dir);
            return text;
        };
        int foreign = -1;
        SessionClient other;
        if (std::string(c.what) == "a socket of another user") {
            foreign = ForeignSocket(plugin.dir + "/foreign");
            ASSERT_GE(foreign, 0) << strerror(errno);
        }
        if (c.plugin != Plugin::None) {
            ASSERT_TRUE(plugin.Start(c.plugin == Plugin::Bare ? PluginChild::Environment{}
                                                              : CallEnvironment(plugin, pluginAddress, false)));
            ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
        }
        if (c.plugin == Plugin::HeldByAnother) {
            ASSERT_TRUE(other.Connect(plugin.socketPath, 30000));
            std::string greeting;
            for (auto end = Clock::now() + PluginChild::patience;
                 greeting.find("hublioDllConnected") == std::string::npos && Clock::now() < end;) {
                other.Receive(&greeting);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ASSERT_NE(greeting.find("hublioDllConnected"), std::string::npos) << "the first client is served";
        }
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(expand(a));
        HandCall call(plugin);
        ASSERT_TRUE(call.Start(plugin, args));
        EXPECT_EQ(call.Wait(c.status == 0 ? callMs : refusedMs), c.status) << call.Out() << call.Err() << plugin.Log();
        const std::string said = c.status == 0 ? call.Out() : call.Err();
        EXPECT_NE(said.find(expand(c.said)), std::string::npos) << said;
        EXPECT_EQ(call.Err().find("Traceback"), std::string::npos) << call.Err();
        if (foreign >= 0) close(foreign);
    }
}

// hublioPlugin quits while the call stays up: the call ends at once with the cause, aiortc closed
// without a trace of its own, long before the stay is over.
TEST(HandCall, EndsTheCallAtOnceWhenHublioPluginQuits)
{
    PluginChild plugin;
    ASSERT_TRUE(plugin.Start(CallEnvironment(plugin, "127.0.0.24", false)));
    ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    HandCall call(plugin);
    ASSERT_TRUE(call.Start(plugin, {"--peer", "127.0.0.25", "--seconds", "3600"}));
    ASSERT_TRUE(call.WaitForOutput("in the call; staying", callMs)) << call.Out() << call.Err() << plugin.Log();
    ASSERT_EQ(kill(plugin.pid, SIGTERM), 0);
    EXPECT_EQ(plugin.Wait(), 0);
    EXPECT_EQ(call.Wait(refusedMs), 1) << call.Out() << call.Err();
    const std::string err = call.Err();
    EXPECT_NE(err.find("call failed: hublioPlugin said goodbye (hublioDllDisconnected)"), std::string::npos) << err;
    EXPECT_EQ(err.find("Traceback"), std::string::npos) << err;
}

}  // namespace
