"""An aiortc RTCPeerConnection as the far end of the media session tests, driven by JSON lines.

Requests on stdin, one JSON object a line ("op"):
  {"op": "offer", "audio": true, "channel": "label", "ordered": true}
      makes an offer (audio: one PCMU transceiver sending a tone; channel: a data channel;
      "data": true instead of a channel: the data section alone, for the far end to open one)
      and prints {"ev": "sdp", "type": "offer", "sdp": ...} once gathering is done.
  {"op": "answer", "sdp": ...}    takes the answer to its offer.
  {"op": "offered", "sdp": ..., "hz": 1000}   takes an offer, sends its tone (of hz, 1 kHz by
                                  default) on every audio transceiver and a grey 320x240
                                  picture (VP8) on every video transceiver, and prints its answer as
                                  {"ev": "sdp", "type": "answer", ...}. With "reorder": n, every
                                  n-th RTP packet that arrives is handed on after the one behind it.
                                  With "lumas": path, the luma plane of every picture it decodes is
                                  appended to that file (width, height and bytes per row as three
                                  little-endian 32-bit numbers, then the rows); with
                                  "lumasEvery": n only every n-th picture's.
                                  With "nopli": true the receivers send no picture loss indication
                                  (NACKs only). With "dropkey": n the second packet of the n-th VP8
                                  key frame is dropped, reported as {"ev": "dropped", "seq": ...}.
                                  With "codec": "video/H264" its video answers that coder alone.
                                  With "loss": f, that share of the RTP packets that arrive is
                                  dropped before SRTP (a fixed pseudo-random choice: the same
                                  packets each run).
                                  With "pictures": path, the video sent is the 320x240 I420
                                  pictures of that file in turn (again from the first after the
                                  last) instead of the grey one; with "moving": true, moving
                                  stripes at 640x360. With "marks": path, a line for
                                  each audio frame and picture decoded, as it comes out of
                                  aiortc's receiver (time.monotonic() seconds): "a <time>
                                  <seconds into the frame of its first sample above 1/16 of full
                                  scale, -1 for none>" and "v <time> <mean luma of the top
                                  quarter of the rows>". With "plain": path, every RTP and RTCP
                                  packet as it is after SRTP is written to that capture file
                                  (pcap of IPv4/UDP, the wall clock at its arrival; RTP to port
                                  5004, RTCP to 5005, for tshark's -d udp.port==...).
  {"op": "channel", "label": ..., "ordered": true}   opens a data channel on a connected call.
  {"op": "send", "label": ..., "text": ...} or {..., "hex": ...}   sends a data channel message.
  {"op": "stats", "hz": [500]}    prints {"ev": "stats", ...} (getStats, flattened; see Stats),
                                  with "recent": the frames decoded since the last stats, their
                                  mean energy and "amplitude": {"500": ...} for each frequency asked;
                                  "video": the pictures decoded, the key frames among them and the
                                  last picture's size.
  {"op": "pli", "codec": "vp8"}   sends a picture loss indication for each video stream received;
                                  the first packet of the next key frame (VP8, or "h264") that
                                  arrives is reported as {"ev": "keyframe", "after": seconds since
                                  the request}.
  {"op": "ready"}                 prints {"ev": "ready"} (the script has started and reads).
  {"op": "close"}                 closes and prints {"ev": "closed"}; the script then ends.
  {"op": "fresh"}                 closes the connection and takes a new one (no channel, no request
                                  remembered), then prints {"ev": "ready"}: one script serves the
                                  calls of a test program. What "offered" changed in aiortc itself
                                  (reorder, nopli, dropkey) stays.
Events on stdout: {"ev": "state", "state": ...} (connection state), {"ev": "open", "label": ...,
"id": ..., "ordered": ...} (a channel of either side is open), {"ev": "message", "label": ...,
"text" | "hex": ...}; with --echo every message is sent back on its channel as it came;
{"ev": "dtmf", "digit": ..., "pt": ..., "duration": ...} once for each telephone event (RFC 4733)
received whole, as its first end packet comes (aiortc itself negotiates no telephone-event and
drops those packets after decryption).
Host candidates are only the address given (--addr), never the machine's own.

With --bench connect --rounds N: two connections in this process on --addr, N times; the mean
seconds from createOffer to both connected, the first round's (cold: the process's first
connection, its lazy work included; Python's start-up and imports excluded) and the mean of the
later rounds' (warm), one JSON line. With --bench stream S: one PCMU stream from one
connection to the other for S seconds; prints the process CPU seconds per second of stream
(after subtracting the same connections idle) and the packets received. With --bench video S
--fps F --bytes B: the same for a VP8 stream of F already coded frames of B bytes a second (RTP
packing, SRTP, the receiver's jitter buffer and depacketizing; no coding: the receiver's decoder
only counts the frames it gets), with the frames received.
"""
import argparse
import asyncio
import fractions
import json
import math
import random
import struct
import sys
import time

