"""G.722 and G.729 for aiortc, which has neither: G.722 through ffmpeg's coder (python3-av), G.729
through bcg729 (libbcg729-0). add() puts both into aiortc's codec tables (G.722 at its static
payload type 9 with the 8000 clock of RFC 3551, G.729 at 18 without Annex B) and into the
functions its senders and receivers get their coders from.
"""
import audioop
import ctypes
import fractions

import av
from aiortc import rtcrtpreceiver, rtcrtpsender
from aiortc.codecs import CODECS
from aiortc.codecs.base import Decoder, Encoder
from aiortc.mediastreams import convert_timebase
from aiortc.rtcrtpparameters import RTCRtpCodecParameters

CLOCK = 8000  # the RTP clock of both


def mono_at(frame, rate, state):
    """The frame's samples as 16-bit mono at rate, and the resampler's state."""
    data = bytes(frame.planes[0])
    channels = len(frame.layout.channels)
    if frame.sample_rate != rate:
        data, state = audioop.ratecv(data, 2, channels, frame.sample_rate, rate, state)
    if channels == 2:
        data = audioop.tomono(data, 2, 1, 1)
    return data, state


class AudioEncoder(Encoder):
    def pack(self, packet):
        """An already coded packet passes as it is."""
        return [bytes(packet)], convert_timebase(packet.pts, packet.time_base, fractions.Fraction(1, CLOCK))


def audio_frame(data, rate, pts):
    frame = av.AudioFrame(format="s16", layout="mono", samples=len(data) // 2)
    frame.planes[0].update(data)
    frame.sample_rate = rate
    frame.pts = pts
    frame.time_base = fractions.Fraction(1, rate)
    return frame


class G722Encoder(AudioEncoder):
    def __init__(self):
        self.codec = av.CodecContext.create("g722", "w")
        self.codec.sample_rate = 16000
        self.codec.layout = "mono"
        self.codec.format = "s16"
        self.state = None

    def encode(self, frame, force_keyframe=False):
        data, self.state = mono_at(frame, 16000, self.state)
        # The coder may hold a short first frame back: nothing to send then.
        payload = b"".join(bytes(p) for p in self.codec.encode(audio_frame(data, 16000, None)))
        return ([payload] if payload else []), frame.pts * CLOCK // frame.sample_rate


class G722Decoder(Decoder):
    def __init__(self):
        self.codec = av.CodecContext.create("g722", "r")
        self.codec.sample_rate = 16000
        self.codec.layout = "mono"

    def decode(self, encoded_frame):
        if not encoded_frame.data:
            return []
        frames = self.codec.decode(av.Packet(encoded_frame.data))
        pts = encoded_frame.timestamp * 2
        out = []
        for f in frames:
            out.append(audio_frame(bytes(f.planes[0])[: f.samples * 2], 16000, pts))
            pts += f.samples
        return out


G729_FRAME = 80  # 10 ms at 8 kHz, 10 bytes coded
G729_BYTES = 10


class Bcg729:
    """The bcg729 functions, loaded once."""

    lib = None

    @classmethod
    def get(cls):
        if cls.lib is None:
            lib = ctypes.CDLL("libbcg729.so.0")
            lib.initBcg729EncoderChannel.restype = ctypes.c_void_p
            lib.initBcg729EncoderChannel.argtypes = [ctypes.c_uint8]
            lib.initBcg729DecoderChannel.restype = ctypes.c_void_p
            lib.initBcg729DecoderChannel.argtypes = []
            lib.bcg729Encoder.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int16),
                                          ctypes.POINTER(ctypes.c_uint8), ctypes.POINTER(ctypes.c_uint8)]
            lib.bcg729Decoder.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_uint8), ctypes.c_uint8,
                                          ctypes.c_uint8, ctypes.c_uint8, ctypes.c_uint8,
                                          ctypes.POINTER(ctypes.c_int16)]
            lib.closeBcg729EncoderChannel.argtypes = [ctypes.c_void_p]
            lib.closeBcg729DecoderChannel.argtypes = [ctypes.c_void_p]
            cls.lib = lib
        return cls.lib


class G729Encoder(AudioEncoder):
    def __init__(self):
        self.lib = Bcg729.get()
        self.channel = self.lib.initBcg729EncoderChannel(0)  # no VAD: Annex B is not negotiated
        self.state = None
        self.pending = b""

    def __del__(self):
        self.lib.closeBcg729EncoderChannel(self.channel)

    def encode(self, frame, force_keyframe=False):
        data, self.state = mono_at(frame, CLOCK, self.state)
        self.pending += data
        payload = b""
        while len(self.pending) >= G729_FRAME * 2:
            samples = (ctypes.c_int16 * G729_FRAME).from_buffer_copy(self.pending[: G729_FRAME * 2])
            self.pending = self.pending[G729_FRAME * 2:]
            bits = (ctypes.c_uint8 * G729_BYTES)()
            length = ctypes.c_uint8(0)
            self.lib.bcg729Encoder(self.channel, samples, bits, ctypes.byref(length))
            payload += bytes(bits)[: length.value]
        return ([payload] if payload else []), frame.pts * CLOCK // frame.sample_rate


class G729Decoder(Decoder):
    def __init__(self):
        self.lib = Bcg729.get()
        self.channel = self.lib.initBcg729DecoderChannel()

    def __del__(self):
        self.lib.closeBcg729DecoderChannel(self.channel)

    def decode(self, encoded_frame):
        data = encoded_frame.data
        pcm = b""
        while data:
            # 10-byte speech frames; a 2-byte rest is a comfort-noise frame of Annex B.
            n = G729_BYTES if len(data) >= G729_BYTES else len(data)
            bits = (ctypes.c_uint8 * n).from_buffer_copy(data[:n])
            data = data[n:]
            out = (ctypes.c_int16 * G729_FRAME)()
            self.lib.bcg729Decoder(self.channel, bits, n, 0, 1 if n == 2 else 0, 0, out)
            pcm += bytes(out)
        return [audio_frame(pcm, CLOCK, encoded_frame.timestamp)] if pcm else []


EXTRA = {
    "audio/g722": (RTCRtpCodecParameters(mimeType="audio/G722", clockRate=CLOCK, channels=1, payloadType=9),
                   G722Encoder, G722Decoder),
    "audio/g729": (RTCRtpCodecParameters(mimeType="audio/G729", clockRate=CLOCK, channels=1, payloadType=18,
                                         parameters={"annexb": "no"}),
                   G729Encoder, G729Decoder),
}


def add():
    for params, _, _ in EXTRA.values():
        if all(c.mimeType != params.mimeType for c in CODECS["audio"]):
            CODECS["audio"].append(params)
    get_encoder, get_decoder = rtcrtpsender.get_encoder, rtcrtpreceiver.get_decoder

    def encoder(codec):
        extra = EXTRA.get(codec.mimeType.lower())
        return extra[1]() if extra else get_encoder(codec)

    def decoder(codec):
        extra = EXTRA.get(codec.mimeType.lower())
        return extra[2]() if extra else get_decoder(codec)

    rtcrtpsender.get_encoder = encoder
    rtcrtpreceiver.get_decoder = decoder
