// The endpoint's send path: frames cut into RTP payloads, sent at once or paced.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/codec_facts.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/wire/byte_order.h"
#include "video/rtp/annex_b.h"
#include "video/rtp/h264_nal.h"
#include "video/rtp/video_endpoint.h"

void VideoEndpoint::Send(const byte* data, int len, u32 timestamp, unsigned, int mode, bool conference)
{
    pacingWindow = conference ? 4000 : 6000;
    if (!data || len < 0) len = 0;
    switch (payload) {
    case VideoPayload::Vp8: SendVp8(data, len, timestamp, mode); break;
    case VideoPayload::Av1: SendAv1(data, len, timestamp, mode); break;
    case VideoPayload::H264: SendH264(data, len, timestamp); break;
    case VideoPayload::None: break;
    }
}

template <class Header> void VideoEndpoint::SendSplit(const byte* data, int len, u32 timestamp, int mode, Header header)
{
    int n = (len + maxPayload - 1) / maxPayload;
    int size = n ? (len + n - 1) / n : 0;
    // A frame bigger than the whole queue cannot be paced; a backlog that the frame would push
    // past the bound is dropped (the receiver sees it as loss and asks for a key frame).
    if (mode == 2 && n > maxQueuedChunks) mode = 1;
    if (mode == 2 && queuedChunks + n > maxQueuedChunks) DropQueue();
    for (int i = 0, at = 0; i < n; i++, at += size) {
        byte* buf = (byte*)malloc(VideoChunk::bufferSize);
        if (!buf) break;
        int h = header(buf, i, n);
        int part = len - at < size ? len - at : size;
        memcpy(buf + h, data + at, (size_t)part);
        SendOrQueue(buf, h + part, timestamp, i == n - 1, mode);
    }
}

void VideoEndpoint::SendVp8(const byte* data, int len, u32 timestamp, int mode)
{
    bool key = len > 0 && !(data[0] & 0x01);
    InstanceLogPrintf(log, logFlag, "VideoChannel(%p)::SendVp8 len=%d timestamp=%x %s", (void*)this, len, timestamp,
                      key ? "keyframe" : "");
    u32 id = pictureId & 0x7fff;
    bool wide = pictureId >= 128;
    SendSplit(data, len, timestamp, mode, [id, wide](byte* b, int i, int) {
        b[0] = i == 0 ? 0x90 : 0x80;
        b[1] = 0x80;
        if (!wide) {
            b[2] = (byte)id;
            return 3;
        }
        b[2] = (byte)(0x80 | id >> 8);
        b[3] = (byte)id;
        return 4;
    });
    int packets = (len + maxPayload - 1) / maxPayload;
    user->RtpSendResult(0, 0, 0);
    pictureId++;
    if (key) KeyFrameSequences(len, packets, mode);
}

void VideoEndpoint::SendAv1(const byte* data, int len, u32 timestamp, int mode)
{
    bool key = len > 0 && !(data[0] & 0x01);
    InstanceLogPrintf(log, logFlag, "VideoChannel(%p)::SendAV1 len=%d timestamp=%x %s", (void*)this, len, timestamp,
                      key ? "keyframe" : "");
    bool newSequence = av1NewSequence;
    SendSplit(data, len, timestamp, mode, [newSequence](byte* b, int i, int n) {
        b[0] = (byte)(0x10 | (newSequence ? 0x08 : 0) | (i < n - 1 ? 0x40 : 0) | (i > 0 ? 0x80 : 0));
        return 1;
    });
    int packets = (len + maxPayload - 1) / maxPayload;
    user->RtpSendResult(0, 0, 0);
    av1NewSequence = false;
    if (key) KeyFrameSequences(len, packets, mode);
}

void VideoEndpoint::KeyFrameSequences(int len, int packets, int mode)
{
    // The number the frame's last packet gets (now, or once the queue ahead of it is out), and
    // the one before its first: the encoder answers a NACK inside this range with a key frame.
    u16 last = user->GetRtpSequence();
    if (mode == 2 && packets <= maxQueuedChunks) last = (u16)(last + droppedChunks + queuedChunks);
    u16 first = (u16)(last - packets);
    byte record[8];
    PutBe32(record, (u32)len);
    PutBe16(record + 4, last);
    PutBe16(record + 6, first);
    user->MediaEvent(keyFrameSequencesEvent, record);
}

void VideoEndpoint::SendOrQueue(byte* buf, int len, u32 timestamp, bool marker, int mode)
{
    if (mode == 2) {
        chunks.push_back(new VideoChunk(buf, len, timestamp, marker));
        queuedChunks++;
        if (!pacingTimer.IsRunning()) pacingTimer.Start(pacingInterval);
        return;
    }
    if (pacingTimer.IsRunning() || chunks.first) {
        pacingTimer.Cancel();
        DropQueue();
    }
    SendPayload(buf, len, timestamp, marker);
    free(buf);
}

