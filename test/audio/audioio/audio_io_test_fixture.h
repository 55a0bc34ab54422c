#pragma once
// An audio service over a fake platform device on the test's loop, with a recorder of what it
// reports to its primary device user and of its close.
#include <memory>
#include <string>
#include <vector>

#include "audio/audioio/audio_io.h"
#include "media_io/media_io_settings.h"
#include "test/audio/audioio/fake_audio_phone.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/sdk/common/loop/no_result_inside_call.h"

class DeviceEvents : public UDeviceIo, public UAudioIo {
public:
    void MediaIoDeviceAdded(IDeviceIo*, void* context, const char* id, int type, unsigned capabilities,
                            const char* name, bool selected) override
    {
        events.push_back(std::string("add ") + id + (selected ? "*" : ""));
    }
    void MediaIoDeviceRemoved(IDeviceIo*, void*, const char* id) override { events.push_back(std::string("rem ") + id); }
    void MediaIoQueryDevicesResult(IDeviceIo*, void*) override { events.push_back("end"); }
    void CloseAudioIoComplete() override
    {
        closed++;
        calls.Result("CloseAudioIoComplete");
    }

    std::string Take()
    {
        std::string s;
        for (const std::string& e : events) s += (s.empty() ? "" : "; ") + e;
        events.clear();
        return s;
    }
    std::vector<std::string> events;
    int closed = 0;
    NoResultInsideCall calls;  // the test's calls that may let the close complete
};

class AudioIoTest : public LoopTest {
protected:
    void Make(bool withPhone = true)
    {
        io = IAudioIo::Create(mux, withPhone ? &phone : nullptr, 160, &settings);
        io->Initialize(&events, &events);
    }
    // Closes the service and runs the loop until it completed.
    void CloseService()
    {
        io->Close(&events);
        if (phone.user) phone.user->CloseAudioPhoneComplete();
        for (int i = 0; i < 10 && !events.closed; i++) mux->RunExecs();
        EXPECT_EQ(events.closed, 1);
        delete io;
        io = nullptr;
    }
    void TearDown() override
    {
        if (io) CloseService();
        LoopTest::TearDown();
    }
    // A query of app, answered by the device.
    void Query(QueryContext* context)
    {
        io->QueryDevices(context);
        phone.DeliverList();
    }

    MediaIoSettings settings;
    FakeAudioPhone phone;
    DeviceEvents events;
    IAudioIo* io = nullptr;
};
