#pragma once
// The codec lines of a session's local description: the user's coders of the media type in
// offering order (or, for an audio session that records its RTP stream, the fourth audio coder
// alone), each with the representative address and port and the payload type that the
// assignments give its coder (0: the coder's default).
#include "media/media.h"

struct LocalCodecOptions {
    MediaType mediaType;
    bool recordRtpStream;
    vstd::list<CodecAssignments>* assignments; // may be null
    const char* addr;
    int port;
};

void AppendLocalCodecs(MediaConfig* local, UMedia* user, const LocalCodecOptions& options);
