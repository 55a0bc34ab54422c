#pragma once
// The members of an ICE candidate and of a codec line as the JSON media descriptions carry them,
// in their order, for any message writer with String(base, name, text), which leaves a null text
// out, and Number(base, name, value). The names that differ between the descriptions (the
// candidate's type, the codec's coder) come from the caller.
#include "media/media_config.h"
#include "media/media_names.h"

template <class Message> void WriteCandidateMembers(Message& m, u16 o, const IceCandidate& c, const char* type)
{
    m.String(o, "addr", c.addr);
    m.String(o, "r_addr", c.r_addr);
    m.Number(o, "rtp", c.rtp);
    m.Number(o, "rtcp", c.rtcp);
    m.Number(o, "r_rtp", c.r_rtp);
    m.Number(o, "r_rtcp", c.r_rtcp);
    m.Number(o, "rtp_prio", c.rtp_prio);
    m.Number(o, "rtcp_prio", c.rtcp_prio);
    m.String(o, "type", type);
    m.String(o, "foundation", c.foundation);
}

template <class Message> void WriteCodecMembers(Message& m, u16 o, const Codec& c, const char* coder)
{
    m.String(o, "coder", coder);
    m.Number(o, "number", c.number);
    m.Number(o, "xmit", c.xmit);
    m.Number(o, "recv", c.recv);
    m.Number(o, "rate", c.rate);
    m.String(o, "addr", c.addr);
    m.Number(o, "port", c.port);
    m.String(o, "mcAddr", c.mcAddr);
    m.Number(o, "mcPort", c.mcPort);
    m.Number(o, "flags", c.flags);
    m.Number(o, "pt", CodecPayloadType(&c));
}
