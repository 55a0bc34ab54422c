// The tone requests of an audio session: dual tones as given, call-progress tones from the
// table, and DTMF as RTP events and local tones.
#include "audio/audioio/audio_io.h"
#include "media/media.h"
#include "sdk/common/json/json.h"
#include "services/media/app_client_media_session.h"
#include "services/media/media_connection.h"
#include "services/media/media_message.h"
#include "services/tones/call_progress_tones.h"

namespace {

// A level in dB as 1/256 dB, saturated; below -128 dB the sine is off.
i16 ToneLevel(int db)
{
    if (db < -128) return kToneLevelOff;
    if (db >= 128) return 0x7FFF;
    return (i16)(db * 256);
}

}  // namespace

void AppClientMediaSession::StartDualTones(json_io& msg, u16 base)
{
    static const struct {
        const char* name;
        unsigned flag;
    } flagNames[] = {{"modulate", TONE_MODULATE}, {"loop", TONE_LOOP},  {"autooff", TONE_AUTOOFF},
                     {"passthrough", TONE_PASSTHROUGH}, {"peer", TONE_PEER}, {"both", TONE_BOTH}};
    unsigned flags = 0;
    for (const auto& f : flagNames)
        if (msg.get_bool(base, f.name)) flags |= f.flag;
    tones.clear();
    ForEachObject(msg, msg.get_array(base, "tones"), [&](u16 o) {
        DualTone t;
        t.onTimeMs = (u16)msg.get_int(o, "on");
        t.offTimeMs = (u16)msg.get_int(o, "off");
        t.frequency0 = (u16)msg.get_int(o, "f0");
        t.level0 = ToneLevel(msg.get_int(o, "p0"));
        t.frequency1 = (u16)msg.get_int(o, "f1");
        t.level1 = ToneLevel(msg.get_int(o, "p1"));
        tones.push_back(t);
    });
    Audio()->StartDualTones(flags, (unsigned)tones.size(), tones.data());
}

void AppClientMediaSession::StartTone(json_io& msg, u16 base)
{
    DualTone records[kMaxToneRecords];
    unsigned flags = 0;
    unsigned count = ToneRecords(msg.get_string(base, "type"), msg.get_string(base, "country"), &flags, records);
    Audio()->StartDualTones(flags, count, records);
}

void AppClientMediaSession::SendDtmf(json_io& msg, u16 base)
{
    const char* digits = msg.get_string(base, "digits");
    bool ptPresent = false;
    unsigned pt = msg.get_unsigned(base, "pt", &ptPresent);
    if (!digits) digits = "";
    if (ptPresent) {
        for (MediaConnection* c = connections.first; c; c = c->next) {
            if (c->StreamKind() != MediaConnection::REMOTE_RTP || c->Type() != ToMediaType(type) || !c->Media()) continue;
            for (const char* d = digits; *d; d++) c->Media()->RtpDtmf(*d, (u8)pt);
        }
    }
    unsigned flags;
    if (msg.get_bool(base, "feedback"))
        flags = TONE_PEER | TONE_BOTH;
    else if (ptPresent)
        return;
    else
        flags = TONE_PEER;
    tones.clear();
    for (const char* d = digits; *d; d++) {
        DualTone t;
        if (DtmfRecord(*d, &t)) tones.push_back(t);
    }
    if (!tones.empty()) Audio()->StartDualTones(flags, (unsigned)tones.size(), tones.data());
}
