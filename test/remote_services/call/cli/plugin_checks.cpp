#include "test/remote_services/call/cli/plugin_checks.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

std::string UserName(uid_t uid)
{
    const passwd* p = getpwuid(uid);
    return (p ? std::string(p->pw_name) + " " : std::string()) + "(uid " + std::to_string(uid) + ")";
}

// The environment the process started with; false when it cannot be read.
bool Environment(pid_t pid, std::map<std::string, std::string>* env)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!in) return false;
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (all.empty()) return false;
    std::istringstream entries(all);
    for (std::string entry; std::getline(entries, entry, '\0');) {
        size_t eq = entry.find('=');
        if (eq != std::string::npos) (*env)[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return true;
}

// A path as the process reads it: a relative one from its working folder.
std::filesystem::path AsSeenBy(pid_t pid, const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec) / p;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(p, ec);
    return ec ? p : canonical;
}

}  // namespace

std::string SocketOwnerProblem(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || st.st_uid == geteuid()) return "";
    return "the socket " + path + " belongs to the user " + UserName(st.st_uid) +
           ", and hublioPlugin serves only its own user: run hublio_call as that user, or start a hublioPlugin of "
           "yours (scripts/run) and give hublio_call its Documents folder";
}

pid_t SocketPeerProcess(int fd)
{
    ucred peer = {};
    socklen_t len = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.pid <= 0) return -1;
    return peer.pid;
}

std::string PluginSettingsProblem(pid_t pid, bool audio, const std::string& speakerFile)
{
    std::map<std::string, std::string> env;
    if (pid <= 0 || !Environment(pid, &env)) return "";
    const std::string who = "hublioPlugin (process " + std::to_string(pid) + ")";
    if (audio) {
        auto microphone = env.find("HUBLIO_AUDIO_MICROPHONE");
        if (microphone == env.end() || microphone->second.empty())
            return who + " runs without HUBLIO_AUDIO_MICROPHONE: its microphone plays nothing and aiortc would "
                         "hear no tone; start it with HUBLIO_AUDIO_MICROPHONE=<file> (hublio_call --write-tone "
                         "<file> writes one)";
        const std::filesystem::path file = AsSeenBy(pid, microphone->second);
        struct stat st;
        if (stat(file.c_str(), &st) != 0)
            return who + "'s HUBLIO_AUDIO_MICROPHONE names " + file.string() + ": " + strerror(errno) +
                   " (hublio_call --write-tone <file> writes one)";
        if (!S_ISREG(st.st_mode) || st.st_size < 2)
            return who + "'s HUBLIO_AUDIO_MICROPHONE names " + file.string() +
                   ", which holds no samples (hublio_call --write-tone <file> writes one)";
    }
    if (!speakerFile.empty()) {
        auto speaker = env.find("HUBLIO_AUDIO_SPEAKER");
        if (speaker == env.end() || speaker->second.empty())
            return who + " runs without HUBLIO_AUDIO_SPEAKER: its speaker records nowhere, so aiortc's tone cannot "
                         "be found in " + speakerFile + "; start it with HUBLIO_AUDIO_SPEAKER=" + speakerFile +
                   ", or leave --speaker out";
        const std::filesystem::path theirs = AsSeenBy(pid, speaker->second);
        const std::filesystem::path ours = AsSeenBy(getpid(), speakerFile);
        if (theirs != ours)
            return "--speaker " + speakerFile + " is not where " + who + "'s speaker records: its " +
                   "HUBLIO_AUDIO_SPEAKER is " + theirs.string();
    }
    return "";
}
