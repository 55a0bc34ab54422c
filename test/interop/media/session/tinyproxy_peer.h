#pragma once
// tinyproxy through scripts/tinyproxy on 127.0.0.1, demanding Basic credentials and allowing
// CONNECT only to one port, set as the system's HTTP proxy while the object lives. Its log is
// kept in its work folder. It listens on the last port of the turnserver's locked block (above
// the relay ports): a port that was merely free when picked was, by the time a slow tinyproxy
// bound it, sometimes taken by another test's peer, which then answered in its place.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/proxy/proxy_settings_testing.h"
#include "test/interop/media/turn/coturn_server.h"
#include "test/test_paths.h"

namespace coturn_test {

class TinyProxy {
public:
    TinyProxy(uint16_t connectPort, const std::string& user, const std::string& password)
    {
        port = (uint16_t)(connectPort + 255);
        char dir[] = "/tmp/hublio_proxy_XXXXXX";
        work = mkdtemp(dir) ? dir : "";
        std::string script = std::string(HublioSourceDir()) + "/scripts/tinyproxy";
        process.reset(new Process({"/bin/sh", "-c", "exec \"$0\" \"$@\" >\"$2/log\" 2>&1", script, std::to_string(port),
                                   work, user + ":" + password, std::to_string(connectPort)}));
        // Generous: tinyproxy took seconds to start on a loaded machine.
        for (int i = 0; i < 500 && !up && process->Running(); i++) {
            int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to = Address(kServerIp, port);
            up = connect(s, (sockaddr*)&to, sizeof to) == 0;
            close(s);
            if (!up) usleep(20000);
        }
        PlatformProxy p;
        p.type = PlatformProxyType::http;
        p.host = "127.0.0.1";
        p.port = port;
        p.user = user;
        p.password = password;
        PlatformSetProxies({p});
    }
    ~TinyProxy()
    {
        PlatformUseEnvironmentProxies();
        process.reset();
        if (!::testing::Test::HasFailure()) system(("rm -rf " + work).c_str());
    }
    // The CONNECT requests the proxy received.
    int Connects() const
    {
        std::ifstream in(work + "/log");
        std::string line;
        int n = 0;
        while (std::getline(in, line)) n += line.find("): CONNECT ") != std::string::npos;
        return n;
    }

    uint16_t port = 0;
    std::string work;
    bool up = false;
    std::unique_ptr<Process> process;
};

} // namespace coturn_test
