// A channel's lookups and pipe lists, with the driver's parts linked in.
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#include "citrix_driver/citrix_virtual_channel.h"
#include "citrix_driver/driver_state.h"
#include "sdk/common/json/json.h"
#include "test/citrix_driver/channel_fixture.h"

namespace {

// A socket that records what is asked of it; none of the driver's channels has it.
class RecordingSocket : public ISocket {
public:
    explicit RecordingSocket(bool* deleted = nullptr) : deleted(deleted) {}
    ~RecordingSocket() override
    {
        if (deleted) *deleted = true;
    }
    void Connect(const char*, const char*) override { calls++; }
    void Bind(const char*, u16) override { calls++; }
    void Listen() override { calls++; }
    void Accept(USocket*) override { calls++; }
    void Shutdown() override { calls++; }
    void Send(const void*, size_t) override { calls++; }
    void Recv(void*, size_t, bool) override { calls++; }
    void SetUser(USocket*, bool*, char**, char**) override { calls++; }
    int calls = 0;

private:
    bool* deleted;
};

using ChannelListsTest = ChannelTest;

TEST_F(ChannelListsTest, LookupsByChannelNumberAndMainSocket)
{
    auto* a = new CitrixVirtualChannel(3, (dir + "/citrix").c_str());
    auto* b = new CitrixVirtualChannel(4, (dir + "/citrix").c_str());
    for (CitrixVirtualChannel* c : {a, b}) {
        c->CreateLoop();
        DriverChannels().push_back(c);
    }
    std::thread ta([a] { a->RunIoMux(); });
    std::thread tb([b] { b->RunIoMux(); });
    ASSERT_NE(a->Socket(), nullptr);
    EXPECT_EQ(CitrixVirtualChannel::FindByChannel(3), a);
    EXPECT_EQ(CitrixVirtualChannel::FindByChannel(4), b);
    EXPECT_EQ(CitrixVirtualChannel::FindByChannel(5), nullptr);
    EXPECT_EQ(CitrixVirtualChannel::FindBySocket(a->Socket()), a);
    EXPECT_EQ(CitrixVirtualChannel::FindBySocket(b->Socket()), b);
    EXPECT_EQ(CitrixVirtualChannel::FindBySocket(nullptr), nullptr);
    a->StopLoop();
    b->StopLoop();
    ta.join();
    tb.join();
    delete a;
    EXPECT_EQ(CitrixVirtualChannel::FindByChannel(3), nullptr);
    delete b;
    EXPECT_EQ(DriverChannels().first, nullptr);
}

TEST_F(ChannelListsTest, MainSocketCallbacksIgnoreASocketOfNoChannel)
{
    auto* c = new CitrixVirtualChannel(3, (dir + "/citrix").c_str());
    c->CreateLoop();
    DriverChannels().push_back(c);
    // Before its loop runs, this thread holds the loop: the callbacks run as they would on it.
    RecordingSocket stray;
    byte buf[8] = {};
    const std::vector<std::pair<const char*, std::function<void()>>> callbacks = {
        {"connect", [&] { c->SocketConnectComplete(&stray); }},
        {"bind", [&] { c->SocketBindResult(&stray, "/x", 0); }},
        {"listen", [&] { c->SocketListenResult(&stray, "/x", 0); }},
        {"send", [&] { c->SocketSendResult(&stray); }},
        {"recv", [&] { c->SocketRecvResult(&stray, buf, sizeof(buf)); }},
    };
    for (const auto& [name, call] : callbacks) {
        call();
        EXPECT_EQ(stray.calls, 0) << name;
        EXPECT_EQ(c->QueuedForSession(), 0) << name;
    }
    // Its last callback frees it and tells the session of no lost link.
    bool deleted = false;
    c->SocketShutdown(new RecordingSocket(&deleted), SOCKET_SHUTDOWN_CLOSED_BY_PEER);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(c->QueuedForSession(), 0);

    std::thread t([c] { c->RunIoMux(); });
    c->StopLoop();
    t.join();
    delete c;
}

TEST_F(ChannelListsTest, RemoteServersWrittenAsJson)
{
    CitrixVirtualChannel c(3, (dir + "/citrix").c_str());
    EXPECT_EQ(c.WriteRemoteServers(), "");

    struct Entry {
        const char* server;
        const char* pipe;
    } entries[] = {
        {"host-a", "/p/a"},
        {nullptr, "/p/b"},
        {"quote\" back\\ slash", "tab\tnew\nline\x01"},
        {"", ""},
    };
    for (const Entry& e : entries) c.RemoteServers()->push_back(new RemoteServiceDll(e.server, e.pipe));
    c.LocalServers()->push_back(new RemoteServiceDll("local", "/p/l"));

    std::string text = c.WriteRemoteServers();
    ASSERT_FALSE(text.empty());
    std::unique_ptr<json_io> json(new json_io(&text[0]));
    ASSERT_TRUE(json->decode()) << text;
    u16 dlls = json->get_array(0, "dlls");
    ASSERT_NE(dlls, json_io::NONE);
    u16 cursor = 0;
    for (const Entry& e : entries) {
        u16 o = json->next_object(dlls, &cursor);
        ASSERT_NE(o, json_io::NONE);
        EXPECT_STREQ(json->get_string(o, "server"), e.server ? e.server : "");
        EXPECT_STREQ(json->get_string(o, "pipe"), e.pipe);
    }
    EXPECT_EQ(json->next_object(dlls, &cursor), json_io::NONE);

    c.DeleteRemoteServers();
    EXPECT_EQ(c.RemoteServers()->first, nullptr);
    EXPECT_NE(c.LocalServers()->first, nullptr);
    c.DeleteLocalServers();
    EXPECT_EQ(c.LocalServers()->first, nullptr);
}

TEST_F(ChannelListsTest, ListTooLongForTheWriterIsNotWrittenCut)
{
    CitrixVirtualChannel c(3, (dir + "/citrix").c_str());
    for (int i = 0; i < JSON_MAX_ITEMS / 3 + 1; i++) c.RemoteServers()->push_back(new RemoteServiceDll("s", "p"));
    EXPECT_EQ(c.WriteRemoteServers(), "");
}

}  // namespace