void VideoEndpoint::DropQueue()
{
    while (VideoChunk* c = chunks.first) {
        delete c;
        queuedChunks--;
        droppedChunks++;
    }
}

void VideoEndpoint::SendPayload(const byte* data, int len, u32 timestamp, bool marker)
{
    // Payloads dropped unsent leave their sequence numbers out, so the receiver sees the loss.
    i16 gap = (i16)(droppedChunks < 0x7fff ? droppedChunks : 0x7fff);
    droppedChunks = 0;
    user->RtpSend(data, len, timestamp, gap, marker);
}

void VideoEndpoint::PacingTick()
{
    int sent = 0;
    while (chunks.first && sent < pacingWindow) {
        VideoChunk* c = chunks.first;
        c->remove();
        SendPayload(c->buf, c->len, c->timestamp, c->marker);
        sent += c->len;
        delete c;
        queuedChunks--;
    }
    pacingTimer.Start(pacingInterval);
}

void VideoEndpoint::KeepParameterSet(byte** copy, int* copyLen, const byte* unit, int len)
{
    free(*copy);
    *copy = (byte*)malloc((size_t)len);
    *copyLen = *copy ? len : 0;
    if (*copy) memcpy(*copy, unit, (size_t)len);
}

void VideoEndpoint::SendH264(const byte* data, int len, u32 timestamp)
{
    InstanceLogPrintf(log, logFlag, "VideoChannel(%p)::SendH264 ch=%p len=%d timestamp=%x", (void*)this, (void*)user,
                      len, timestamp);
    struct Unit {
        const byte* p;
        int len;
    };
    std::vector<Unit> units;
    AnnexBSplitter split(data, (size_t)len);
    const byte* u = nullptr;
    size_t n = 0;
    while (split.Next(&u, &n))
        if (n > 0) units.push_back({u, (int)n});

    byte packet[VideoChunk::bufferSize];
    bool first = true;
    bool aggregate = units.size() > 1 && len < maxPayload;
    int stapLen = 1;
    int maxNri = 0;
    for (size_t i = 0; i < units.size(); i++) {
        const Unit& unit = units[i];
        bool last = i + 1 == units.size();
        int nri = unit.p[0] >> 5 & 0x03;
        int type = H264TypeOf(unit.p[0]);
        if (i == 0) packet[0] = (byte)(nri << 5 | kH264StapA);
        if (type == kH264SliceNonIdr) first = false;
        else if (type == kH264SliceIdr) {
            if (first && spsLen > 0 && ppsLen > 0) {
                InstanceLogPrintf(log, logFlag,
                                  "VideoChannel(%p)::SendH264 Resend SPS/PPS before IDRs frames sps=%d pps=%d",
                                  (void*)this, spsLen, ppsLen);
                SendPayload(sps, spsLen, timestamp, false);
                SendPayload(pps, ppsLen, timestamp, false);
            }
            first = false;
        }
        else if (type == kH264Sps || type == kH264Pps) {
            if (first)
                InstanceLogPrintf(log, logFlag, "VideoChannel(%p)::SendH264 Got new SPS/PPS from h264 encoder",
                                  (void*)this);
            if (type == kH264Sps) KeepParameterSet(&sps, &spsLen, unit.p, unit.len);
            else KeepParameterSet(&pps, &ppsLen, unit.p, unit.len);
            first = false;
        }

        if (aggregate) {
            if (nri > maxNri) {
                packet[0] = (byte)(nri << 5 | kH264StapA);
                maxNri = nri;
            }
            // The whole frame is shorter than one payload, so the units always fit.
            if (stapLen + 2 + unit.len > (int)sizeof packet) continue;
            PutBe16(packet + stapLen, (u16)unit.len);
            memcpy(packet + stapLen + 2, unit.p, (size_t)unit.len);
            stapLen += 2 + unit.len;
        }
        else if (unit.len <= maxPayload) {
            SendPayload(unit.p, unit.len, timestamp, last);
        }
        else {
            // FU-A: the NAL header travels in the indicator and the FU header; a unit never goes
            // out as a lone fragment that is both start and end.
            const byte* body = unit.p + 1;
            int bodyLen = unit.len - 1;
            int k = (bodyLen + maxPayload - 1) / maxPayload;
            if (k < 2) k = 2;
            int size = (bodyLen + k - 1) / k;
            for (int f = 0, at = 0; f < k && at < bodyLen; f++, at += size) {
                int part = bodyLen - at < size ? bodyLen - at : size;
                bool end = f == k - 1 || at + part >= bodyLen;
                packet[0] = (byte)(nri << 5 | kH264FuA);
                packet[1] = (byte)(type | (f == 0 ? 0x80 : 0) | (end ? 0x40 : 0));
                memcpy(packet + 2, body + at, (size_t)part);
                SendPayload(packet, part + 2, timestamp, last && end);
            }
        }
    }
    if (aggregate) SendPayload(packet, stapLen, timestamp, true);
    user->RtpSendResult(0, 0, 0);
}
