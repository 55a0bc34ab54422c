#pragma once
// Test helper: usrsctp as the far end of an association, over AF_CONN. Its packets and
// messages come from its own threads (holding its own locks) or from inside our calls; they are
// queued under a leaf mutex and handed to the loop by a timer of the loop, so that the
// association under test sees them on the loop thread only and no thread ever waits for the
// loop's lock while usrsctp holds one of its own.
#include <arpa/inet.h>
#include <usrsctp.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <map>
#include <thread>
#include <vector>

#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/timer.h"

class UsrsctpPeer final : public UTimer {
public:
    struct Item {
        bool packet;  // else a message
        std::vector<byte> bytes;
        u32 ppid = 0;
        u16 stream = 0;
        bool unordered = false;
        bool commUp = false;  // the association is up (no bytes)
        sctp_assoc_t assoc = 0;
    };

    // oneToMany: a listening one-to-many socket that answers INITs; otherwise a one-to-one
    // socket for Connect.
    UsrsctpPeer(IoMux* loop, bool oneToMany) : drain(loop, this)
    {
        static std::once_flag once;
        std::call_once(once, [] {
            usrsctp_init(0, &UsrsctpPeer::ConnOutput, nullptr);
            usrsctp_sysctl_set_sctp_ecn_enable(0);
            usrsctp_sysctl_set_sctp_asconf_enable(0);
            usrsctp_sysctl_set_sctp_pr_enable(1);
        });
        // A token of its own, never reused: associations of an earlier peer that usrsctp is still
        // closing must not reach a later one that happens to live at the same address.
        static uintptr_t tokens = 0;
        token = (void*)++tokens;
        Live()[token] = this;
        usrsctp_register_address(token);
        sock = usrsctp_socket(AF_CONN, oneToMany ? SOCK_SEQPACKET : SOCK_STREAM, IPPROTO_SCTP, &UsrsctpPeer::Receive,
                              nullptr, 0, token);
        usrsctp_set_non_blocking(sock, 1);
        const int on = 1;
        usrsctp_setsockopt(sock, IPPROTO_SCTP, SCTP_RECVRCVINFO, &on, sizeof(on));
        usrsctp_setsockopt(sock, IPPROTO_SCTP, SCTP_NODELAY, &on, sizeof(on));
        sctp_event ev = {};
        ev.se_assoc_id = SCTP_ALL_ASSOC;
        ev.se_on = 1;
        ev.se_type = SCTP_ASSOC_CHANGE;
        usrsctp_setsockopt(sock, IPPROTO_SCTP, SCTP_EVENT, &ev, sizeof(ev));
        sockaddr_conn a = Address();
        usrsctp_bind(sock, (sockaddr*)&a, sizeof(a));
        if (oneToMany) usrsctp_listen(sock, 1);
        drain.Start(1);
    }

    ~UsrsctpPeer()
    {
        Live().erase(token);
        usrsctp_close(sock);
        usrsctp_deregister_address(token);
        // What the close itself sent (an ABORT) goes nowhere.
        std::lock_guard<std::mutex> g(QueueLock());
        std::vector<std::pair<void*, Item*>>& q = Queue();
        for (auto it = q.begin(); it != q.end();) {
            if (it->first != token) {
                ++it;
                continue;
            }
            delete it->second;
            it = q.erase(it);
        }
    }

    void Connect()
    {
        sockaddr_conn a = Address();
        usrsctp_connect(sock, (sockaddr*)&a, sizeof(a));
    }

    // A packet of the association under test.
    void Input(const byte* p, size_t n) { usrsctp_conninput(token, p, n, 0); }