import av
import pylibsrtp
from aioice import ice as aioice_ice
from aiortc import MediaStreamTrack, RTCPeerConnection, RTCRtpSender, RTCSessionDescription, VideoStreamTrack
from aiortc.mediastreams import MediaStreamError
from aiortc import rtcdtlstransport
from aiortc.rtcdtlstransport import RTCDtlsTransport
from aiortc import rtcrtpreceiver
from aiortc.rtcrtpreceiver import RTCRtpReceiver
from aiortc.rtp import RtpPacket

import aiortc_codecs

RATE = 8000
FRAME = 160  # 20 ms: 50 packets a second
RECENT = RATE * 10  # decoded samples kept for the next stats
DTMF_EVENTS = "0123456789*#ABCD"


def say(obj):
    print(json.dumps(obj), flush=True)


class PacedTrack(MediaStreamTrack):
    """A track whose frames are due at set times from its first one."""

    def __init__(self):
        super().__init__()
        self.start = None

    async def due(self, seconds):
        """Waits until seconds after the first frame; ends the track once it is stopped."""
        if self.readyState != "live":
            raise MediaStreamError
        if self.start is None:
            self.start = time.monotonic()
        wait = self.start + seconds - time.monotonic()
        if wait > 0:
            await asyncio.sleep(wait)


class Tone(PacedTrack):
    """A 1 kHz tone at about -12 dBFS, 20 ms frames paced in real time."""

    kind = "audio"

    def __init__(self, hz=1000.0):
        super().__init__()
        self.hz = hz
        self.pts = 0

    async def recv(self):
        await self.due(self.pts / RATE)
        samples = [int(8000 * math.sin(2 * math.pi * self.hz * (self.pts + i) / RATE)) for i in range(FRAME)]
        frame = av.AudioFrame(format="s16", layout="mono", samples=FRAME)
        frame.planes[0].update(struct.pack(f"<{FRAME}h", *samples))
        frame.sample_rate = RATE
        frame.pts = self.pts
        frame.time_base = fractions.Fraction(1, RATE)
        self.pts += FRAME
        return frame


