#include "audio/headset/epos/sennheiser_headset_provider.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "audio/headset/headset_call_state.h"
#include "audio/headset/headset_sdk_logs.h"
#include "audio/headset/headset_text.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/documents/documents_dir.h"
#include "sdk/common/base/bounded_file.h"
#include "sdk/common/xml/xml.h"

namespace {

const char* const returnCodeNames[] = {"",
                                       "Failed",
                                       "Busy",
                                       "Cancelled",
                                       "InvalidMessage",
                                       "InvalidClientID",
                                       "InvalidRequestID",
                                       "NetworkNotAvailable",
                                       "ClientNotRegistered",
                                       "RedialFailed",
                                       "OffhookFailed",
                                       "CallNotFound",
                                       "SFAlreadyRegistered"};

const char* ReturnCodeName(int code)
{
    return code > 0 && code < 13 ? returnCodeNames[code] : "";
}

// The service's data files, below the system's root (HUBLIO_SYSTEM_ROOT stands in for it).
std::string DataFile(const char* vendor)
{
    const char* root = getenv("HUBLIO_SYSTEM_ROOT");
    return std::string(root ? root : "") + "/Library/Application Support/" + vendor + "/SenncomSDK/secomSFSDK.dat";
}

bool Contains(const char* text, const char* part)
{
    return part && *part && strstr(text, part);
}

}  // namespace

// A received message: its type and the child elements the provider reads (absent: null).
struct SennheiserHeadsetProvider::Message {
    char type[64];
    char idForResponse[64];
    int returnCode;
    char headsetPath[512];
    char callId[7];
    char sfid[10];
    char reason[256];
    char headsetName[512];
    bool hasIdForResponse, hasHeadsetPath, hasCallId, hasSfid, hasReason, hasHeadsetName;
    bool failed;
};

SennheiserHeadsetProvider::SennheiserHeadsetProvider()
{
    for (int i = 0; i < 2; i++) {
        slots[i] = {};
        slots[i].callId[0] = (char)('0' + i);
    }
    memset(headsets, 0, sizeof(headsets));
    memset(usb, 0, sizeof(usb));
}

void SennheiserHeadsetProvider::Initialize(UHeadsetProvider* u)
{
    user = u;
}

void SennheiserHeadsetProvider::Connect()
{
    if (!serviceStarted) {
        serviceStarted = true;
        ios_launch_senncom_sdk();
    }
    std::string second = DataFile("Sennheiser");
    // A few lines of XML; the start holds the port.
    std::string text;
    bool read = ReadBoundedFile(DataFile("EPOS"), 64 << 10, &text) || ReadBoundedFile(second, 64 << 10, &text);
    headsetCount = 0;
    reqCounter = 0;
    reqId[0] = 0;
    sfid[0] = 0;
    fill = 0;
    u16 port = 8001;
    if (!read) {
        ios_printf("%s Failed to open PDS file %s", logName, second.c_str());
    } else {
        // The port is near the top: only the first 1023 bytes are searched.
        text.resize(std::min(text.size(), (size_t)1023));
        if (const char* tag = strstr(text.c_str(), "<PortNumber>")) port = (u16)atoi(tag + strlen("<PortNumber>"));
        ios_printf("%s Initialize %u", logName, port);
    }
    HeadsetAddress address = {};
    address.bytes[10] = address.bytes[11] = 0xFF;
    address.bytes[12] = 127;
    address.bytes[15] = 1;
    if (user) user->TcpSocketConnect(this, address, port);
}

void SennheiserHeadsetProvider::UsbDevicesChanged(unsigned count, const char* const* names, const u16* vendorIds,
                                                  const u16* productIds)
{
    usbCount = 0;
    bool present = false;
    for (unsigned i = 0; i < count; i++) {
        if (vendorIds[i] != vendorId) continue;
        present = true;
        if (usbCount == 16) continue;
        UsbDevice& u = usb[usbCount++];
        HeadsetCopyText(u.name, sizeof(u.name), names[i]);
        u.vendorId = vendorIds[i];
        u.productId = productIds[i];
    }
    MatchHeadsets();
    if (!serviceStarted && present) Connect();
}

