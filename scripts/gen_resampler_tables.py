#!/usr/bin/env python3
"""Writes media/codecs/resampler_tables.cpp: the resampler's Q15 filters.

Type 0 (2:1 and 1:2, the one the audio path uses) has fixed coefficients. The other types are
Hamming-windowed sinc low-pass designs with the cut-off at 0.9 of the lower rate's Nyquist
frequency, every filter and every polyphase branch scaled to a DC gain of exactly 32768.
Run it from the repository root; the output is committed.
"""
import math
import sys

DOWN0 = [-33, 41, 72, -51, -179, 30, 378, 101, -661, -449, 987, 1197, -1295, -2874, 1515, 10215, 14785]
UP_ALIGNED = [143, -358, 756, -1321, 1975, -2591, 3032, 29511, 3032, -2591, 1975, -1321, 756, -358, 143, 0]
UP_HALF = [82, -103, 62, 197, -893, 2385, -5735, 20393]


def kernel(t, fc, half_width):
    """Windowed sinc at offset t (input samples) with cut-off fc (cycles per input sample)."""
    if abs(t) > half_width:
        return 0.0
    x = 2 * fc * t
    s = 1.0 if x == 0 else math.sin(math.pi * x) / (math.pi * x)
    return 2 * fc * s * (0.54 + 0.46 * math.cos(math.pi * t / half_width))


def branch(centre, taps, fc, half_width):
    """Coefficients for the k-th oldest sample, k = 0 .. taps-1, of an output at index `centre`."""
    h = [kernel(centre - k, fc, half_width) for k in range(taps)]
    total = sum(h)
    q = [round(v / total * 32768) for v in h]
    peak = max(range(taps), key=lambda k: abs(q[k]))
    q[peak] += 32768 - sum(q)  # exact unit DC gain
    return q


def check_headroom(name, coeffs, paired):
    # Inputs are 16-bit. A stored symmetric half counts twice, but for an odd length its last
    # entry is the single middle tap.
    mags = [abs(c) for c in coeffs]
    gain = sum(mags) if not paired else 2 * sum(mags) - (mags[-1] if paired == "odd" else 0)
    worst = gain * 32768 + 16384
    if worst >= 2**31:
        sys.exit("%s: the 32-bit accumulator could overflow" % name)


def symmetric_half(full):
    """First half of a symmetric filter (with the middle tap when the length is odd), its DC
    gain put right on the largest stored tap."""
    n = len(full)
    half = full[: (n + 1) // 2]
    gain = 2 * sum(half) - (half[-1] if n % 2 else 0)
    peak = max(range(len(half)), key=lambda k: abs(half[k]))
    half[peak] += (32768 - gain) // (1 if (n % 2 and peak == len(half) - 1) else 2)
    return half


def decimator(factor):
    n = 16 * factor + 1
    return symmetric_half(branch((n - 1) / 2, n, 0.9 / (2 * factor), (n - 1) / 2))


def tables():
    out = []
    out.append(("kDown0", "2:1, 33 taps, c[16] the middle", DOWN0, "odd"))
    for t, f in ((1, 3), (2, 4), (3, 6)):
        out.append(("kDown%d" % t, "%d:1, %d taps, the last the middle" % (f, 16 * f + 1), decimator(f), "odd"))
    # 3:2 - branch 1 at index 11 (23 taps and a trailing 0), branch 2 half a sample later.
    fc4 = 0.9 * (1.0 / 3)
    b1 = branch(11, 23, fc4, 12) + [0]
    b2 = symmetric_half(branch(11.5, 24, fc4, 12))
    out.append(("kDown4First", "3:2, first output of a block", b1, False))
    out.append(("kDown4Second", "3:2, second output (symmetric half)", b2, "even"))
    # 4:3 and 8:3 - three branches a third of a sample apart around the history's middle.
    fc5 = 0.9 * (3.0 / 8)
    out.append(("kDown5", "4:3, branches 1 to 3", [branch(11.5 + d, 24, fc5, 12) for d in (-1 / 3, 0, 1 / 3)], False))
    fc6 = 0.9 * (3.0 / 16)
    out.append(("kDown6", "8:3, branches 1 to 3", [branch(23.5 + d, 48, fc6, 24) for d in (-1 / 3, 1 / 3, 0)], False))
    out.append(("kUpAligned", "branch A, reproduces the 8th-oldest sample", UP_ALIGNED, False))
    out.append(("kUpHalf", "half-sample branch (symmetric half)", UP_HALF, "even"))
    for name, frac, text in (("kUpEighth", 1 / 8, "1/8"), ("kUpSixth", 1 / 6, "1/6"), ("kUpQuarter", 1 / 4, "1/4"),
                             ("kUpThird", 1 / 3, "1/3"), ("kUpThreeEighths", 3 / 8, "3/8")):
        what = "branch %s of a sample after A (read newest first, it is branch 1 - %s)" % (text, text)
        out.append((name, what, branch(7 + frac, 16, 0.45, 8), False))
    return out


def fmt(values):
    lines = []
    for i in range(0, len(values), 12):
        lines.append("    " + ", ".join(str(v) for v in values[i:i + 12]) + ",")
    return lines


def main():
    body = []
    header = []
    for name, what, values, paired in tables():
        if isinstance(values[0], list):
            for i, v in enumerate(values):
                check_headroom(name, v, paired)
            dims = "[%d][%d]" % (len(values), len(values[0]))
            body.append("// %s" % what)
            body.append("const i16 %s%s = {" % (name, dims))
            for v in values:
                body.append("    {")
                body += ["    " + line for line in fmt(v)]
                body.append("    },")
        else:
            check_headroom(name, values, paired)
            dims = "[%d]" % len(values)
            body.append("// %s" % what)
            body.append("const i16 %s%s = {" % (name, dims))
            body += fmt(values)
        body.append("};")
        body.append("")
        header.append("extern const i16 %s%s;" % (name, dims))
    text = "// Generated by scripts/gen_resampler_tables.py; Q15, oldest sample first.\n"
    text += '#include "media/codecs/resampler_tables.h"\n\n'
    text += "\n".join(body).rstrip() + "\n"
    open("media/codecs/resampler_tables.cpp", "w").write(text)
    print("\n".join(header))


main()