def amplitude(samples, hz):
    """Peak amplitude of hz in samples (Goertzel over a Hann window)."""
    n = len(samples)
    if not n:
        return 0.0
    w = 2 * math.pi * hz / RATE
    c = 2 * math.cos(w)
    s1 = s2 = weights = 0.0
    for i, v in enumerate(samples):
        hann = 0.5 - 0.5 * math.cos(2 * math.pi * i / n)
        weights += hann
        s1, s2 = hann * v + c * s1 - s2, s1
    return 2 * math.sqrt(max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / weights


def watch_dtmf():
    """Reports the telephone events among the decrypted packets that no receiver takes."""
    handle = RTCDtlsTransport._handle_rtp_data
    ended = set()

    async def handle_rtp_data(self, data, arrival_time_ms):
        try:
            packet = RtpPacket.parse(data)
        except ValueError:
            packet = None
        if (packet and packet.payload_type not in self._rtp_router.payload_type_table and len(packet.payload) == 4
                and packet.payload[1] & 0x80 and (packet.ssrc, packet.timestamp) not in ended):
            ended.add((packet.ssrc, packet.timestamp))
            event = packet.payload[0]
            say({"ev": "dtmf", "digit": DTMF_EVENTS[event] if event < len(DTMF_EVENTS) else str(event),
                 "pt": packet.payload_type, "duration": packet.payload[2] << 8 | packet.payload[3]})
        await handle(self, data, arrival_time_ms)

    RTCDtlsTransport._handle_rtp_data = handle_rtp_data


class SmallPicture(VideoStreamTrack):
    """aiortc's own paced test picture at 320x240, light enough for a loaded machine."""

    async def recv(self):
        pts, time_base = await self.next_timestamp()
        frame = av.VideoFrame(width=320, height=240)
        for p in frame.planes:
            p.update(bytes([128]) * p.buffer_size)
        frame.pts = pts
        frame.time_base = time_base
        return frame


class MovingPicture(VideoStreamTrack):
    """A 640x360 picture of diagonal stripes that move with every frame, paced as SmallPicture: the
    coding work of a camera's picture, with rows cut from one precomputed strip so that making it
    costs next to nothing."""

    def __init__(self):
        super().__init__()
        self.strip = bytes(40 + i % 160 for i in range(800))
        self.n = 0

    async def recv(self):
        pts, time_base = await self.next_timestamp()
        frame = av.VideoFrame(width=640, height=360)
        luma = frame.planes[0]
        plane = bytearray(luma.buffer_size)
        shift = 3 * self.n % 160
        for y in range(360):
            at = (2 * y + shift) % 160
            plane[y * luma.line_size:y * luma.line_size + 640] = self.strip[at:at + 640]
        luma.update(bytes(plane))
        for p in frame.planes[1:]:
            p.update(bytes([128]) * p.buffer_size)
        self.n += 1
        frame.pts = pts
        frame.time_base = time_base
        return frame


class FilePictures(VideoStreamTrack):
    """The 320x240 I420 pictures of a file, one after the other, paced as SmallPicture."""

    def __init__(self, path):
        super().__init__()
        size = 320 * 240 * 3 // 2
        with open(path, "rb") as f:
            data = f.read()
        self.pictures = [data[at:at + size] for at in range(0, len(data) - size + 1, size)]
        self.next = 0

    async def recv(self):
        pts, time_base = await self.next_timestamp()
        frame = av.VideoFrame(width=320, height=240)
        picture = self.pictures[self.next % len(self.pictures)]
        self.next += 1
        at = 0
        for p, rows in zip(frame.planes, (240, 120, 120)):
            width = 320 if rows == 240 else 160
            plane = bytearray(p.buffer_size)
            for y in range(rows):
                plane[y * p.line_size:y * p.line_size + width] = picture[at:at + width]
                at += width
            p.update(bytes(plane))
        frame.pts = pts
        frame.time_base = time_base
        return frame


def reorder_rtp(every):
    """Hands every n-th RTP packet that arrives on after the packet behind it."""
    handle = RTCDtlsTransport._handle_rtp_data
    held = []
    count = [0]

    async def handle_rtp_data(self, data, arrival_time_ms):
        count[0] += 1
        if not held and count[0] % every == 0:
            held.append((data, arrival_time_ms))
            return
        await handle(self, data, arrival_time_ms)
        while held:
            await handle(self, *held.pop())

    RTCDtlsTransport._handle_rtp_data = handle_rtp_data


def no_pli():
    """Receivers that ask for lost packets only, never for a new picture."""

    async def send_rtcp_pli(self, media_ssrc):
        pass

    RTCRtpReceiver._send_rtcp_pli = send_rtcp_pli


def vp8_key_start(p):
    """The VP8 payload starts a key frame."""
    # VP8 descriptor: X, then I/L/T/K and a one- or two-byte picture id; S and PID 0 start a
    # frame, whose payload header has P (bit 0) clear on a key frame.
    if len(p) < 2:
        return False
    at = 1
    if p[0] & 0x80:
        ext = p[1]
        at = 2
        if ext & 0x80:
            at += 2 if at < len(p) and p[at] & 0x80 else 1
        at += 1 if ext & 0x40 else 0
        at += 1 if ext & 0x30 else 0
    return bool(p[0] & 0x10 and not p[0] & 0x07 and at < len(p) and not p[at] & 0x01)


def h264_key_start(p):
    """The H.264 payload starts an IDR picture: alone, in a STAP-A, or a FU-A's first fragment."""
    if not p:
        return False
    kind = p[0] & 0x1F
    if kind == 5:
        return True
    if kind == 28:
        return len(p) > 1 and bool(p[1] & 0x80) and p[1] & 0x1F == 5
    if kind == 24:
        at = 1
        while at + 2 < len(p):
            size = p[at] << 8 | p[at + 1]
            if p[at + 2] & 0x1F == 5:
                return True
            at += 2 + size
    return False


KEY_WATCH = {"sent": None, "codec": "vp8", "installed": False}


def watch_key_frames():
    """Reports the first key frame packet that arrives after the test's picture loss indication."""
    if KEY_WATCH["installed"]:
        return
    KEY_WATCH["installed"] = True
    handle = RTCDtlsTransport._handle_rtp_data

    async def handle_rtp_data(self, data, arrival_time_ms):
        if KEY_WATCH["sent"] is not None:
            try:
                packet = RtpPacket.parse(data)
            except ValueError:
                packet = None
            start = h264_key_start if KEY_WATCH["codec"] == "h264" else vp8_key_start
            if packet and start(packet.payload):
                say({"ev": "keyframe", "after": time.monotonic() - KEY_WATCH["sent"]})
                KEY_WATCH["sent"] = None
        await handle(self, data, arrival_time_ms)

    RTCDtlsTransport._handle_rtp_data = handle_rtp_data


def drop_in_key_frame(nth):
    """Drops the packet after the first one of the nth VP8 key frame that arrives."""
    handle = RTCDtlsTransport._handle_rtp_data
    state = {"keys": 0, "drop": None}

    async def handle_rtp_data(self, data, arrival_time_ms):
        try:
            packet = RtpPacket.parse(data)
        except ValueError:
            packet = None
        if packet and packet.payload_type in self._rtp_router.payload_type_table and len(packet.payload) > 4:
            if vp8_key_start(packet.payload):
                state["keys"] += 1
                if state["keys"] == nth:
                    state["drop"] = (packet.sequence_number + 1) & 0xFFFF
            if packet.sequence_number == state["drop"]:
                state["drop"] = None
                say({"ev": "dropped", "seq": packet.sequence_number})
                return
        await handle(self, data, arrival_time_ms)

    RTCDtlsTransport._handle_rtp_data = handle_rtp_data


def record_plain(path):
    """Writes the decrypted RTP and RTCP that arrive to a pcap file, as UDP on loopback."""
    out = open(path, "wb")
    out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 228))  # LINKTYPE_IPV4
    out.flush()

    def write(data, port):
        now = time.time()
        udp = struct.pack("!HHHH", 40000, port, 8 + len(data), 0) + data
        ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 0, 0, 64, 17, 0, bytes([127, 0, 0, 1]),
                         bytes([127, 0, 0, 1])) + udp
        out.write(struct.pack("<IIII", int(now), int(now % 1 * 1e6), len(ip), len(ip)) + ip)
        out.flush()

    handle_rtp = RTCDtlsTransport._handle_rtp_data
    handle_rtcp = RTCDtlsTransport._handle_rtcp_data

    async def handle_rtp_data(self, data, arrival_time_ms):
        write(data, 5004)
        await handle_rtp(self, data, arrival_time_ms)

    async def handle_rtcp_data(self, data):
        write(data, 5005)
        await handle_rtcp(self, data)

    RTCDtlsTransport._handle_rtp_data = handle_rtp_data
    RTCDtlsTransport._handle_rtcp_data = handle_rtcp_data


