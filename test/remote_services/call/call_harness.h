#pragma once
// One call of the in-session client, as the end-to-end tests play it over any ICallLink (the
// "citrix" socket, or the relay driver in a fake client host), with aiortc as the far peer: its
// audio (call_run.h) or its video (video_call_run.h).
// Nothing here waits on a loop: a test that runs the plug-in in its own process waits with
// WaitFor; a test whose loop runs the plug-in polls with Find from its script's steps.
//
//   SessionClient link;  link.Connect(socketPath);
//   CallHarness call(&link);
//   call.Announce();                                  // the session side is there
//   call.StartCall(CODEC_G711U, "127.0.0.1");         // media, its initialization, the audio channel
//   call.WaitFor("MediaInitializeComplete", ms);
//   call.Negotiate(&aiortc, CODEC_G711U, &why);       // the offer to aiortc, its answer as "Connect"
//   call.WaitFor("MediaConnectResult", ms);           // connected: Find(R"("state":"connected")")
//   ... audio both ways (call_tone.h), HeardByAiortc(&aiortc, packets, &why)
//   call.HangUp();  call.WaitFor("MediaCloseComplete", ms);
//
// The call is call id 1 with media and channel id 0 for audio, 1 for video; its TURN password is
// "tp", which no reply may carry (PasswordInReplies). Coders are the numbers of
// media/media_names.h. A client with several calls at once sets callId before each call's steps
// (the video channel of call n is "video-n").
#include <string>
#include <vector>

#include "test/remote_services/call/call_link.h"

class AiortcPeer;  // test/interop/media/session/aiortc_peer.h

class CallHarness {
public:
    explicit CallHarness(ICallLink* link) : link(link) {}

    // One JSON message in a text frame.
    void Json(const std::string& text);

    // The session side's arrival.
    void Announce();
    // "CreateMedia", "Initialize" (audio, RTCP multiplexed, not on the interfaces listed in
    // exclude), the audio channel of coder created, initialized with 20 ms packets and opened.
    void StartCall(int coder, const std::string& exclude);
    // The executor's description of media id from "MediaInitializeComplete", cut to coder,
    // offered to aiortc (with the members of more added to the request); aiortc's answer given
    // to the executor as "Connect". False with the reason in why.
    bool Negotiate(AiortcPeer* aiortc, int coder, std::string* why, int id = 0, const std::string& more = "");
    // The channel, the media and the call closed.
    void HangUp();

    // Video. "CreateMedia" and "Initialize" of the video media (id 1), and the camera list asked for.
    void StartVideo(const std::string& exclude);
    // The cameras hublioPlugin announced so far, in order.
    std::vector<std::string> Cameras();
    void StartCamera(const std::string& deviceId, int width, int height);
    void StopCamera(const std::string& deviceId);
    // The video channel of the call: created, initialised for coder towards the call's peer, opened.
    void OpenVideoChannel(int coder);
    // One coded picture as the in-session side sends it: a raw frame (interface 1, message 0).
    void SendVideoFrame(const void* data, size_t len, u32 timestamp, u32 duration);
    // The video channel and the video media closed.
    void CloseVideo();
    // The video channel, the video media and the call closed.
    void HangUpVideo();

    // Takes what has arrived: whole frames become messages (their JSON text).
    void Poll();
    // Why hublioPlugin is no longer there (it closed the link, or said goodbye); empty while it
    // is. The waits below end at once when it goes.
    std::string Gone();
    // The index of the first message from `from` on whose text holds part; -1 when none came.
    int Find(const std::string& part, size_t from = 0);
    // Polls until such a message comes; false when ms ran out or hublioPlugin went.
    bool WaitFor(const std::string& part, int ms, size_t from = 0);
    // Waits for "MediaConnectResult" (of the media of that id; of any for -1); false with the
    // reason in why when none came within ms or the media did not connect.
    bool Connected(int ms, std::string* why, int id = -1);
    // Waits for the message of mt for the media of that id; false when ms ran out.
    bool WaitForMedia(const std::string& mt, int id, int ms);
    // True when a reply carries the TURN password given in StartCall.
    bool PasswordInReplies() const;

    std::vector<std::string> messages;
    // The call the requests address and the media lookups look at.
    int callId = 1;

private:
    // The media's id and its call's, as the messages carry them ("id":1,"callId":1).
    std::string Ids(int id) const;
    // "CreateMedia" and "Initialize" of the media of that id (and type).
    void StartMedia(int id, const std::string& exclude);
    // The first message of mt for the media of that id; -1 when none came.
    int FindOfMedia(const std::string& mt, int id);

    ICallLink* link;
    std::string held;
};

// aiortc's statistics of the call: at least packets received, and decoded audio that carries the
// 1 kHz test tone since the last statistics. False with what aiortc reported in why.
bool HeardByAiortc(AiortcPeer* aiortc, int packets, std::string* why);
