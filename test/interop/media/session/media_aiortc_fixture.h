#pragma once
// Our media session on 127.0.0.2 against an aiortc RTCPeerConnection on 127.0.0.3 (by default), signalled
// through the SDP translation of the tests. Either side offers; a tick of the loop every 20 ms
// sends our PCMU tone (when asked), reads aiortc's events and checks whether the call has done
// what the test wants, then our session closes and the test reads what both sides saw.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appsharing/endpoint/app_sharing_endpoint.h"
#include "media/session/media_provider.h"
#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/service/openssl_shared/tlssocket_provider.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "test/interop/media/sdp/sdp_media_config.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/interop/media/session/ulaw_tone.h"
#include "test/media/session/media_user.h"
#include "test/sdk/common/loop/loop_fixture.h"

// The user of our session, keeping the statistics events besides what RecordingMediaUser keeps.
class StatsMediaUser : public RecordingMediaUser {
public:
    void MediaEventReceived(IMedia* media, unsigned type, void* data) override
    {
        if (type == CHANNEL_MEDIA_STATISTICS) {
            stats.push_back(*(MediaStatistics*)data);
            delete (MediaStatistics*)data;
            return;
        }
        if (type == CHANNEL_MEDIA_NO_ENCRYPTION) events.push_back("no encryption");
        if (onMediaEvent && type != CHANNEL_MEDIA_ERROR && type != CHANNEL_MEDIA_NO_ENCRYPTION) onMediaEvent(type, data);
        RecordingMediaUser::MediaEventReceived(media, type, data);
    }
    void MediaRtpRecvResult(IMedia* media, const byte* data, int len, u32 timestamp, i16 seqDiff, bool marker) override
    {
        RecordingMediaUser::MediaRtpRecvResult(media, data, len, timestamp, seqDiff, marker);
        if (onRtp) onRtp(data, len, timestamp, seqDiff, marker);
    }
    void MediaRtpDtmfNearStart(IMedia*, char digit) override { dtmfStarts += digit; }
    void MediaRtpDtmfNear(IMedia*, char digit) override { dtmfEnds += digit; }
    std::vector<MediaStatistics> stats;
    std::string dtmfStarts, dtmfEnds;  // the far end's digits as they began and ended
    // The feedback events (full intra requests, NACKs, key-frame ranges) as they come.
    std::function<void(unsigned type, void* data)> onMediaEvent;
    // Every received payload with its timestamp, sequence difference and marker.
    std::function<void(const byte* data, int len, u32 timestamp, i16 seqDiff, bool marker)> onRtp;
};

struct AiortcCall {
    MediaType type = MediaType::Audio;
    bool weOffer = true;
    // Our answer's setup role to aiortc's offer (active or passive); our offers are actpass.
    int ourAnswerSetup = SDP_SETUP_ACTIVE;
    // The DTLS role IMedia::Connect gets; -1: the one the descriptions agreed on.
    int connectDtlsRole = -1;
    std::string offerRequest;  // what aiortc offers with (when it offers)
    bool withoutRemoteFingerprint = false;
    bool sendTone = false;
    int dropTx = 0, dropRx = 0;
    // Our session's TURN servers and credentials (empty: none), and whether it may use only
    // its relayed candidate.
    std::string turnServers, turnUser, turnPassword;
    bool turnOnly = false;
    // More members of the "offered" request to aiortc (", \"reorder\": 5").
    std::string offeredOptions;
    // The call's recording: where it is uploaded (empty: not recorded) and whether it records from
    // the start.
    std::string recordingUrl;
    bool recordOn = false;
};

