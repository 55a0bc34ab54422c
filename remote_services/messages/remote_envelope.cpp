#include "remote_services/messages/remote_envelope.h"

#include <cstring>

#include "remote_services/frame/control_messages.h"
#include "remote_services/frame/remote_frame.h"
#include "sdk/common/json/json.h"
#include "sdk/common/wire/byte_writer.h"

namespace {

struct InterfaceName {
    const char* name;
    RemoteInterface iface;
};

const InterfaceName interfaceNames[] = {
    {"ISignalingRemote", RemoteInterface::ISignalingRemote},
    {"IMedia", RemoteInterface::IMedia},
    {"UMedia", RemoteInterface::UMedia},
    {"IAudioIo", RemoteInterface::IAudioIo},
    {"IAudioIoChannel", RemoteInterface::IAudioIoChannel},
    {"UAudioIo", RemoteInterface::UAudioIo},
    {"IVideoIo", RemoteInterface::IVideoIo},
    {"IVideoIoChannel", RemoteInterface::IVideoIoChannel},
    {"UVideoIo", RemoteInterface::UVideoIo},
    {"IRingerIo", RemoteInterface::IRingerIo},
    {"URingerIo", RemoteInterface::URingerIo},
    {remoteControlInterface, RemoteInterface::StaticVirtualChannel},
};

RemoteInterface InterfaceOf(const char* inf)
{
    if (!inf) return RemoteInterface::None;
    for (const InterfaceName& n : interfaceNames)
        if (!strcmp(n.name, inf)) return n.iface;
    return RemoteInterface::Unknown;
}

}  // namespace

const char* RemoteInterfaceName(RemoteInterface iface)
{
    for (const InterfaceName& n : interfaceNames)
        if (n.iface == iface) return n.name;
    return nullptr;
}

bool RemoteEnvelopeRead(json_io* json, RemoteEnvelope* e)
{
    if (!json->decode() || json->count == 0 || json->items[0].type != json_io::OBJECT) return false;
    e->root = 0;
    e->inf = json->get_string(0, "inf");
    e->mt = json->get_string(0, "mt");
    e->iface = InterfaceOf(e->inf);
    e->id = json->get_int(0, "id", &e->idPresent);
    e->callId = json->get_int(0, "callId", &e->callIdPresent);
    return true;
}

size_t RemoteFrameFromJson(json_io* json, byte* frame, size_t capacity)
{
    if (capacity <= remoteFrameHeaderSize || json->text != (char*)frame + remoteFrameHeaderSize) return 0;
    int len = json->encode((unsigned)(capacity - remoteFrameHeaderSize));
    if (len < 0 || (u32)len > remoteFrameMaxBody) return 0;
    ByteWriter w(frame, remoteFrameHeaderSize);
    RemoteFrameWriteHeader(&w, (u32)len, REMOTE_FRAME_JSON);
    return remoteFrameHeaderSize + (size_t)len;
}

size_t RemoteControlFrame(const char* mt, byte* frame, size_t capacity)
{
    if (capacity <= remoteFrameHeaderSize) return 0;
    json_io json((char*)frame + remoteFrameHeaderSize);
    u16 root = json.add_object(json_io::NONE, nullptr);
    json.add_string(root, "inf", RemoteInterfaceName(RemoteInterface::StaticVirtualChannel));
    json.add_string(root, "mt", mt);
    return RemoteFrameFromJson(&json, frame, capacity);
}
