#pragma once
// The built hublioPlugin as a child process of the test, as a user starts it: with a HOME of its
// own in a temporary folder (its Documents folder, socket and trace file below it), a list of
// running applications of its own, its standard output and error in files there. The folder and
// a program still running are gone with the object.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test/client/ios/plugin/log_order.h"
#include "test/data_files.h"

class PluginChild {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;
    // Generous: the program runs under the sanitizers and CI shares its cores.
    static constexpr auto patience = std::chrono::seconds(30);

    PluginChild()
    {
        char dirTemplate[] = "/tmp/hublio-plugin-XXXXXX";
        if (!mkdtemp(dirTemplate)) return;
        dir = dirTemplate;
        home = dir + "/home";
        running = dir + "/running";
        std::filesystem::create_directory(home);
        std::filesystem::create_directory(running);
        documents = home + "/Library/Containers/org.hublio.plugin/Data/Documents";
        socketPath = documents + "/citrix";
    }
    ~PluginChild()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // Starts the program with env added to its environment and these arguments.
    bool Start(const Environment& env = {}, const std::vector<std::string>& args = {})
    {
        pid = fork();
        if (pid != 0) return pid > 0;
        int out = open((dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open((dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        setenv("HOME", home.c_str(), 1);
        setenv("HUBLIO_RUNNING_APPS", running.c_str(), 1);
        unsetenv("HUBLIO_DOCUMENTS");
        unsetenv("HUBLIO_BUNDLE_ID");
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv = {const_cast<char*>(HUBLIO_PLUGIN)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(HUBLIO_PLUGIN, argv.data());
        _exit(127);
    }

    // True once the socket file is there; false when the program ended or the wait ran out.
    bool WaitForSocket()
    {
        auto end = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < end) {
            struct stat st;
            if (lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The exit status, 128 + the signal when a signal ended it, -1 when it did not end in time.
    int Wait()
    {
        auto end = std::chrono::steady_clock::now() + patience;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    std::string Out() const { return ReadTextFile(dir + "/stdout"); }
    std::string Log() const { return ReadTextFile(dir + "/stderr"); }

    std::string dir, home, documents, socketPath, running;
    pid_t pid = -1;
};

