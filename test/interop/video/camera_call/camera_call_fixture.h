#pragma once
// Video calls between two of our media services on 127.0.0.2 and 127.0.0.3, each with the real
// video service, the simulated cameras and the real coders, driven as the web client drives
// them on each side: a "/video" session lists and starts a camera, opens the call's connection
// ("RemoteRtp") between the services, the local camera's stream ("LocalVideoStream", which
// starts the local encoder) and the copy of the peer's stream ("RemoteVideoStream"). The two
// streams go to the web client's browser, played here by our media session and our decoder
// (CameraCallViewer), which reads the pattern's frame counter from every decoded picture.
//
// A test gives a script of steps; each waits (boundedly) for what it needs, then acts. The call
// ends after the last step, or at the first step that waited in vain, whose text becomes the
// failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/media_names.h"
#include "media_io/media_coder_if.h"
#include "platform/av_foundation/av_foundation_testing.h"
#include "platform/camera_pattern/camera_pattern.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "test/interop/video/camera_call/camera_call_ui.h"
#include "test/media/session/media_user.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "test/services/media/channel_messages.h"
#include "test/services/media/loopback_services_fixture.h"
#include "test/video/reference_decoder.h"
#include "test/video/viewed_pictures.h"
#include "video/video_coders.h"

inline long CameraCallNowMs()
{
    using namespace std::chrono;
    return (long)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The coders of the browser the viewers play.
struct CameraCallBrowser {
    int coder = CODEC_VP8;  // the one it offers first and decodes
    bool alone = false;     // it has no other
    // It decodes with libavcodec and libvpx instead of our decoders, whose transcoding slots
    // are then left to the services (which share the eight of this process here).
    bool referenceDecoder = false;
};

// The browser's side of one video connection: our media session, whose received stream our
// decoder (VP8 or H.264, or the reference one) turns into pictures. Its description goes to the
// service as the connection's "ConnectChannel"; it takes the service's "AllocChannelResult" as
// the remote description.
class CameraCallViewer final : public RecordingMediaUser, public UMediaDecoder {
public:
    // Without decode, the stream is only received.
    CameraCallViewer(IoMux* mux, IMediaProvider* provider, const char* exclude, bool decode = true,
                     const CameraCallBrowser& browser = {})
        : mux(mux), provider(provider), exclude(exclude), decode(decode), browser(browser)
    {
        video = {browser.coder};
        if (!browser.alone) video.push_back(browser.coder == CODEC_VP8 ? CODEC_H264 : CODEC_VP8);
    }
    ~CameraCallViewer() { delete media; }

    void Start(ISocketProvider* udp, ISocketProvider* tcp, ISSLSocketContext* context)
    {
        media = provider->CreateMedia(mux, this, nullptr, ToInt(MediaType::Video));
        media->Initialize(udp, tcp, context, 43000, 43499, nullptr, nullptr, nullptr, nullptr, ToInt(MediaType::Video), false,
                          false, false, false, 0, 0, nullptr, false, nullptr, true, nullptr, exclude.c_str(), nullptr,
                          nullptr, false, false, nullptr, nullptr, nullptr);
        if (!decode) return;
        decoder = browser.referenceDecoder ? new ReferenceDecoder(mux, this, browser.coder)
                                           : CreateVideoDecoder(mux, this, nullptr, browser.coder);
    }
    bool Described() const { return !locals.empty(); }
    // The browser's answer to the service's description: the "ConnectChannel" for the service,
    // and the connect of this side (the service controls ICE; the browser is the DTLS server).
    std::string Answer(const std::string& allocated, const char* channel, const char* kind)
    {
        MediaConfig* remote = ReadAllocated(allocated, MediaType::Video);
        if (!remote) return "";
        Negotiate(remote);
        media->Connect(remote, 1, DTLS_ROLE_ACTIVE);
        return ConnectRequest(*locals.back(), DTLS_ROLE_PASSIVE, {channel, kind, MediaType::Video});
    }
    // As a browser answers: of the service's coders, those this browser has, in its own order.
    // Our session codes with the first of the list it connects with, as the service does with
    // the first of the browser's description; with the service's list as offered, a browser
    // that lacks the service's first coder found none and never answered ICE.
    void Negotiate(MediaConfig* remote) const
    {
        std::vector<Codec*> kept;
        for (int c : video)
            for (Codec* k = remote->codecs.first; k; k = k->next)
                if (k->coder == c) {
                    kept.push_back(k);
                    break;
                }
        for (Codec *k = remote->codecs.first, *next; k; k = next) {
            next = k->next;
            if (std::find(kept.begin(), kept.end(), k) == kept.end()) delete k;
        }
        for (Codec* k : kept) remote->codecs.push_back(k);
    }
    // Ends the session and the decoder; Closed once both are done.
    void Close()
    {
        if (closing) return;
        closing = true;
        if (media && !media->IsClosed()) media->Close();
        else mediaClosed = true;
        if (decoder) decoder->Close();
        else decoderClosed = true;
    }
    bool Closed() const { return mediaClosed && decoderClosed; }

    void MediaRtpRecvResult(IMedia*, const byte* data, int len, u32 timestamp, i16 seqDiff, bool marker) override
    {
        packets++;
        if (decoder && !closing) decoder->Recv(data, len, timestamp, seqDiff, marker);
    }
    void MediaCloseComplete(IMedia* m) override
    {
        RecordingMediaUser::MediaCloseComplete(m);
        mediaClosed = true;
    }
    void DecodeResult(IMediaDecoder*, const void* data, int, u32, u32, const VideoFormat* f) override
    {
        u32 counter = 0;
        bool read = CameraPatternReadCounter((const byte*)data, f->stride, f->width, f->height, &counter);
        pictures.push_back({read ? (long)counter : -1, f->width, f->height, CameraCallNowMs()});
    }
    void MediaDecoderCloseResult(IMediaDecoder* d) override
    {
        delete d;
        decoder = nullptr;
        decoderClosed = true;
    }

    // DTLS role codes of the media sessions.
    static constexpr int DTLS_ROLE_ACTIVE = 1, DTLS_ROLE_PASSIVE = 2;

    IoMux* const mux;
    IMediaProvider* const provider;
    const std::string exclude;
    const bool decode;
    const CameraCallBrowser browser;
    IMedia* media = nullptr;
    IMediaDecoder* decoder = nullptr;
    std::vector<ViewedPicture> pictures;
    unsigned packets = 0;
    bool closing = false, mediaClosed = false, decoderClosed = false;
};

// The frame duration a simulated camera runs at, in ms (0 when it never ran).
inline double CameraFrameMs(const std::string& id)
{
    CMTime d = SimulatedCameraFrameDuration(id);
    return d.timescale > 0 ? 1000.0 * (double)d.value / d.timescale : 0;
}

// The test's program parts: the program's media provider and video service, the test's audio
// device, no sharing.
class CameraCallParts : public ProgramMediaParts {
public:
    CameraCallParts()
    {
        makeVideo = [this](IoMux* mux, IInstanceLog* log, MediaIoSettings* s) {
            return program.CreateVideoIo(mux, log, s);
        };
    }
};

// One side: a media service and its web client's "/video" session, with the browser's two viewers.
struct CameraCallEnd : LoopbackService<CameraCallParts> {
    using LoopbackService::LoopbackService;
    ~CameraCallEnd() { delete service; }

    // The last message of that type ("mt") for that channel and stream kind, "" when none came.
    std::string Last(const std::string& mt, const std::string& channel = "", const std::string& kind = "") const
    {
        auto it = last.find(mt + "/" + channel + "/" + kind);
        return it == last.end() ? "" : it->second;
    }
    bool Connected(const char* channel, const char* kind) const
    {
        return JsonField(Last("ConnectChannelResult", channel, kind), "state") == "connected";
    }
    bool Listed(const std::string& device) const { return devices.count(device) > 0; }
    bool Send(const std::string& json) { return ws && ws->Deliver(json); }
    void StartDevice(const std::string& device, int width, int height)
    {
        EXPECT_TRUE(Send(R"({"mt":"StartDevice","device":")" + device + R"(","width":)" + std::to_string(width) +
                         R"(,"height":)" + std::to_string(height) + "}"))
            << address;
    }
    void StopDevice(const std::string& device)
    {
        EXPECT_TRUE(Send(R"({"mt":"StopDevice","device":")" + device + R"("})")) << address;
    }
    // The web client's reading of what the service sent.
    void Read()
    {
        for (const auto& f : record.sent) {
            std::string mt = JsonField(f.data, "mt");
            if (mt == "AddMediaDevice") devices[JsonField(f.data, "device")] = JsonField(f.data, "name");
            last[mt + "/" + JsonField(f.data, "channel") + "/" + JsonField(f.data, "type")] = f.data;
            last[mt + "//"] = f.data;
        }
        record.sent.clear();
    }

    TestWebsocket* ws = nullptr;
    WebsocketRecord record;
    std::map<std::string, std::string> last;
    std::map<std::string, std::string> devices;  // id -> name, as listed
    std::unique_ptr<CameraCallViewer> remoteView, selfView;
    bool remoteViewAnswered = false, selfViewAnswered = false;
};

// A step of a call's script: it waits until ready holds (at most seconds), then act runs.
struct CameraCallStep {
    std::string what;  // what it waits for, for the failure
    std::function<bool()> ready;
    std::function<void()> act;
    double seconds = 90;  // generous: ICE and DTLS on a loaded machine
};

class CameraCallTest : public LoopbackServicesTest, public UTimer {
protected:
    void SetUp() override
    {
        LoopbackServicesTest::SetUp();
        SimulatedCamerasReset();
        ui = std::make_unique<CameraCallUi>();
        context->SetDTLS(true);
    }
    void TearDown() override
    {
        tick.reset();
        for (CameraCallEnd* e : {&a, &b}) {
            delete e->service;
            e->service = nullptr;
            e->remoteView.reset();
            e->selfView.reset();
        }
        ui.reset();
        SimulatedCamerasReset();
        PlatformMainQueueDrain();
        LoopbackServicesTest::TearDown();
    }

    CameraCallEnd& Other(CameraCallEnd& e) { return &e == &a ? b : a; }

    // The service of e, its "/video" session logged in, its camera list asked for.
    void Open(CameraCallEnd& e)
    {
        Start(e);
        Login(e, "/video", e.ws, e.record);
    }

    // The services of the ends (both by default), their cameras reported by the user interface
    // and listed by the web clients, then the script; the call ends after it. False (with the
    // failure added) when a step waited in vain.
    bool Call(std::vector<CameraCallStep> steps, std::vector<CameraCallEnd*> of = {})
    {
        ends = of.empty() ? std::vector<CameraCallEnd*>{&a, &b} : of;
        for (CameraCallEnd* e : ends) Open(*e);
        ui->ReportCameras();
        for (CameraCallEnd* e : ends) {
            EXPECT_TRUE(e->Send(R"({"mt":"QueryDevices","src":"q1","app":"phone"})"));
            e->Read();
        }
        script = std::move(steps);
        stepIndex = 0;
        stepSince = CameraCallNowMs();
        tick = std::make_unique<ITimer>(mux, this);
        tick->Start(5);
        {
            Watchdog watchdog(mux, 300);
            mux->Run();
        }
        for (CameraCallEnd* e : ends) {
            EXPECT_TRUE(e->record.closed) << e->address;
            EXPECT_EQ(e->service->GetVideoIo(), nullptr) << e->address << ": the video service did not close";
        }
        if (!failure.empty()) ADD_FAILURE() << failure;
        return failure.empty();
    }

    // The steps that set the call up: a camera started on each side (a's and b's, at their
    // sizes), the connection between the services and both streams to each browser; done once
    // each browser decodes the other side's pictures.
    std::vector<CameraCallStep> SetUpCall(const std::string& cameraA, int wA, int hA, const std::string& cameraB,
                                          int wB, int hB)
    {
        std::vector<CameraCallStep> s;
        s.push_back({"both cameras listed by the web clients", [=, this] { return a.Listed(cameraA) && b.Listed(cameraB); },
                     [=, this] {
                         a.StartDevice(cameraA, wA, hA);
                         b.StartDevice(cameraB, wB, hB);
                         for (CameraCallEnd* e : ends) Allocate(*e);
                     }});
        s.push_back({"both services' call connections allocated", [this] {
                         return !a.Last("AllocChannelResult", "v1", "RemoteRtp").empty() &&
                                !b.Last("AllocChannelResult", "v1", "RemoteRtp").empty();
                     },
                     [this] {
                         // a controls ICE and is the DTLS client.
                         ConnectServices(a, false);
                         ConnectServices(b, true);
                     }});
        s.push_back(AllConnected());
        s.push_back({"each browser decoding the other side's pictures", [this] {
                         return a.remoteView->pictures.size() >= 5 && b.remoteView->pictures.size() >= 5;
                     },
                     [] {}});
        return s;
    }
    CameraCallStep AllConnected()
    {
        return {"the call and both browser streams connected on every side", [this] {
                    for (CameraCallEnd* e : ends)
                        if (!e->Connected("v1", "RemoteRtp") || !e->Connected("v1", "RemoteVideoStream") ||
                            !e->Connected("l1", "LocalVideoStream"))
                            return false;
                    return true;
                },
                [] {}};
    }

    // The web client's three connections of the call, and the browser's viewers of two of them.
    void Allocate(CameraCallEnd& e)
    {
        for (const char* request : {R"({"mt":"AllocChannel","channel":"v1","type":"RemoteRtp"})",
                                    R"({"mt":"AllocChannel","channel":"v1","type":"RemoteVideoStream"})",
                                    R"({"mt":"AllocChannel","channel":"l1","type":"LocalVideoStream"})"})
            EXPECT_TRUE(e.Send(request)) << e.address;
        std::string exclude = std::string(e.address == std::string("127.0.0.2") ? "127.0.0.3" : "127.0.0.2") +
                              ",127.0.0.1";
        IMediaProvider* provider = e.parts.program.CreateMediaProvider();
        providers.emplace_back(provider);
        e.remoteView = std::make_unique<CameraCallViewer>(mux, provider, exclude.c_str(), true, browser);
        e.selfView = std::make_unique<CameraCallViewer>(mux, provider, exclude.c_str(), decodeSelfView, browser);
        e.remoteView->Start(&udp, &tcp, context.get());
        e.selfView->Start(&udp, &tcp, context.get());
    }
    void ConnectServices(CameraCallEnd& e, bool otherControls)
    {
        std::string allocated = AllocatedChannels(Other(e).Last("AllocChannelResult", "v1", "RemoteRtp"));
        ASSERT_NE(allocated, "") << Other(e).address;
        EXPECT_TRUE(e.Send(ConnectServicesRequest("v1", otherControls, allocated)));
    }
    // A browser's stream is connected once the service allocated it and the viewer described itself.
    void ConnectViewers(CameraCallEnd& e)
    {
        struct Stream {
            CameraCallViewer* viewer;
            const char* channel;
            const char* kind;
            bool* sent;
        };
        for (Stream s : {Stream{e.remoteView.get(), "v1", "RemoteVideoStream", &e.remoteViewAnswered},
                         Stream{e.selfView.get(), "l1", "LocalVideoStream", &e.selfViewAnswered}}) {
            if (!s.viewer || *s.sent || !s.viewer->Described()) continue;
            std::string allocated = e.Last("AllocChannelResult", s.channel, s.kind);
            if (allocated.empty()) continue;
            *s.sent = true;
            std::string request = s.viewer->Answer(allocated, s.channel, s.kind);
            EXPECT_FALSE(request.empty()) << e.address << " " << s.kind;
            EXPECT_TRUE(e.Send(request)) << e.address << " " << s.kind;
        }
    }

    void TimerOnTimeout(ITimer*) override
    {
        ui->Pump();
        OnTick();
        for (CameraCallEnd* e : ends) {
            e->Read();
            if (!ending) ConnectViewers(*e);
        }
        if (!ending) Advance();
        bool done = ending && Finished();
        for (CameraCallEnd* e : ends) {
            done = e->AnswerShutdown() && done && e->service->GetVideoIo() == nullptr;
            for (CameraCallViewer* v : {e->remoteView.get(), e->selfView.get()})
                done = done && (!v || v->Closed());
        }
        if (!done) tick->Start(5);
    }
    void Advance()
    {
        while (stepIndex < script.size()) {
            CameraCallStep& s = script[stepIndex];
            if (!s.ready()) {
                if (CameraCallNowMs() - stepSince > (long)(s.seconds * 1000)) {
                    failure = "waited " + std::to_string(s.seconds) + " s in vain for " + s.what + "; " + Trace();
                    End();
                }
                return;
            }
            s.act();
            stepIndex++;
            stepSince = CameraCallNowMs();
        }
        End();
    }
    void End()
    {
        ending = true;
        OnEnd();
        for (CameraCallEnd* e : ends) {
            e->ws->Close();
            for (CameraCallViewer* v : {e->remoteView.get(), e->selfView.get()})
                if (v) v->Close();
        }
        mux->Shutdown();
    }
    // Where the call stood, for a failure.
    std::string Trace()
    {
        std::string t;
        for (CameraCallEnd* e : ends) {
            t += std::string(e->address) + ": cameras listed " + std::to_string(e->devices.size());
            for (const char* kind : {"RemoteRtp", "RemoteVideoStream", "LocalVideoStream"}) {
                std::string r = e->Last("ConnectChannelResult", kind[0] == 'L' ? "l1" : "v1", kind);
                t += std::string(", ") + kind + " " + (r.empty() ? "-" : JsonField(r, "state") + " " + JsonField(r, "error"));
            }
            for (auto [name, v] : {std::pair{"remote view", e->remoteView.get()}, std::pair{"self view", e->selfView.get()}})
                if (v) t += std::string(", ") + name + " " + std::to_string(v->packets) + " packets, " +
                            ViewedRunOf(v->pictures, 0).Text();
            t += "; ";
        }
        return t + MoreTrace();
    }
    // What a fixture built on this one adds: work on every tick, at the end, what it waits for
    // before the call may finish, and its part of a failure's text.
    virtual void OnTick() {}
    virtual void OnEnd() {}
    virtual bool Finished() { return true; }
    virtual std::string MoreTrace() { return ""; }

    std::unique_ptr<ISSLSocketContext> context{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    std::unique_ptr<CameraCallUi> ui;
    std::vector<std::unique_ptr<IMediaProvider>> providers;
    CameraCallEnd a{"127.0.0.2", "127.0.0.3,127.0.0.1"};
    CameraCallEnd b{"127.0.0.3", "127.0.0.2,127.0.0.1"};
    std::vector<CameraCallEnd*> ends;  // the ends the call runs
    bool decodeSelfView = false;       // the browsers' views of their own cameras decode too
    CameraCallBrowser browser;         // the browsers' coders
    std::unique_ptr<ITimer> tick;
    std::vector<CameraCallStep> script;
    size_t stepIndex = 0;
    long stepSince = 0;
    bool ending = false;
    std::string failure;
};
