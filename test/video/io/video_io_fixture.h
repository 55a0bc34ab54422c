#pragma once
// A VideoIo on a loop with a hand-moved clock, made with doubles of the cameras, the coders and
// the image buffer that write what they are asked into one call log, and users of the service
// and its channels that record what they are told.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "media_io/media_io_settings.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/iomux_clock.h"
#include "test/sdk/common/loop/no_result_inside_call.h"
#include "video/io/video_io.h"
#include "video/io/video_io_channel.h"

namespace video_io_test {

using Calls = std::vector<std::string>;

inline std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string Fmt(const char* fmt, ...)
{
    char b[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(b, sizeof b, fmt, ap);
    va_end(ap);
    return b;
}

// An I420 picture of width x height packed without padding.
inline VideoFormat I420(int width, int height)
{
    VideoFormat f = {};
    f.planeWidth = f.width = width;
    f.planeHeight = f.height = height;
    f.stride = width;
    f.format = VIDEO_FORMAT_I420;
    f.frameSize = width * height * 3 / 2;
    return f;
}

// The doubles' shared state: one per test, reached through a global because the part makers are
// plain functions.
struct World {
    Calls calls;
    // The test's calls into the service and its channels; their close results must come later.
    NoResultInsideCall inside;
    IoMux* mux = nullptr;
    int encoders = 0, decoders = 0;
    bool failEncoderInit = false;
    std::vector<class FakeEncoder*> encoderList;  // in the order made, deleted ones included
    std::vector<class FakeDecoder*> decoderList;
    class FakeProvider* provider = nullptr;
    class FakeImageBuffer* imageBuffer = nullptr;
    long nowMs = 1000000;  // the loop's clock
};
inline World* world = nullptr;

struct Clock : IIoMuxClock {
    void Sample(long* s, long* m) override
    {
        *s = world->nowMs / 1000;
        *m = world->nowMs % 1000;
    }
};

// Encoders and decoders are named e1, e2, ... and d1, d2, ... in the order they were made.
class FakeEncoder : public IMediaEncoder, public UIoExec {
public:
    FakeEncoder(UMediaEncoder* user, int coder) : user(user), coder(coder), name(Fmt("e%d", ++world->encoders))
    {
        world->calls.push_back(Fmt("%s create %d", name.c_str(), coder));
        world->encoderList.push_back(this);
    }
    bool Initialize(const VideoFormat* f) override
    {
        world->calls.push_back(Fmt("%s init %dx%d", name.c_str(), f->width, f->height));
        return !world->failEncoderInit;
    }
    void EncodeSample(const void*, int len, u32, u32, const VideoFormat* f) override
    {
        world->calls.push_back(Fmt("%s encode %dx%d len=%d", name.c_str(), f->width, f->height, len));
    }
    void PacketLostIndication() override { world->calls.push_back(name + " pli"); }
    bool FullIntraRequest() override
    {
        world->calls.push_back(name + " fir");
        return true;
    }
    void RtpNackMessage(const void*) override { world->calls.push_back(name + " nack"); }
    void KeyFrameSequences(const void*) override { world->calls.push_back(name + " kfs"); }
    int GetCoder() override { return coder; }
    void Close() override
    {
        world->calls.push_back(name + " close");
        world->mux->PostExec(this, nullptr);
    }
    void IoExec(void*) override { user->MediaEncoderCloseResult(this); }
    // Hands one coded frame to the user, as the real encoder does from the transcoder's result.
    void Emit(int len)
    {
        std::vector<byte> data(len, 0x5a);
        user->EncodeResult(this, data.data(), len, 0, 0);
    }
    // What the transcoder tells when every slot is taken, and when it takes one later.
    void Slot(bool taken) { user->MediaEncoderSlotResult(this, taken); }

    UMediaEncoder* user;
    int coder;
    std::string name;
};

class FakeDecoder : public IMediaDecoder, public UIoExec {
public:
    FakeDecoder(UMediaDecoder* user, int coder) : user(user), coder(coder), name(Fmt("d%d", ++world->decoders))
    {
        world->calls.push_back(Fmt("%s create %d", name.c_str(), coder));
        world->decoderList.push_back(this);
    }
    void DecodeFrame(const void*, int, u32) override {}
    void Recv(const void*, int len, u32, i16, bool) override
    {
        world->calls.push_back(Fmt("%s recv %d", name.c_str(), len));
    }
    int GetCoder() override { return coder; }
    void Close() override
    {
        world->calls.push_back(name + " close");
        world->mux->PostExec(this, nullptr);
    }
    void IoExec(void*) override { user->MediaDecoderCloseResult(this); }
    // One decoded I420 picture of that size, every sample set to value.
    void Picture(int width, int height, byte value)
    {
        const VideoFormat f = I420(width, height);
        std::vector<byte> data((size_t)f.frameSize, value);
        user->DecodeResult(this, data.data(), (int)data.size(), 0, 0, &f);
    }
    void Slot(bool taken) { user->MediaDecoderSlotResult(this, taken); }

    UMediaDecoder* user;
    int coder;
    std::string name;
};

class FakeWebcam : public IWebcam {
public:
    FakeWebcam(const char* id, const char* name) : id(id), name(name) {}
    std::unique_ptr<VideoFormat> Start(unsigned width, unsigned height, bool hd) override
    {
        world->calls.push_back(Fmt("%s start %ux%u hd=%d", id.c_str(), width, height, hd));
        if (failStarts) {
            failStarts--;
            return nullptr;
        }
        auto f = std::make_unique<VideoFormat>();
        f->planeWidth = f->width = (i32)width;
        f->planeHeight = f->height = (i32)height;
        f->stride = 1;
        return f;
    }
    void Stop() override { world->calls.push_back(id + " stop"); }
    void Close() override {}
    const char* GetDeviceId() override { return id.c_str(); }
    unsigned GetCapabilities() override { return 0; }
    const char* GetName() override { return name.c_str(); }
    void FullIntraRequest() override { world->calls.push_back(id + " fir"); }
    bool IsLocal() override { return true; }
    void BlankOut() override {}
    void* GetPreviewHandle() override { return nullptr; }
    u64 GetContext() override { return 0; }

    std::string id, name;
    int failStarts = 0;
};

class FakeProvider : public IWebcamProvider, public UIoExec {
public:
    FakeProvider(UWebcamProvider* user, UWebcam* sampleUser) : user(user), sampleUser(sampleUser)
    {
        world->provider = this;
    }
    ~FakeProvider() override { world->provider = nullptr; }
    void QueryDevices(void* context) override
    {
        world->calls.push_back("provider query");
        for (auto& w : cams) user->WebcamAdded(w.get(), context);
        user->WebcamQueryResult(context);
    }
    void Close() override { world->mux->PostExec(this, nullptr); }
    void IoExec(void*) override { user->WebcamProviderCloseResult(); }
    FakeWebcam* Plug(const char* id, const char* name)
    {
        cams.push_back(std::make_unique<FakeWebcam>(id, name));
        return cams.back().get();
    }
    // One I420 picture of the camera's size.
    void Sample(FakeWebcam* cam, int width, int height, int format = VIDEO_FORMAT_I420)
    {
        VideoFormat f = I420(width, height);
        f.format = format;
        std::vector<byte> data((size_t)f.frameSize, 0x80);
        sampleUser->WebcamSample(cam, data.data(), (unsigned)data.size(), 0, 0, &f);
    }

    UWebcamProvider* user;
    UWebcam* sampleUser;
    std::vector<std::unique_ptr<FakeWebcam>> cams;
};

class FakeImageBuffer : public IImageBuffer, public UIoExec {
public:
    explicit FakeImageBuffer(UImageBuffer* user) : user(user) { world->imageBuffer = this; }
    ~FakeImageBuffer() override { world->imageBuffer = nullptr; }
    void Capture(u32 id, IScreenBuffer*, int coder) override
    {
        world->calls.push_back(Fmt("capture %u coder=%d", id, coder));
    }
    void Clean(u32 id) override { world->calls.push_back(Fmt("clean %u", id)); }
    bool GetWindowPosition(u32, i16*, i16*, i32*, i32*, i32*) override { return false; }
    void SubscribeApplications() override { world->calls.push_back("buffer subscribe"); }
    void UnsubscribeApplications() override { world->calls.push_back("buffer unsubscribe"); }
    void CloseImageBuffer() override { world->mux->PostExec(this, nullptr); }
    void IoExec(void*) override { user->CloseComplete(); }

    UImageBuffer* user;
};

inline const VideoIoParts kFakeParts = {
    [](IoMux*, UWebcamProvider* user, UWebcam* sampleUser, IInstanceLog*) -> IWebcamProvider* {
        return new FakeProvider(user, sampleUser);
    },
    [](IoMux*, UMediaEncoder* user, IInstanceLog*, int coder) -> IMediaEncoder* {
        return new FakeEncoder(user, coder);
    },
    [](IoMux*, UMediaDecoder* user, IInstanceLog*, int coder) -> IMediaDecoder* {
        return new FakeDecoder(user, coder);
    },
    [](IoMux*, UImageBuffer* user, IInstanceLog*, const ImageBufferConfig*) -> IImageBuffer* {
        return new FakeImageBuffer(user);
    },
    nullptr,
    []() -> u64 { return (u64)world->nowMs; },
};

// The service's device user and owner.
class DeviceUser : public UDeviceIo, public UVideoIo, public UAppSharingIo {
public:
    explicit DeviceUser(const char* name) : name(name) {}
    void MediaIoDeviceAdded(IDeviceIo*, void* context, const char* id, int type, unsigned, const char*,
                            bool selected) override
    {
        world->calls.push_back(Fmt("%s added %s type=%d selected=%d ctx=%p", name, id, type, selected, context));
    }
    void MediaIoDeviceRemoved(IDeviceIo*, void*, const char* id) override
    {
        world->calls.push_back(Fmt("%s removed %s", name, id));
    }
    void MediaIoDeviceFailed(IDeviceIo*, void*, const char* id) override
    {
        world->calls.push_back(Fmt("%s failed %s", name, id));
    }
    void MediaIoQueryDevicesResult(IDeviceIo*, void* context) override
    {
        world->calls.push_back(Fmt("%s end ctx=%p", name, context));
    }
    void CloseVideoIoComplete() override
    {
        world->inside.Result(Fmt("%s closed", name));
        world->calls.push_back(Fmt("%s closed", name));
    }
    void AddAppSharingApplication(unsigned id, const char* appName, const char*, const char*, const char*,
                                  const char*, bool) override
    {
        world->calls.push_back(Fmt("%s app %u %s", name, id, appName ? appName : "-"));
    }
    void RemoveAppSharingApplication(unsigned id) override { world->calls.push_back(Fmt("%s app gone %u", name, id)); }
    void UpdateAppSharingApplication(unsigned id, const char* appName, const char* description, const char*,
                                     const char*, const char*) override
    {
        world->calls.push_back(Fmt("%s app %u now %s (%s)", name, id, appName ? appName : "-",
                                   description ? description : "-"));
    }
    const char* name;
};

// The user of one channel (a media connection).
class ChannelUser final : public UMediaIoChannel {
public:
    explicit ChannelUser(std::string name) : name(std::move(name)) {}
    void MediaIoRtpSend(const u8*, size_t len, u32, int flag, bool marker) override
    {
        world->calls.push_back(Fmt("%s send %d src=%d conf=%d", name.c_str(), (int)len, flag, marker));
    }
    void MediaIoRtpForward(const u8*, size_t len, u32, int, bool) override
    {
        world->calls.push_back(Fmt("%s forward %d", name.c_str(), (int)len));
    }
    void MediaIoCloseComplete(IMediaIoChannel*) override
    {
        world->inside.Result(name + " close complete");
        world->calls.push_back(name + " close complete");
    }
    void MediaIoFullIntraRequest() override { world->calls.push_back(name + " fir"); }
    void MediaIoError(int code, const char* text) override
    {
        world->calls.push_back(Fmt("%s error 0x%x %s", name.c_str(), (unsigned)code, text));
    }
    std::string name;
};

struct TestLog : IInstanceLog {
    const char* GetAppName() override { return "video"; }
    const char* GetAppDomain() override { return ""; }
};

class VideoIoTest : public testing::Test {
protected:
    void SetUp() override
    {
        world = &state;
        state.mux = mux = IoMux::Create(false, 0, false);
        mux->SetClock(&clock);
        io = std::make_unique<VideoIo>(mux, &log, &settings, kFakeParts);
        io->Initialize(&user, &user, &user);
    }
    void TearDown() override
    {
        for (auto& c : channels) {
            if (c.channel->Opened()) Call([&] { c.channel->Close(); });
        }
        Pass(0);
        EXPECT_TRUE(state.inside.NoneInside());
        for (auto& c : channels) delete c.channel;
        io.reset();
        Pass(0);
        delete mux;
        world = nullptr;
    }
    void Pass(unsigned ms)
    {
        state.nowMs += (long)ms;
        mux->RefreshClock();
        mux->FireTimers();
        mux->RunExecs();
    }
    // A call of the test into the service or a channel (NoResultInsideCall).
    template <class F> void Call(F&& call) { state.inside.Call(std::forward<F>(call)); }
    // Takes the calls logged so far.
    Calls Take()
    {
        Calls c;
        c.swap(state.calls);
        return c;
    }
    // A camera plugged in and listed.
    FakeWebcam* Plug(const char* id)
    {
        FakeWebcam* cam = state.provider->Plug(id, id);
        io->QueryDevices(nullptr);
        return cam;
    }
    struct Channel {
        std::unique_ptr<ChannelUser> user;
        VideoIoChannel* channel;
    };
    VideoIoChannel* OpenChannel(const char* name, const char* id, int coder, int connType)
    {
        auto u = std::make_unique<ChannelUser>(name);
        auto* c = static_cast<VideoIoChannel*>(io->CreateChannel(u.get()));
        c->Initialize(nullptr, id, coder, connType, false);
        c->Open();
        channels.push_back({std::move(u), c});
        return c;
    }

    World state;
    Clock clock;
    IoMux* mux = nullptr;
    TestLog log;
    MediaIoSettings settings;
    DeviceUser user{"main"};
    std::unique_ptr<VideoIo> io;
    std::vector<Channel> channels;
};

}  // namespace video_io_test