void SennheiserHeadsetProvider::MatchHeadsets()
{
    for (u32 h = 0; h < headsetCount; h++) {
        Headset& e = headsets[h];
        if ((e.idsKnown && e.nameFixed) || usbCount == 0) continue;
        for (u32 i = 0; i < usbCount; i++) {
            const UsbDevice& u = usb[i];
            std::string lower = u.name;
            for (char& c : lower) c = (char)tolower((unsigned char)c);
            if (!e.nameFixed && lower == e.name) {
                HeadsetCopyText(e.name, sizeof(e.name), u.name);
                e.nameFixed = true;
                if (e.idsKnown) HeadsetCopyText(e.path, sizeof(e.path), e.key);
            }
            if (e.idsKnown) continue;
            if ((e.vendorId == vendorId || e.vendorId == u.vendorId) && u.productId && strcmp(e.name, u.name) == 0) {
                e.vendorId = u.vendorId;
                e.productId = u.productId;
                e.idsKnown = true;
            }
        }
    }
}

SennheiserHeadsetProvider::Headset* SennheiserHeadsetProvider::HeadsetIn(const char* deviceName)
{
    if (!deviceName || !*deviceName) return nullptr;
    for (u32 h = 0; h < headsetCount; h++)
        if (Contains(deviceName, headsets[h].name)) return &headsets[h];
    return nullptr;
}

u16 SennheiserHeadsetProvider::GetHeadsetIds(const char* deviceName, u16* productId)
{
    Headset* h = HeadsetIn(deviceName);
    if (!h) return 0;
    *productId = h->productId;
    return h->vendorId;
}

void SennheiserHeadsetProvider::Activation(const char* deviceName, bool active)
{
    Headset* h = HeadsetIn(deviceName);
    if (!h) return;
    if (h->active != active) {
        h->active = active;
        if (state == LOGGED_IN) {
            const char* fields[] = {"ReqID", NextReqId(), "SFID", sfid, "HSSTATUS", active ? "1" : "0",
                                    "HeadsetPath", h->path};
            Send("ReqActiveDeviceChanged", fields, 4);
        }
    }
    if (state == LOGGED_IN) SendRequest(active && muted ? "ReqMuteHeadset" : "ReqUnmuteHeadset");
}

void SennheiserHeadsetProvider::StartHookDevice(const char* deviceName)
{
    Activation(hookDevice, false);
    HeadsetCopyText(hookDevice, sizeof(hookDevice), deviceName);
    if (!HeadsetIn(hookDevice)) return;
    ios_printf("%s StartHookDevice %s", logName, hookDevice);
    Activation(hookDevice, true);
}

void SennheiserHeadsetProvider::StopHookDevice(const char*)
{
    Activation(hookDevice, false);
    hookDevice[0] = 0;
}


void SennheiserHeadsetProvider::SendHookKey(const char*, u8 key, u8 callId, const char*, const char* name)
{
    CallSlot* slot = nullptr;
    for (CallSlot& s : slots)
        if (!slot && s.state != CS_NONE && s.callKey == callId) slot = &s;
    if (!slot) {
        slot = &HeadsetFreeSlot(slots, logName, callId);
        slot->callKey = callId;
        HeadsetCopyText(slot->party, sizeof(slot->party), name);
    }
    CallSlot& s = *slot;
    ios_printf("%s %s/%u SendHookKey %s %s", logName, s.callId, callId, HeadsetKeyName(key), HeadsetCallStateName(s.state));
    bool in = state == LOGGED_IN;
    switch (key) {
    case KEY_INCALL:
        if (s.state != CS_NONE) return;
        s.state = CS_INCALL_INIT;
        if (in) SendCallWithName("ReqIncomingCall", s);
        return;
    case KEY_OFFHOOK:
        if (s.state == CS_NONE) {
            s.state = CS_UP;
            strcpy(lastCallName, s.party);
            if (in) SendCallWithName("ReqOutgoingCall", s);
        } else if (s.state == CS_INCALL_INIT) {
            s.state = CS_UP;
            if (in) SendCall("ReqInCallAccepted", s);
        }
        return;
    case KEY_HOLD:
        if (s.state != CS_UP) return;
        s.state = CS_HOLD;
        if (in) SendCall("ReqCallHeld", s);
        return;
    case KEY_RETRIEVE:
        if (s.state != CS_HOLD) return;
        s.state = CS_UP;
        if (in) SendCall("ReqHeldCallResumed", s);
        return;
    case KEY_ONHOOK: {
        u8 was = s.state;
        s.state = CS_NONE;
        if (!in) return;
        if (was == CS_INCALL_INIT) SendCallReqFirst("ReqInCallRejected", s);
        else if (was == CS_UP) SendCallReqFirst("ReqCallEnded", s);
        else if (was == CS_HOLD) SendCall("ReqCallFailed", s);
        return;
    }
    default: return;
    }
}

