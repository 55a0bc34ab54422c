#pragma once
// The sharing service on a loop with a clock of the test's, its capture engine a double that
// offers two applications, and channels of the service on recording media connections.
#include <gtest/gtest.h>

#include <list>
#include <memory>

#include "appsharing/channel/app_sharing_channel.h"
#include "appsharing/service/app_sharing_io.h"
#include "media/media_names.h"
#include "media_io/media_io_settings.h"
#include "test/appsharing/service/sharing_doubles.h"
#include "test/sdk/common/loop/loop_test_util.h"

struct TestChannel {
    ConnectionUser connection;
    Calls input;
    AppSharingIoChannel* channel = nullptr;
};

class SharingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mux = IoMux::Create(false, 0, false);
        mux->SetClock(&clock);
        service = std::make_unique<AppSharingIo>(mux, nullptr, &settings, [this](IoMux*, UImageBuffer* u, IInstanceLog*, const ImageBufferConfig*) {
            return engine = new FakeEngine(u, &engineCalls);
        });
        service->Initialize(&user, nullptr);
    }
    void TearDown() override
    {
        for (TestChannel& c : channels) CloseChannel(c);
        service.reset();
        delete mux;
    }
    // Subscribed, with the applications 7 "Editor" and 9 "Desktop" offered.
    void Subscribe()
    {
        service->SubscribeApplications();
        engine->user->Add(7, "Editor", "notes.txt", "hw7", "", "", 0x70, false);
        engine->user->Add(9, "Desktop", "", "hw9", "", "", 0, true);
        user.calls.clear();
        engineCalls.clear();
    }
    TestChannel& Channel(const void* context, int coder = CODEC_JRFB, const char* name = "Alice", const char* id = "c1")
    {
        channels.emplace_back();
        TestChannel& c = channels.back();
        auto* injector = new RecordingInjector(&c.input);
        c.channel = new AppSharingIoChannel(mux, service.get(), &c.connection, nullptr, name, &settings, injector);
        injector->user = c.channel;
        c.channel->Initialize(context, id, coder);
        c.channel->Open();
        return c;
    }
    void CloseChannel(TestChannel& c)
    {
        if (!c.channel) return;
        c.connection.calls.Call([&] { c.channel->Close(); });
        EXPECT_TRUE(c.connection.calls.NoneInside());
        Drain();
        delete c.channel;
        c.channel = nullptr;
    }
    void Receive(TestChannel& c, const std::vector<byte>& m) { c.channel->SctpRecv(m.data(), m.size()); }
    void Pass(u64 ms)
    {
        clock.Advance(ms);
        mux->RefreshClock();
        mux->FireTimers();
    }
    void Drain()
    {
        for (int i = 0; i < 10 && mux->HasQueuedCalls(); i++) mux->RunExecs();
    }

    FakeClock clock;
    IoMux* mux = nullptr;
    MediaIoSettings settings;
    ServiceUser user;
    Calls engineCalls;
    FakeEngine* engine = nullptr;  // owned by the service
    std::unique_ptr<AppSharingIo> service;
    std::list<TestChannel> channels;
};
