#pragma once
// The JSON envelope of a type-0 frame: {"inf": interface, "mt": operation, ...}, read with
// json_io, and the frames the link itself writes from a json_io document.
#include <cstddef>

#include "sdk/common/base/types.h"

class json_io;

enum class RemoteInterface {
    None,     // no "inf" member
    Unknown,  // a name this side does not know
    ISignalingRemote,
    IMedia,
    UMedia,
    IAudioIo,
    IAudioIoChannel,
    UAudioIo,
    IVideoIo,
    IVideoIoChannel,
    UVideoIo,
    IRingerIo,
    URingerIo,
    StaticVirtualChannel,
};

struct RemoteEnvelope {
    const char* inf;  // null when absent
    const char* mt;   // null when absent
    RemoteInterface iface;
    int id;
    bool idPresent;
    int callId;
    bool callIdPresent;
    u16 root;
};

// The name an interface goes by on the link; null for None and Unknown.
const char* RemoteInterfaceName(RemoteInterface iface);

// Decodes the text that json was made over (it is rewritten in place) and reads the envelope.
// False when the text does not decode or is no JSON object.
bool RemoteEnvelopeRead(json_io* json, RemoteEnvelope* envelope);

// Writes json's document as a type-0 frame into frame (the document was built over
// frame + remoteFrameHeaderSize). Returns the frame's size; 0 when it does not fit capacity.
size_t RemoteFrameFromJson(json_io* json, byte* frame, size_t capacity);

// {"inf":"StaticVirtualChannel","mt":mt} as a frame; 0 when it does not fit.
size_t RemoteControlFrame(const char* mt, byte* frame, size_t capacity);