void SennheiserHeadsetProvider::Mute(bool on)
{
    if (on == muted) return;
    muted = on;
    Activation(hookDevice, true);
}

void SennheiserHeadsetProvider::Close()
{
    closing = true;
    switch (state) {
    case NOT_CONNECTED:
        if (user) user->CloseHeadsetProviderComplete(this);
        return;
    case CONNECTED:
    case REGISTERING:
        if (user) user->TcpSocketShutdown(this);
        return;
    case REGISTERED:
        SendRequestFirst("ReqTerminateConnection");
        state = CONNECTED;
        return;
    default:
        Activation(hookDevice, false);
        hookDevice[0] = 0;
        SendRequestFirst("ReqDisableLogging");
        SendRequest("ReqSFLoggedOut");
        state = REGISTERED;
        return;
    }
}

void SennheiserHeadsetProvider::TcpSocketShutdown()
{
    ios_printf("%s TcpSocketShutdown", logName);
    state = NOT_CONNECTED;
    if (closing) Close();
    else Connect();
}

// Sending.

const char* SennheiserHeadsetProvider::NextReqId()
{
    reqCounter = reqCounter == 65535 ? 1 : (u16)(reqCounter + 1);
    snprintf(reqId, sizeof(reqId), "%u", reqCounter);
    return reqId;
}

