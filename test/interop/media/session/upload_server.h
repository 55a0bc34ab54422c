#pragma once
// Test helper: scripts/http_peer.py as the server a call recording uploads to, keeping the
// bodies it receives in its folder (over TLS when given a certificate; see process_trust.h), and
// a listening socket that never answers a handshake.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sdk/common/base/types.h"
#include "test/interop/free_port.h"
#include "test/interop/media/ice/peer_process.h"
#include "test/interop/peer_folder.h"
#include "test/interop/process_trust.h"
#include "test/test_paths.h"

class UploadServer {
public:
    explicit UploadServer(const std::vector<std::string>& options = {})
    {
        port = FreePort(SOCK_STREAM);
        std::vector<std::string> argv = {"/usr/bin/python3", std::string(HublioSourceDir()) + "/scripts/http_peer.py",
                                         "--port", std::to_string(port), "--record", folder.Path("records"),
                                         "--save", folder.dir};
        argv.insert(argv.end(), options.begin(), options.end());
        process.reset(new PeerProcess(argv));
        std::string line;
        up = process->ReadLine(&line, 20000) && line.find("listening") != std::string::npos;
    }
    std::string Records() const
    {
        std::ifstream f(folder.Path("records"));
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // The path of the first saved body, or empty.
    std::string Saved() const
    {
        std::string records = Records();
        size_t at = records.find("saved=");
        if (at == std::string::npos) return "";
        size_t end = records.find_first_of("\t\n", at);
        return folder.Path(records.substr(at + 6, end - at - 6));
    }

    PeerFolder folder;
    u16 port = 0;
    bool up = false;
    std::unique_ptr<PeerProcess> process;
};

// Takes connections into its backlog and never answers: a server too slow to upload to.
class SilentListener {
public:
    SilentListener()
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        up = bind(fd, (sockaddr*)&a, sizeof a) == 0 && listen(fd, 4) == 0;
        socklen_t len = sizeof a;
        getsockname(fd, (sockaddr*)&a, &len);
        port = ntohs(a.sin_port);
    }
    ~SilentListener() { close(fd); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int fd = -1;
    u16 port = 0;
    bool up = false;
};

// The standard output of a shell command (tshark's warnings on standard error stay out).
inline std::string ShellOutput(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}