LOSS = {"share": 0.0, "installed": False}


def lose_rtp(share):
    """Drops that share of the SRTP packets of RTP that arrive, chosen by a seeded generator, before
    they are unprotected, as the network would: a packet the sender sends again on a NACK is then
    taken (once unprotected, its index would count as a replay). Installed once; a later call
    changes the share."""
    LOSS["share"] = share
    if LOSS["installed"]:
        return
    LOSS["installed"] = True
    chance = random.Random(1)
    make = rtcdtlstransport.Session

    class LossySession:
        def __init__(self, policy):
            self.session = make(policy)

        def unprotect(self, data):
            if chance.random() < LOSS["share"]:
                raise pylibsrtp.Error("dropped by the test")
            return self.session.unprotect(data)

        def __getattr__(self, name):
            return getattr(self.session, name)

    rtcdtlstransport.Session = LossySession


class CodedFrames(PacedTrack):
    """Already coded VP8 frames of a fixed size, paced at fps: the sender packs them only."""

    kind = "video"

    def __init__(self, fps, size):
        super().__init__()
        self.fps = fps
        self.data = bytes([0x01]) + bytes(i % 251 for i in range(1, size))  # an inter frame
        self.count = 0

    async def recv(self):
        await self.due(self.count / self.fps)
        packet = av.Packet(self.data)
        packet.pts = self.count * 90000 // self.fps
        packet.time_base = fractions.Fraction(1, 90000)
        self.count += 1
        return packet