    // unordered with rtx 0: partially reliable, never retransmitted.
    bool Send(const std::vector<byte>& m, u32 ppid, u16 stream, bool unordered = false)
    {
        sctp_sendv_spa spa = {};
        spa.sendv_flags = SCTP_SEND_SNDINFO_VALID;
        spa.sendv_sndinfo.snd_sid = stream;
        spa.sendv_sndinfo.snd_ppid = htonl(ppid);
        spa.sendv_sndinfo.snd_assoc_id = assoc;
        if (unordered) {
            spa.sendv_sndinfo.snd_flags = SCTP_UNORDERED;
            spa.sendv_flags |= SCTP_SEND_PRINFO_VALID;
            spa.sendv_prinfo.pr_policy = SCTP_PR_SCTP_RTX;
            spa.sendv_prinfo.pr_value = 0;
        }
        return usrsctp_sendv(sock, m.data(), m.size(), nullptr, 0, &spa, sizeof(spa), SCTP_SENDV_SPA, 0) ==
               (ssize_t)m.size();
    }

    void HeartbeatEvery(unsigned ms)
    {
        sctp_paddrparams pp = {};
        pp.spp_assoc_id = assoc;
        pp.spp_flags = SPP_HB_ENABLE;
        pp.spp_hbinterval = ms;
        usrsctp_setsockopt(sock, IPPROTO_SCTP, SCTP_PEER_ADDR_PARAMS, &pp, sizeof(pp));
    }

    std::function<void(const Item&)> onItem;
    sctp_assoc_t assoc = 0;

private:
    // Hands what usrsctp queued to the peers it belongs to, on the loop thread.
    void TimerOnTimeout(ITimer*) override
    {
        std::vector<std::pair<void*, Item*>> items;
        {
            std::lock_guard<std::mutex> g(QueueLock());
            items.swap(Queue());
        }
        for (auto& [t, item] : items) {
            auto live = Live().find(t);
            if (live == Live().end()) {
                delete item;
                continue;
            }
            if (item->commUp) live->second->assoc = item->assoc;
            if (live->second->onItem) live->second->onItem(*item);
            delete item;
        }
        drain.Start(1);
    }

    sockaddr_conn Address()
    {
        sockaddr_conn a = {};
        a.sconn_family = AF_CONN;
        a.sconn_port = htons(5000);
        a.sconn_addr = token;
        return a;
    }

    static void Push(void* peer, Item* item)
    {
        std::lock_guard<std::mutex> g(QueueLock());
        Queue().emplace_back(peer, item);
    }
    // Never destroyed: usrsctp's timer thread may still send (for associations it is closing)
    // while the process runs its exit handlers.
    static std::mutex& QueueLock()
    {
        static std::mutex* m = new std::mutex;
        return *m;
    }
    static std::vector<std::pair<void*, Item*>>& Queue()
    {
        static auto* q = new std::vector<std::pair<void*, Item*>>;
        return *q;
    }
    // Touched on the loop thread only.
    static std::map<void*, UsrsctpPeer*>& Live()
    {
        static std::map<void*, UsrsctpPeer*> live;
        return live;
    }

    static int ConnOutput(void* addr, void* buffer, size_t length, uint8_t, uint8_t)
    {
        Push(addr, new Item{true, std::vector<byte>((byte*)buffer, (byte*)buffer + length)});
        return 0;
    }

    static int Receive(struct socket*, union sctp_sockstore, void* data, size_t length, struct sctp_rcvinfo info,
                       int flags, void* ulp)
    {
        void* self = ulp;  // the token; the peer itself may be gone
        if (!data) return 1;
        if (flags & MSG_NOTIFICATION) {
            const sctp_notification* n = (const sctp_notification*)data;
            if (n->sn_header.sn_type == SCTP_ASSOC_CHANGE && n->sn_assoc_change.sac_state == SCTP_COMM_UP) {
                Item* up = new Item{false, {}, 0, 0, false, true};
                up->assoc = n->sn_assoc_change.sac_assoc_id;
                Push(self, up);
            }
            free(data);
            return 1;
        }
        Item* item = new Item{false, std::vector<byte>((byte*)data, (byte*)data + length), ntohl(info.rcv_ppid),
                              info.rcv_sid, (info.rcv_flags & SCTP_UNORDERED) != 0};
        free(data);
        Push(self, item);
        return 1;
    }

    ITimer drain;
    void* token = nullptr;
    struct socket* sock = nullptr;
};
