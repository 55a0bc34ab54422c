#pragma once
// The part of a sharing channel that only the remote-control variant (coder JRFB2) uses: its
// receive path, the remote-control sessions of the applications shared on the channel, the
// viewer's keyboard in sequence order (out-of-order messages wait in a capped queue), control
// granted by the local web client, and clipboard chunks received. Every received message is
// checked against its layout first; a malformed one is dropped with a log line. Event-loop
// thread only.
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "appsharing/remote_control/remote_control.h"
#include "appsharing/tile_sender/tile_sender.h"
#include "appsharing/variant/remote_control_session.h"

class IoMux;
class IInstanceLog;

// What the variant needs of its channel and the service.
class URemoteControlVariant : public UScreenSink {
public:
    // The message goes to the web client's container (the session byte as received).
    virtual void VariantContainerTap(const byte* data, size_t len) = 0;
    virtual const char* VariantLocalName() = 0;
    virtual bool VariantWindowPosition(u8 sessionId, SharedWindow* window) = 0;
    virtual void VariantForceCapture(u8 sessionId) = 0;
    // Whether this side shares an application now.
    virtual bool VariantSharing() = 0;
    virtual void VariantClipboard(const byte* data, size_t len) = 0;
    // The peer acknowledged a clipboard chunk this side sent.
    virtual void VariantClipboardAck(u8 idFlags, u8 index) = 0;
    virtual void VariantRemoteControlSharing(bool on) = 0;

protected:
    ~URemoteControlVariant() = default;
};

class RemoteControlVariant {
public:
    // Out-of-order keyboard messages kept at most; one beyond is dropped unacknowledged, so the
    // viewer sends it again.
    static constexpr size_t maxQueuedKeys = 64;
    static constexpr size_t maxMessage = 65536;

    RemoteControlVariant(IoMux* iomux, URemoteControlVariant* channel, IRemoteControl* injector, unsigned bitrate, IInstanceLog* log);
    ~RemoteControlVariant();

    void CreateRemoteControlSession(u32 appId, u8 sessionId, const char* name, const char* description, const char* sender);
    void RemoveRemoteControlSession(u32 appId);
    void UpdateResolution(u32 width, u32 height, u32 appId);
    // The delete timer of the channel: DELETE_SESSION again for every closing session; whether
    // anything was sent.
    bool RepeatDeletes();
    // A received message.
    void RemoteControlMessageRecv(const byte* msg, size_t len);
    // A message of the local web client to the peer.
    void RemoteControlUiMessageRecv(const byte* msg, size_t len);

    RemoteControlSession* Session(u8 sessionId);
    size_t Sessions() const { return sessions.size(); }
    size_t QueuedKeys() const { return keyQueue.size(); }
    bool ControlGranted() const { return tokenSet; }

private:
    struct QueuedKey {
        u16 sequence;
        std::vector<byte> message;
    };
    struct InfoRecord {
        u8 sessionId;
        u8 sequence;
    };

    void Send(const std::vector<byte>& m, u32 tag);
    void SendDelete(RemoteControlSession* s);
    bool TokenMatches(u32 token) const { return tokenSet && token == controlToken; }
    void Execute(u8 sessionId, const std::string& json);
    void Info(const byte* msg, size_t len, bool tapped);
    void Keyboard(const byte* msg, size_t len);
    // Runs a keyboard message in sequence; false when its token or window failed.
    void RunKeyboard(u8 sessionId, u32 token, const std::string& json, u16 sequence, bool queued);
    void MouseMove(const byte* msg, size_t len);
    void Clipboard(const byte* msg, size_t len);

    IoMux* iomux;
    URemoteControlVariant* channel;
    IRemoteControl* injector;
    unsigned bitrate;
    IInstanceLog* log;
    std::list<std::unique_ptr<RemoteControlSession>> sessions;
    std::vector<InfoRecord> infoRecords;
    std::deque<QueuedKey> keyQueue;
    bool keyboardStarted = false;
    u16 lastKeySequence = 65535;
    u32 controlToken = 0;
    bool tokenSet = false;
    std::string remoteParticipant;
    std::vector<byte> clipboard;
    bool clipboardStarted = false;
};
