#pragma once
// A media description (MediaConfig) on the remote-services link: the object "channels" with
// "source" "REMOTE", the rtcp-mux flag and the ICE object named after the media type ("audio_*"
// for audio, "video_*" for every other type), and the codecs in "ch" by link name. Writers name
// the multicast members "mcAddr"/"mcPort", readers look for "mc_addr"/"mc_port".
#include "media/media_type.h"
#include "sdk/common/base/types.h"

class IInstanceLog;
class MediaConfig;
class MediaIceConfig;
class RemoteMessage;
class json_io;

// config may be null ("channels" then holds "source" alone). iceAlways: an ICE object also for a
// description without ICE part (empty then).
void RemoteWriteChannels(RemoteMessage* m, u16 base, const MediaConfig* config, MediaType mediaType, bool iceAlways,
                         IInstanceLog* log, u64 flag);

// The description object of the message at base ("channels"); json_io::NONE when absent.
u16 RemoteChannelsOf(const json_io* json, u16 base);

// A new description of mediaType from the object channels (json_io::NONE when absent): every
// text copied, absent numbers 0, a codec without "pt" given its coder's default. An ICE object
// without a "candidate" array gives no ICE part and sets *noCandidates. readRate: "rate" is read
// (else left 0). The caller owns the result (MediaConfig::Destroy, then delete).
MediaConfig* RemoteReadChannels(const json_io* json, u16 channels, MediaType mediaType, bool readRate, bool* noCandidates);

// Keeps a local description small: no "127.0.0.1" candidate, and from a media that reported 11
// or more candidates at most about ten, the first relay with the host and server-reflexive
// candidates behind it, two server-reflexive candidates with their hosts, then hosts in order.
// The reported count stays.
void RemoteTrimCandidates(MediaIceConfig* ice);
