#pragma once
// Codecs on the remote-services link: they travel by name ("coder"), while the media layer
// numbers them. Also the payload types every media made for the link is given, and the codecs
// the link's media executor offers.
#include "media/media_config.h"
#include "sdk/common/loop/vstd_list.h"

// The number of a link name, ignoring ASCII case; "G711_A" and "G711_U" are taken too. 0 for a
// null name, for "JRFB" (never read back, though written) and for every unknown name.
int CoderNumberFromName(const char* name);
// Null for numbers without a link name (a codec object is then written without "coder").
const char* CoderNameFromNumber(int number);
// Used when a codec goes out with payload type 0 and when a codec object has no "pt".
int DefaultPayloadType(int number);

// The payload-type assignments of the process: empty until the first media executor fills it
// (RemoteCodecAssignmentsFill), then 13 pairs for good.
vstd::list<CodecAssignments>* RemoteCodecAssignments();
void RemoteCodecAssignmentsFill();

// The coders the media executor offers, best first. An index out of range is a programming
// error (assertion).
int AvailableAudioCoder(int index);
int AvailableAudioCoders();
int AvailableVideoCoder(int index);
int AvailableVideoCoders();
int AvailableAppSharingCoder(int index);
int AvailableAppSharingCoders();