class CountingDecoder:
    """Takes the receiver's whole frames without decoding them."""

    frames = 0

    def decode(self, encoded_frame):
        CountingDecoder.frames += 1
        return []


def vp8_only(transceiver):
    codecs = RTCRtpSender.getCapabilities("video").codecs
    transceiver.setCodecPreferences([c for c in codecs if c.mimeType == "video/VP8"])


def pcmu_only(transceiver):
    codecs = RTCRtpSender.getCapabilities("audio").codecs
    transceiver.setCodecPreferences([c for c in codecs if c.mimeType == "audio/PCMU"])


class Peer:
    def __init__(self, echo, quiet=False):
        self.pc = RTCPeerConnection()
        self.echo = echo
        self.quiet = quiet
        self.channels = {}
        self.frames = 0
        self.energy = 0.0
        self.recent = []  # samples decoded since the last stats
        self.recent_frames = 0
        self.video = {"frames": 0, "keys": 0, "width": 0, "height": 0}
        self.lumas = None  # the file the decoded pictures' luma planes go to
        self.lumas_every = 1  # of every how many pictures
        self.marks = None  # the file of the decoded frames' times and levels
        if not quiet:
            self.pc.on("connectionstatechange", lambda: say({"ev": "state", "state": self.pc.connectionState}))
        self.pc.on("datachannel", self.adopt)
        self.pc.on("track", self.consume)

    def adopt(self, channel):
        self.channels[channel.label] = channel

        def opened():
            say({"ev": "open", "label": channel.label, "id": channel.id, "ordered": channel.ordered})

        if channel.readyState == "open":
            opened()
        else:
            channel.on("open", opened)

        @channel.on("message")
        def message(m):
            if isinstance(m, str):
                say({"ev": "message", "label": channel.label, "text": m})
            else:
                say({"ev": "message", "label": channel.label, "hex": m.hex()})
            if self.echo:
                channel.send(m)

    def consume(self, track):
        if track.kind == "video":
            asyncio.ensure_future(self.watch(track))
            return

        async def drain():
            try:
                while True:
                    frame = await track.recv()
                    self.frames += 1
                    if self.quiet:
                        continue
                    data = bytes(frame.planes[0])
                    values = struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2])
                    # The first channel at RATE (Opus decodes to 48 kHz stereo): what the
                    # amplitudes are measured on.
                    values = values[:: len(frame.layout.channels) * max(1, frame.sample_rate // RATE)]
                    if self.marks:
                        loud = next((i for i, v in enumerate(values) if abs(v) > 2048), -1)
                        self.marks.write(f"a {time.monotonic():.6f} {loud / RATE if loud >= 0 else -1}\n")
                        self.marks.flush()
                    self.energy += sum(v * v for v in values) / max(1, len(values))
                    self.recent_frames += 1
                    self.recent.extend(values)
                    del self.recent[:-RECENT]
            except MediaStreamError:
                pass

        asyncio.ensure_future(drain())

    async def watch(self, track):
        try:
            while True:
                frame = await track.recv()
                self.video["frames"] += 1
                self.video["keys"] += 1 if frame.key_frame else 0
                self.video["width"], self.video["height"] = frame.width, frame.height
                if self.marks:
                    plane = frame.planes[0]
                    top = bytes(plane)[: frame.height // 4 * plane.line_size]
                    rows = [top[at:at + frame.width] for at in range(0, len(top), plane.line_size)]
                    luma = sum(sum(r) for r in rows) / max(1, frame.width * len(rows))
                    self.marks.write(f"v {time.monotonic():.6f} {luma:.1f}\n")
                    self.marks.flush()
                if self.lumas and self.video["frames"] % self.lumas_every == 0:
                    plane = frame.planes[0]
                    self.lumas.write(struct.pack("<III", frame.width, frame.height, plane.line_size) + bytes(plane))
                    self.lumas.flush()
        except MediaStreamError:
            pass

    def open_channel(self, label, ordered):
        self.adopt(self.pc.createDataChannel(label, ordered=ordered))

    async def offer(self, req):
        if req.get("audio"):
            pcmu_only(self.pc.addTransceiver(Tone(), direction="sendrecv"))
        if req.get("channel") is not None:
            self.open_channel(req["channel"], req.get("ordered", True))
        elif req.get("data"):
            # An application section without a channel of its own: the far end opens one.
            self.pc._RTCPeerConnection__createSctpTransport()
        await self.pc.setLocalDescription(await self.pc.createOffer())
        say({"ev": "sdp", "type": "offer", "sdp": self.pc.localDescription.sdp})

    async def offered(self, req):
        if req.get("reorder"):
            reorder_rtp(req["reorder"])
        if req.get("lumas"):
            self.lumas = open(req["lumas"], "wb")
            self.lumas_every = max(1, int(req.get("lumasEvery", 1)))
        if req.get("marks"):
            self.marks = open(req["marks"], "w")
        if req.get("plain"):
            record_plain(req["plain"])
        if req.get("nopli"):
            no_pli()
        if req.get("dropkey"):
            drop_in_key_frame(req["dropkey"])
        if req.get("loss"):
            lose_rtp(float(req["loss"]))
        await self.pc.setRemoteDescription(RTCSessionDescription(sdp=req["sdp"], type="offer"))
        for t in self.pc.getTransceivers():
            if t.kind == "audio":
                t.sender.replaceTrack(Tone(req.get("hz", 1000.0)))
                t.direction = "sendrecv"
            if t.kind == "video":
                t.sender.replaceTrack(FilePictures(req["pictures"]) if req.get("pictures")
                                      else MovingPicture() if req.get("moving") else SmallPicture())
                t.direction = "sendrecv"
                if req.get("codec"):
                    codecs = RTCRtpSender.getCapabilities("video").codecs
                    t.setCodecPreferences([c for c in codecs if c.mimeType == req["codec"]])
        await self.pc.setLocalDescription(await self.pc.createAnswer())
        say({"ev": "sdp", "type": "answer", "sdp": self.pc.localDescription.sdp})

    async def stats(self, req):
        """Per stats type the first entry's numbers (one stream each way in these calls)."""
        out = {"ev": "stats", "frames": self.frames, "energy": self.energy / max(1, self.frames), "video": self.video}
        recent = {"frames": self.recent_frames,
                  "energy": sum(v * v for v in self.recent) / max(1, len(self.recent))}
        recent["amplitude"] = {str(hz): amplitude(self.recent, hz) for hz in req.get("hz", [])}
        out["recent"] = recent
        self.recent = []
        self.recent_frames = 0
        for s in (await self.pc.getStats()).values():
            entry = out.setdefault(s.type, {})
            for k, v in vars(s).items():
                if isinstance(v, (int, float)) and not isinstance(v, bool) and k not in entry:
                    entry[k] = v
        say(out)

    async def handle(self, req):
        op = req["op"]
        if op == "offer":
            await self.offer(req)
        elif op == "answer":
            await self.pc.setRemoteDescription(RTCSessionDescription(sdp=req["sdp"], type="answer"))
        elif op == "offered":
            await self.offered(req)
        elif op == "channel":
            self.open_channel(req["label"], req.get("ordered", True))
        elif op == "send":
            m = req["text"] if "text" in req else bytes.fromhex(req["hex"])
            self.channels[req["label"]].send(m)
        elif op == "stats":
            await self.stats(req)
        elif op == "pli":
            watch_key_frames()
            KEY_WATCH["codec"] = req.get("codec", "vp8")
            for t in self.pc.getTransceivers():
                if t.kind == "video":
                    for ssrc in list(t.receiver._RTCRtpReceiver__remote_streams):
                        KEY_WATCH["sent"] = time.monotonic()
                        await t.receiver._send_rtcp_pli(ssrc)
        elif op == "ready":
            say({"ev": "ready"})
        elif op == "close":
            await self.pc.close()
            say({"ev": "closed"})
            return False
        return True


async def serve(args):
    peer = Peer(args.echo)
    loop = asyncio.get_running_loop()
    while True:
        line = await loop.run_in_executor(None, sys.stdin.readline)
        if not line:  # the test is gone
            await peer.pc.close()
            return
        line = line.strip()
        if not line:
            continue
        try:
            req = json.loads(line)
            if req.get("op") == "fresh":
                await peer.pc.close()
                peer = Peer(args.echo)
                say({"ev": "ready"})
                continue
            if not await peer.handle(req):
                return
        except Exception as e:  # the test reads the failure from the line
            say({"ev": "error", "what": f"{type(e).__name__}: {e}"})


async def pair(audio, video=None):
    """Two connections in this process, the first offering (a PCMU tone, the video track or a data
    channel); returns them once both connected."""
    a, b = Peer(False, True), Peer(False, True)
    both = asyncio.get_running_loop().create_future()

    def check():
        if a.pc.connectionState == "connected" and b.pc.connectionState == "connected" and not both.done():
            both.set_result(True)

    a.pc.on("connectionstatechange", check)
    b.pc.on("connectionstatechange", check)
    if audio:
        pcmu_only(a.pc.addTransceiver(Tone(), direction="sendonly"))
    elif video:
        vp8_only(a.pc.addTransceiver(video, direction="sendonly"))
    else:
        a.open_channel("bench", True)
    await a.pc.setLocalDescription(await a.pc.createOffer())
    await b.pc.setRemoteDescription(a.pc.localDescription)
    await b.pc.setLocalDescription(await b.pc.createAnswer())
    await a.pc.setRemoteDescription(b.pc.localDescription)
    await asyncio.wait_for(both, 20)
    return a, b


async def bench_connect(rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        a, b = await pair(True)
        times.append(time.perf_counter() - start)
        await a.pc.close()
        await b.pc.close()
    later = times[1:] or times
    say({"connect_seconds": sum(times) / len(times), "rounds": len(times), "first_seconds": times[0],
         "later_seconds": sum(later) / len(later)})


async def idle_then_close(a, b, seconds):
    """Stops a's senders and returns the CPU seconds per second of the pair idle; closes both."""
    for t in a.pc.getTransceivers():
        t.sender.replaceTrack(None)
    await asyncio.sleep(0.5)
    cpu, wall = time.process_time(), time.monotonic()
    await asyncio.sleep(seconds)
    idle = (time.process_time() - cpu) / (time.monotonic() - wall)
    await a.pc.close()
    await b.pc.close()
    return idle


async def bench_stream(seconds):
    a, b = await pair(True)
    await asyncio.sleep(1)  # settle: the first frames, the decoder made
    cpu, wall = time.process_time(), time.monotonic()
    await asyncio.sleep(seconds)
    streaming = (time.process_time() - cpu) / (time.monotonic() - wall)
    received = 0
    for s in (await b.pc.getStats()).values():
        if s.type == "inbound-rtp":
            received = s.packetsReceived
    idle = await idle_then_close(a, b, seconds)
    say({"cpu_per_second_streaming": streaming, "cpu_per_second_idle": idle, "packets_received": received})


async def bench_video(seconds, fps, size):
    rtcrtpreceiver.get_decoder = lambda codec: CountingDecoder()
    a, b = await pair(False, CodedFrames(fps, size))
    await asyncio.sleep(1)  # settle

    def received():
        for t in b.pc.getTransceivers():
            return t.receiver._RTCRtpReceiver__remote_streams
        return {}

    def packets():
        return sum(s.packets_received for s in received().values())

    cpu, wall, first, frames = time.process_time(), time.monotonic(), packets(), CountingDecoder.frames
    await asyncio.sleep(seconds)
    elapsed = time.monotonic() - wall
    streaming = (time.process_time() - cpu) / elapsed
    got, got_frames = packets() - first, CountingDecoder.frames - frames
    idle = await idle_then_close(a, b, seconds)
    say({"cpu_per_second_streaming": streaming, "cpu_per_second_idle": idle, "packets_received": got,
         "frames_received": got_frames, "seconds": elapsed})


class SpeedLib:
    """aiortc's libvpx binding with every VP8E_SET_CPUUSED changed to speed (aiortc fixes -6)."""

    def __init__(self, ffi, lib, speed):
        self._lib, self._speed = lib, ffi.cast("int", speed)

    def __getattr__(self, name):
        return getattr(self._lib, name)

    def vpx_codec_control_(self, codec, control, value):
        if control == self._lib.VP8E_SET_CPUUSED:
            value = self._speed
        return self._lib.vpx_codec_control_(codec, control, value)


def set_vp8_speed(speed):
    from aiortc.codecs import vpx
    vpx.lib = SpeedLib(vpx.ffi, vpx.lib, speed)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--addr", required=True)
    p.add_argument("--echo", action="store_true")
    p.add_argument("--bench", choices=["connect", "stream", "video"])
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--seconds", type=float, default=3)
    p.add_argument("--fps", type=int, default=100)
    p.add_argument("--bytes", type=int, default=12000)
    p.add_argument("--vp8-speed", type=int, help="libvpx's speed for aiortc's VP8 coder instead of its -6")
    args = p.parse_args()
    if args.vp8_speed is not None:
        set_vp8_speed(args.vp8_speed)
    aioice_ice.get_host_addresses = lambda use_ipv4, use_ipv6: [args.addr]
    aiortc_codecs.add()
    watch_dtmf()
    if args.bench == "connect":
        asyncio.run(bench_connect(args.rounds))
    elif args.bench == "stream":
        asyncio.run(bench_stream(args.seconds))
    elif args.bench == "video":
        asyncio.run(bench_video(args.seconds, args.fps, args.bytes))
    else:
        asyncio.run(serve(args))


if __name__ == "__main__":
    main()