void SennheiserHeadsetProvider::Send(const char* type, const char* const* fields, int count)
{
    auto xml = std::make_unique<xml_io>(nullptr);
    u16 root = xml->add_tag(xml_io::NONE, type);
    xml->add_attrib(root, "xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    xml->add_attrib(root, "xmlns:xsd", "http://www.w3.org/2001/XMLSchema");
    const char* callId = "";
    // The writer takes content as it is: the markup characters of names and paths are escaped here.
    std::string escaped[8];
    for (int i = 0; i < count && i < 8; i++) {
        const char* value = fields[2 * i + 1];
        escaped[i].resize(strlen(value) * 6);
        escaped[i].resize((size_t)xml_io::str_to_xml(value, (int)strlen(value), escaped[i].data(), 0));
        u16 tag = xml->add_tag(root, fields[2 * i]);
        xml->add_content(tag, escaped[i].c_str(), (int)escaped[i].size());
        if (strcmp(fields[2 * i], "CallID") == 0) callId = value;
    }
    static const char head[] = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    char out[bufferSize];
    memcpy(out, head, sizeof(head) - 1);
    xml->text = out + sizeof(head) - 1;
    int n = xml->encode(sizeof(out) - (sizeof(head) - 1));
    ios_printf("%s %s %s", logName, callId, type);
    if (n < 0) {
        ios_printf("%s %s too long, not sent", logName, type);
        return;
    }
    if (user) user->TcpSocketSend(this, out, sizeof(head) - 1 + (size_t)n);
}

void SennheiserHeadsetProvider::SendRequest(const char* type)
{
    const char* id = NextReqId();
    const char* fields[] = {"SFID", sfid, "ReqID", id};
    Send(type, fields, 2);
}

void SennheiserHeadsetProvider::SendRequestFirst(const char* type)
{
    const char* id = NextReqId();
    const char* fields[] = {"ReqID", id, "SFID", sfid};
    Send(type, fields, 2);
}

void SennheiserHeadsetProvider::SendCall(const char* type, const CallSlot& slot)
{
    const char* id = NextReqId();
    const char* fields[] = {"SFID", sfid, "ReqID", id, "CallID", slot.callId};
    Send(type, fields, 3);
}

void SennheiserHeadsetProvider::SendCallReqFirst(const char* type, const CallSlot& slot)
{
    const char* id = NextReqId();
    const char* fields[] = {"ReqID", id, "SFID", sfid, "CallID", slot.callId};
    Send(type, fields, 3);
}

void SennheiserHeadsetProvider::SendCallWithName(const char* type, const CallSlot& slot)
{
    const char* id = NextReqId();
    const char* fields[] = {"SFID", sfid, "ReqID", id, "CallID", slot.callId, "CallerName",
                            slot.party[0] ? slot.party : "Unknown"};
    Send(type, fields, 4);
}

// Receiving.

namespace {

// The text of the child element name of root, references decoded and cut to cap; false when absent.
bool Child(const xml_io& x, u16 root, const char* name, char* out, size_t cap)
{
    u16 tag = x.get_tag(root, name, nullptr);
    if (tag == xml_io::NONE) return false;
    u16 c = x.get_first(xml_io::CONTENT, tag);
    std::string text = c == xml_io::NONE ? std::string() : std::string(x.nodes[c].info, x.nodes[c].count);
    xml_io::xml_to_str(text.data(), text.c_str(), (int)text.size());
    HeadsetCopyText(out, cap, text.c_str());
    return true;
}

}  // namespace

void SennheiserHeadsetProvider::TcpSocketRecvResult(const void* data, size_t len)
{
    if (fill + len >= bufferSize) {
        ios_printf("%s TcpSocketRecvResult overrun", logName);
        fill = 0;
        // A chunk that alone fills the buffer cannot be a message of this service.
        if (len >= bufferSize) return;
    }
    memcpy(buffer + fill, data, len);
    fill += (u32)len;
    u32 offset = 0;
    auto scratch = std::make_unique<char[]>(bufferSize + 1);
    while (offset < fill) {
        u32 n = fill - offset;
        memcpy(scratch.get(), buffer + offset, n);
        scratch[n] = 0;
        u32 bom = n >= 3 && memcmp(scratch.get(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        auto xml = std::make_unique<xml_io>(scratch.get() + bom);
        u16 consumed = 0;
        if (!xml->decode(false, &consumed)) break;
        Message m = {};
        HeadsetCopyText(m.type, sizeof(m.type), xml->nodes[0].info);
        char code[16];
        m.hasIdForResponse = Child(*xml, 0, "IDForResponse", m.idForResponse, sizeof(m.idForResponse));
        if (Child(*xml, 0, "ReturnCode", code, sizeof(code))) m.returnCode = atoi(code);
        m.hasHeadsetPath = Child(*xml, 0, "HeadsetPath", m.headsetPath, sizeof(m.headsetPath));
        m.hasCallId = Child(*xml, 0, "CallID", m.callId, sizeof(m.callId));
        m.hasSfid = Child(*xml, 0, "SFID", m.sfid, sizeof(m.sfid));
        m.hasReason = Child(*xml, 0, "Reason", m.reason, sizeof(m.reason));
        m.hasHeadsetName = Child(*xml, 0, "HeadsetName", m.headsetName, sizeof(m.headsetName));
        offset += bom + consumed;
        Handle(m);
        if (!consumed) break;
    }
    memmove(buffer, buffer + offset, fill - offset);
    fill -= offset;
}

void SennheiserHeadsetProvider::Report(const Headset* h, const char* type, u8 key)
{
    if (!h) return;
    ios_printf("%s %s %s", logName, type, HeadsetKeyName(key));
    if (user) user->HookKeyReceived(h->name, key);
}

void SennheiserHeadsetProvider::Handle(const Message& m)
{
    const char* type = m.type;
    bool failed = false;
    if (m.returnCode) {
        ios_printf("%s %s failed %s", logName, type, ReturnCodeName(m.returnCode));
        failed = true;
    }
    const Headset* h = nullptr;
    for (u32 i = 0; m.hasHeadsetPath && i < headsetCount && !h; i++)
        if (strcmp(headsets[i].path, m.headsetPath) == 0) h = &headsets[i];
    CallSlot* slot = &slots[0];
    if (m.hasCallId) {
        slot = nullptr;
        for (CallSlot& s : slots)
            if (!slot && s.state != CS_NONE && strcmp(s.callId, m.callId) == 0) slot = &s;
        if (!slot) {
            slot = &HeadsetFreeSlot(slots, logName, atol(m.callId));
            slot->callKey = (u32)(slot - slots);
            HeadsetCopyText(slot->callId, sizeof(slot->callId), m.callId);
            slot->party[0] = 0;
        }
    }
    CallSlot& s = *slot;
    bool lowerBusy = &s == &slots[1] && (slots[0].state == CS_UP || slots[0].state == CS_HOLD);
    ios_printf("%s %s %s", logName, m.hasCallId ? m.callId : "", type);
    auto is = [type](const char* t) { return strcmp(type, t) == 0; };
    if (is("EvtSocketConnected")) {
        const char* fields[] = {"ReqID", NextReqId(), "SFName", "velmora Dravetti", "SFIconImage", "notification.ico",
                                "MuteSupport", "Yes", "RedialSupport", "Yes", "OffHookSupport", "Yes", "HoldSupport", "Yes"};
        Send("ReqEstablishConnection", fields, 7);
        state = REGISTERING;
    } else if (is("AckEstablishConnection")) {
        if (failed) return;
        HeadsetCopyText(sfid, sizeof(sfid), m.sfid);
        SendRequest("ReqSFLoggedIn");
        state = REGISTERED;
    } else if (is("AckTerminateConnection")) {
        state = CONNECTED;
        if (closing) Close();
    } else if (is("EvtListenerClosed")) {
        ios_printf("%s %s %s", logName, type, m.hasReason ? m.reason : "");
        state = NOT_CONNECTED;
    } else if (is("AckSFLoggedIn")) {
        state = LOGGED_IN;
        std::string log = DocumentsDirectory() + "/sennheiser.txt";
        const char* fields[] = {"ReqID", NextReqId(), "SFID", sfid, "LogFileName", log.c_str()};
        Send("ReqEnableLogging", fields, 3);
        if (muted) SendRequest("ReqMuteHeadset");
        for (const CallSlot& c : slots) {
            if (c.state == CS_UP || c.state == CS_HOLD) SendCallWithName("ReqOutgoingCall", c);
            else if (c.state == CS_INCALL_INIT) SendCallWithName("ReqIncomingCall", c);
        }
    } else if (is("AckSFLoggedOut")) {
        state = REGISTERED;
        if (closing) Close();
    } else if (is("EvtInCallAccepted") || is("EvtInCallAcceptedOnOffhook")) {
        Report(h, type, KEY_OFFHOOK);
    } else if (is("AckInCallRejected")) {
        if (s.state == CS_UP || s.state == CS_HOLD) SendCallWithName("ReqOutgoingCall", s);
    } else if (is("EvtInCallRejected") || is("EvtCallEnded")) {
        if (s.state == CS_NONE) return;
        s.state = CS_NONE;
        Report(h, type, KEY_DISC);
    } else if (is("AckCallEnded")) {
        if (s.state == CS_INCALL_INIT) SendCallWithName("ReqIncomingCall", s);
    } else if (is("AckOutgoingCall")) {
        SendCall("ReqOutCallAccepted", s);
    } else if (is("AckOutCallAccepted")) {
        if (s.state == CS_HOLD) SendCall("ReqCallHeld", s);
    } else if (is("EvtRedialLastUser")) {
        const char* fields[] = {"SFID", sfid, "IDForResponse", m.idForResponse, "CallPlacedTo",
                                lastCallName[0] ? lastCallName : "Unknown", "ReturnCode", "RC_SUCCESS"};
        Send("RespRedialLastUser", fields, 4);
        Report(h, type, KEY_EHS_REDIAL);
    } else if (is("EvtCallOnHold")) {
        if (h && slots[0].state == CS_UP && slots[1].state == CS_UP) {
            ios_printf("%s %s ignored during 3pty conference", logName, type);
            return;
        }
        s.state = CS_HOLD;
        if (!lowerBusy) Report(h, type, KEY_EHS_FLASH);
    } else if (is("EvtHeldCallResumed")) {
        s.state = CS_UP;
        if (!lowerBusy) Report(h, type, KEY_EHS_FLASH);
    } else if (is("EvtOffHook")) {
        const char* fields[] = {"SFID", sfid, "IDForResponse", m.idForResponse, "ReturnCode", "RC_SUCCESS"};
        Send("RespOffHook", fields, 3);
        Report(h, type, KEY_OFFHOOK);
    } else if (is("EvtOnHook")) {
        ios_printf("%s %s %s", logName, type, m.hasReason ? m.reason : "");
    } else if (is("EvtMuteSoftphone") || is("EvtUnmuteSoftphone")) {
        bool mute = is("EvtMuteSoftphone");
        if (muted == mute) return;
        muted = mute;
        Report(h, type, KEY_MIC);
    } else if (is("EvtGetSFMuteStatus")) {
        const char* fields[] = {"SFID", sfid, "IDForResponse", m.idForResponse, "Mute", muted ? "Yes" : "No",
                                "ReturnCode", "RC_SUCCESS"};
        Send("RespSFMuteStatus", fields, 4);
    } else if (is("EvtHeadsetConnected")) {
        AddHeadset(m);
    } else if (is("EvtHeadsetDisconnected")) {
        RemoveHeadset(m);
    } else if (is("AckIncomingCall") || is("AckInCallAccepted") || is("AckOutCallRejected") || is("AckCallHeld") ||
               is("AckHeldCallResumed") || is("AckEnableLogging") || is("AckDisableLogging") || is("AckMuteHeadset") ||
               is("AckUnmuteHeadset") || is("AckActiveDeviceChanged") || is("AckCallFailed")) {
    } else {
        ios_printf("%s %s unevaluated", logName, type);
    }
}

void SennheiserHeadsetProvider::AddHeadset(const Message& m)
{
    const char* identity = m.hasHeadsetPath ? m.headsetPath : m.hasHeadsetName ? m.headsetName : nullptr;
    if (!identity) {
        ios_printf("%s %s Unidentified device", logName, m.type);
        return;
    }
    Headset e = {};
    HeadsetCopyText(e.key, sizeof(e.key), identity);
    for (u32 i = 0; i < headsetCount; i++)
        if (strcmp(headsets[i].key, e.key) == 0) return;
    if (headsetCount == 16) {
        ios_printf("%s %s %s ignored, 16 headsets listed", logName, m.type, e.key);
        return;
    }
    HeadsetCopyText(e.name, sizeof(e.name), m.hasHeadsetName ? m.headsetName : m.headsetPath);
    std::string lowerKey = e.key;
    for (char& c : lowerKey) c = (char)tolower((unsigned char)c);
    size_t at = e.name[0] ? lowerKey.find(e.name) : std::string::npos;
    if (at != std::string::npos) {
        memcpy(e.name, e.key + at, strlen(e.name));
        e.nameFixed = true;
    }
    e.vendorId = vendorId;
    if (const char* v = strstr(identity, "VID_")) {
        u16 id = 0;
        for (v += 4; isxdigit((unsigned char)*v); v++) id = (u16)(id << 4 | (isdigit((unsigned char)*v) ? *v - '0' : (tolower(*v) - 'a' + 10)));
        e.vendorId = id;
    }
    if (const char* p = strstr(identity, "PID_")) {
        u16 id = 0;
        const char* d = p + 4;
        for (; isxdigit((unsigned char)*d); d++) id = (u16)(id << 4 | (isdigit((unsigned char)*d) ? *d - '0' : (tolower(*d) - 'a' + 10)));
        e.productId = id;
        e.idsKnown = true;
        size_t n = (size_t)(d - p) < sizeof(e.path) ? (size_t)(d - p) : sizeof(e.path) - 1;
        memcpy(e.path, p, n);
        e.path[n] = 0;
    } else {
        HeadsetCopyText(e.path, sizeof(e.path), identity);
    }
    ios_printf("%s %s %s %s", logName, m.type, e.key, e.name);
    size_t len = strlen(e.name);
    u32 pos = 0;
    while (pos < headsetCount && strlen(headsets[pos].name) >= len) pos++;
    memmove(&headsets[pos + 1], &headsets[pos], (headsetCount - pos) * sizeof(Headset));
    headsets[pos] = e;
    headsetCount++;
    MatchHeadsets();
    Activation(hookDevice, true);
}

void SennheiserHeadsetProvider::RemoveHeadset(const Message& m)
{
    const char* identity = m.hasHeadsetPath ? m.headsetPath : m.hasHeadsetName ? m.headsetName : nullptr;
    if (!identity) {
        ios_printf("%s %s Unidentified device", logName, m.type);
        return;
    }
    char key[512];
    HeadsetCopyText(key, sizeof(key), identity);
    for (u32 i = 0; i < headsetCount; i++) {
        if (strcmp(headsets[i].key, key) != 0) continue;
        ios_printf("%s %s %s %s", logName, m.type, headsets[i].key, headsets[i].name);
        memmove(&headsets[i], &headsets[i + 1], (headsetCount - i - 1) * sizeof(Headset));
        headsetCount--;
        return;
    }
}