class MediaAiortcTest : public LoopTest, public UTimer {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        PlatformSetInterfaces({{"en0", ourAddress}});
        provider.reset(CreateMediaProvider({nullptr, AppSharingEndpointFactory::Instance()}));
        context->SetDTLS(true);
        tick.reset(new ITimer(mux, this));
    }
    void TearDown() override
    {
        peer.reset();
        tick.reset();
        PlatformUseRealInterfaces();
        LoopTest::TearDown();
    }

    // Makes the call and runs it until done() holds (checked every tick) or seconds pass; then
    // our session closes. False when the call did not get there. The default leaves aiortc room
    // on a loaded machine (it took over 20 s to hear a relayed tone there); a passing call ends early.
    bool Run(const AiortcCall& c, std::function<bool()> done, int seconds = 60)
    {
        call = c;
        this->done = done;
        peer.reset(NewPeer());
        if (!peer) return false;
        if (!call.weOffer) {
            peer->Request(call.offerRequest);
            AiortcEvent e;
            if (!peer->Wait("sdp", &e)) return false;
            remoteSdp = e["sdp"];
        }
        user.audio = {2};
        user.sharing = {192};
        user.onEvent = [this](IMedia*, const std::string& e) { OnEvent(e); };
        // One channel: 127.0.0.1 would serve a sharing session too, and aiortc would see two.
        media = provider->CreateMedia(mux, &user, nullptr, ToInt(call.type));
        const char* turn = call.turnServers.empty() ? nullptr : call.turnServers.c_str();
        bool recording = !call.recordingUrl.empty();
        static const byte kRecordingId[16] = {0x5A, 0x11, 0x7E, 0x57, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        media->Initialize(&udp, &tcp, context.get(), 43000, 43499, nullptr, turn, turn ? call.turnUser.c_str() : nullptr,
                          turn ? call.turnPassword.c_str() : nullptr, ToInt(call.type), false, call.turnOnly, false, false,
                          call.dropTx, call.dropRx, nullptr, false, nullptr, true, recording ? &tls : nullptr,
                          "127.0.0.1", recording ? call.recordingUrl.c_str() : nullptr,
                          recording ? kRecordingId : nullptr, call.recordOn, false, recording ? "aiortc call" : nullptr,
                          nullptr, nullptr);
        ticksLeft = seconds * 50;
        tick->Start(20);
        mux->Run();
        tick->Cancel();
        ExpectLoopIdle();
        delete media;
        media = nullptr;
        return reached;
    }

    // A fresh loop, session user and peer for the next call of a table.
    void NextCall()
    {
        TearDown();
        SetUp();
        user.rtp.clear();
        user.sctp.clear();
        user.acks.clear();
        user.events.clear();
        connected = closing = reached = false;
        sent = 0;
    }

    // The far end: aiortc on peerAddress echoing data channel messages; null when it did not start.
    virtual AiortcPeer* NewPeer() { return new AiortcPeer(peerAddress, true); }

    // aiortc's getStats now.
    AiortcEvent Stats()
    {
        peer->Request(R"({"op": "stats"})");
        AiortcEvent e;
        peer->Wait("stats", &e);
        return e;
    }

    // Whether aiortc has decoded our tone yet; asks at most every tenth tick, since packets it
    // received may still wait in its jitter buffer.
    bool ToneHeard()
    {
        if (sent < 10 || sent % 10) return false;
        AiortcEvent s = Stats();
        return s.count("energy") && std::stod(s["energy"]) > 1e6;
    }

    bool Seen(const std::string& ev, const std::string& name, const std::string& value)
    {
        peer->Poll();
        for (AiortcEvent& e : peer->seen)
            if (e["ev"] == ev && e[name] == value) return true;
        return false;
    }

    static long Number(const AiortcEvent& e, const std::string& name)
    {
        auto v = e.find(name);
        return v == e.end() ? -1 : atol(v->second.c_str());
    }

    // What both sides reported, for a failure's message.
    std::string Trace()
    {
        std::string t = "ours:";
        for (const std::string& e : user.events) t += " [" + e + "]";
        t += " rtp " + std::to_string(user.rtp.size()) + " sctp " + std::to_string(user.sctp.size()) + " acks " +
             std::to_string(user.acks.size()) + "; aiortc:";
        for (AiortcEvent& e : peer->seen) {
            t += " [" + e["ev"];
            for (const char* k : {"state", "label", "what", "text"})
                if (e.count(k)) t += " " + e[k];
            t += "]";
        }
        return t;
    }

    void OnEvent(const std::string& e)
    {
        if (e == "init") Signal();
        if (e == "connect null") {
            connected = true;
            if (onConnected) onConnected();
        }
        if (e.compare(0, 8, "connect ") == 0 && e != "connect null") Close();
        if (e == "close") mux->Shutdown();
    }

    // Our description to aiortc and aiortc's to our session.
    void Signal()
    {
        MediaConfig* local = user.locals.back();
        int dtlsRole = SDP_SETUP_NONE;
        u8 peerIceRole = 0;
        if (call.weOffer) {
            localSdp = MediaConfigToSdp(*local, SDP_SETUP_ACTPASS);
            peer->Request(R"({"op": "offered", "sdp": )" + AiortcPeer::Quote(localSdp) + call.offeredOptions + "}");
            AiortcEvent e;
            if (!peer->Wait("sdp", &e)) return Close();
            remoteSdp = e["sdp"];
        }
        MediaConfig* remote = SdpToMediaConfig(remoteSdp, &remoteSetup);
        if (!remote) return Close();
        if (call.weOffer) {
            dtlsRole = remoteSetup;  // aiortc answers active or passive
        }
        else {
            peerIceRole = 1;  // the offerer controls
            dtlsRole = SdpOtherSetup(call.ourAnswerSetup);
            localSdp = MediaConfigToSdp(*local, call.ourAnswerSetup);
            peer->Request(R"({"op": "answer", "sdp": )" + AiortcPeer::Quote(localSdp) + "}");
        }
        if (call.withoutRemoteFingerprint) {
            free(remote->ice->fingerprint);
            remote->ice->fingerprint = nullptr;
        }
        media->Connect(remote, peerIceRole, call.connectDtlsRole >= 0 ? call.connectDtlsRole : dtlsRole);
    }

    void Close()
    {
        if (closing) return;
        closing = true;
        media->Close();
    }

    void TimerOnTimeout(ITimer*) override
    {
        peer->Poll();
        if (connected && call.sendTone && !closing && sendTone) {
            std::vector<byte> f = ToneFrame(timestamp);
            media->RtpSend(f.data(), (int)f.size(), timestamp, 0, 0, false);
            timestamp += 160;
            sent++;
        }
        if (!closing && done && done()) {
            reached = true;
            Close();
        }
        if (!closing && --ticksLeft <= 0) Close();
        tick->Start(20);
    }

    UDPSocketProvider udp;
    TCPSocketProvider tcp;
    TLSSocketProvider tls{&tcp};
    std::unique_ptr<ISSLSocketContext> context{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    std::unique_ptr<IMediaProvider> provider;
    std::unique_ptr<ITimer> tick;
    std::unique_ptr<AiortcPeer> peer;
    // Our host candidate's address and aiortc's (a test of its own sets others before SetUp).
    std::string ourAddress = "127.0.0.2", peerAddress = "127.0.0.3";
    StatsMediaUser user;
    IMedia* media = nullptr;
    AiortcCall call;
    std::string remoteSdp;
    // Our description as aiortc got it.
    std::string localSdp;
    int remoteSetup = SDP_SETUP_NONE;
    std::function<bool()> done;
    std::function<void()> onConnected;
    bool connected = false;
    bool closing = false;
    bool reached = false;
    bool sendTone = true;  // cleared by a test to let the streams settle before it reads statistics
    int ticksLeft = 0;
    u32 timestamp = 0;
    int sent = 0;
};

// The far end kept for the whole test program (its start takes seconds on a loaded machine):
// StartKept makes it once, and each call gets a fresh connection of it, with no channel, event
// or request of an earlier call. firstRequest (if any) goes to it before each call.
class KeptPeerTest : public MediaAiortcTest {
protected:
    virtual AiortcPeer* StartKept() = 0;
    static void TearDownTestSuite() { kept.reset(); }
    void TearDown() override
    {
        // The suite's peer: the fixture must not end it.
        if (peer.get() == kept.get()) (void)peer.release();
        MediaAiortcTest::TearDown();
    }
    AiortcPeer* NewPeer() override
    {
        if (peer.get() == kept.get()) (void)peer.release();
        AiortcEvent e;
        if (kept) {
            kept->Request(R"({"op": "fresh"})");
            // Events of the earlier call may come first.
            while (kept->Wait("", &e, 90000) && e["ev"] != "ready" && e["ev"] != "error") {
            }
            if (e["ev"] != "ready") {
                ADD_FAILURE() << "the peer gave no fresh connection: " << e["what"];
                kept.reset();
                return nullptr;
            }
            kept->seen.clear();
        }
        else {
            kept.reset(StartKept());
            if (!kept) return nullptr;
        }
        if (!firstRequest.empty()) kept->Request(firstRequest);
        return kept.get();
    }

    std::string firstRequest;
    static inline std::unique_ptr<AiortcPeer> kept;
};
