#pragma once
// The aiortc peer script (aiortc_peer.py beside this file) driven over JSON lines: requests out,
// events in, each event flattened to names joined by '.' ("inbound-rtp.packetsReceived").
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sdk/common/json/json.h"
#include "test/interop/media/ice/peer_process.h"
#include "test/test_paths.h"

using AiortcEvent = std::map<std::string, std::string>;

class AiortcPeer {
public:
    // Host candidates on addr only; echo: every data channel message is sent back.
    explicit AiortcPeer(const std::string& addr, bool echo = false)
        : process(Command(addr, echo))
    {
    }
    // Another peer program speaking the same lines.
    explicit AiortcPeer(const std::vector<std::string>& argv)
        : process(argv)
    {
    }

    static std::vector<std::string> Command(const std::string& addr, bool echo)
    {
        std::vector<std::string> argv = {"/usr/bin/python3", std::string(HublioSourceDir()) + "/test/interop/media/session/aiortc_peer.py",
                                         "--addr", addr};
        if (echo) argv.push_back("--echo");
        return argv;
    }

    // A JSON string literal of text.
    static std::string Quote(const std::string& text)
    {
        std::vector<char> out(text.size() * 6 + 3);
        out[0] = '"';
        int n = json_io::escape(text.c_str(), (int)text.size(), out.data() + 1);
        return std::string(out.data(), (size_t)n + 1) + "\"";
    }

    void Request(const std::string& json) { process.WriteLine(json); }
    // The script's process (a benchmark reads its CPU time).
    pid_t Pid() const { return process.Pid(); }

    // The next event that has ev (any event for ""), within ms; events passed over stay in seen.
    // A minute by default: the first answer waits for Python to import aiortc, slow on a loaded machine.
    bool Wait(const std::string& ev, AiortcEvent* e, int ms = 60000)
    {
        std::string line;
        while (process.ReadLine(&line, ms)) {
            AiortcEvent got = Flatten(line);
            seen.push_back(got);
            if (ev.empty() || got["ev"] == ev) {
                *e = got;
                return true;
            }
        }
        return false;
    }

    // The events read so far without blocking (a loop's idle step), appended to seen.
    void Poll()
    {
        std::string line;
        while (process.ReadLine(&line, 0)) seen.push_back(Flatten(line));
    }

    std::vector<AiortcEvent> seen;

    static AiortcEvent Flatten(std::string line)
    {
        AiortcEvent e;
        std::unique_ptr<json_io> json(new json_io(&line[0]));
        if (!json->decode()) {
            e["ev"] = "unreadable";
            return e;
        }
        for (u16 i = 0; i < json->count; i++) {
            const json_content& item = json->items[i];
            if (item.type != json_io::VALUE || !item.name) continue;
            std::string name = item.name;
            for (u16 b = item.base; b != json_io::NONE && json->items[b].name; b = json->items[b].base)
                name = std::string(json->items[b].name) + "." + name;
            e[name] = item.info ? item.info : "";
        }
        return e;
    }

private:
    PeerProcess process;
};
