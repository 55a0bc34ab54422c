#!/usr/bin/env python3
"""Writes media/codecs/resampler_tables.cpp and .h: the resampler's Q15 filters.

Design (every type, both directions):
* Band edges relative to the lower of the two rates fs: pass-band 0 .. 0.4375 fs (3.5 kHz at
  8 kHz, 7 kHz at 16 kHz), stop-band from 0.55 fs (4.4 kHz, 8.8 kHz) up. The same edges serve
  8 and 16 kHz, so each type has one set of tables whatever the rates it runs at.
* Each conversion is the polyphase form of one symmetric (linear-phase) low-pass prototype at
  the rate where the two sides meet: P prototype samples per low-rate sample, P = D for D:1 and
  1:D, 3 for 3:2 and 2:3, 4 for 4:3 and 3:4, 8 for 8:3 and 3:8. The up-sampling ratios 2:3 and
  3:4 use the branches of 1:3 and 1:4.
* The prototype spans SPAN low-rate samples: that sets the attenuation and the delay (SPAN / 2
  low-rate samples, 2.5 ms at 8 kHz).
* It is first designed in floating point as an equiripple filter (Parks-McClellan: Remez
  exchange on a dense grid with barycentric interpolation), the stop-band weighted against the
  pass-band (STOP_WEIGHT).
* Rounding its taps to Q15 one by one would cost 10 dB and more in the stop-band. Instead the
  taps are made integers one at a time from the outer ends inwards, and after each the ones still
  free are fitted again by weighted least squares over both bands (every branch's DC gain held
  at 32768), so that they absorb the rounding error. Each branch's DC gain is then put right to
  exactly 32768 on its middle tap (or largest tap, or largest pair), and a few rounds of +-1
  changes keep those that lower the worst stop-band level without raising the pass-band error.
* A branch is the prototype at the branch's offset; mirrored branches (1/3 and 2/3, ...) and
  symmetric filters are stored once.
* The script measures every result on a fine grid and stops when a table misses 0.5 dB in the
  pass-band or 72 dB in the stop-band, or when a full-scale input could overflow a partial sum.

Run it from the repository root (about half a minute); the output is committed.
"""
import math
import sys

PASS = 0.4375  # pass-band edge, in units of the low rate
STOP = 0.55  # stop-band edge
SPAN = 40  # prototype span in low-rate samples (even)
MIN_STOP_DB = 72.0
MAX_PASS_DB = 0.5
# Weight of the stop-band against the pass-band. Rounding to Q15 costs far more in the stop-band
# than the design leaves, so most types lean on it; the 2:1 and 1:2 pair, which the audio path runs
# both ways, stays closer to balanced so that a round trip keeps its pass-band.
STOP_WEIGHT = 16.0
ROUND_TRIP_STOP_WEIGHT = 4.0


# ---------------------------------------------------------------------------------------------
# Equiripple design of a symmetric odd-length filter, A(w) = sum_k a_k cos(k w).

def barycentric(x):
    """Weights 1 / prod(x_k - x_i), all scaled by one common factor (products kept as logs)."""
    logs, signs = [], []
    for k, xk in enumerate(x):
        lg, sg = 0.0, 1
        for i, xi in enumerate(x):
            if i != k:
                d = xk - xi
                lg += math.log(abs(d))
                sg = -sg if d < 0 else sg
        logs.append(-lg)
        signs.append(sg)
    top = max(logs)
    return [s * math.exp(lg - top) for s, lg in zip(signs, logs)]


def remez(order, bands, density=16):
    """Minimax coefficients a_0 .. a_order; bands = [(f1, f2, desired, weight)], f in cycles
    per sample of the prototype. Returns the symmetric impulse response (2 order + 1 taps)."""
    total = sum(f2 - f1 for f1, f2, _, _ in bands)
    grid = []  # (w, desired, weight, band)
    for b, (f1, f2, d, wt) in enumerate(bands):
        n = max(2, int(round(density * (order + 1) * (f2 - f1) / total)))
        grid += [(2 * math.pi * (f1 + (f2 - f1) * i / (n - 1)), d, wt, b) for i in range(n)]
    xs = [math.cos(g[0]) for g in grid]
    r = order + 2
    ext = [int(round(i * (len(grid) - 1) / (r - 1))) for i in range(r)]
    for _ in range(100):
        x = [xs[i] for i in ext]
        bw = barycentric(x)
        num = sum(bw[k] * grid[ext[k]][1] for k in range(r))
        den = sum(bw[k] * (-1) ** k / grid[ext[k]][2] for k in range(r))
        delta = num / den
        nodes = x[:-1]
        values = [grid[ext[k]][1] - (-1) ** k * delta / grid[ext[k]][2] for k in range(r - 1)]
        weights = barycentric(nodes)

        def amp(xv):
            s1 = s2 = 0.0
            for xk, ck, wk in zip(nodes, values, weights):
                d = xv - xk
                if abs(d) < 1e-15:
                    return ck
                s1 += wk / d * ck
                s2 += wk / d
            return s1 / s2

        err = [g[2] * (amp(xv) - g[1]) for g, xv in zip(grid, xs)]
        found = []
        for i, e in enumerate(err):
            left = i > 0 and grid[i - 1][3] == grid[i][3]
            right = i < len(grid) - 1 and grid[i + 1][3] == grid[i][3]
            if left and abs(err[i - 1]) > abs(e) and (err[i - 1] > 0) == (e > 0):
                continue
            if right and abs(err[i + 1]) >= abs(e) and (err[i + 1] > 0) == (e > 0):
                continue
            found.append(i)

        def merge(idx):
            out = []
            for i in idx:
                if out and (err[out[-1]] > 0) == (err[i] > 0):
                    if abs(err[i]) > abs(err[out[-1]]):
                        out[-1] = i
                else:
                    out.append(i)
            return out

        alt = merge(found)
        while len(alt) > r:
            if len(alt) == r + 1:
                alt.pop(0 if abs(err[alt[0]]) < abs(err[alt[-1]]) else -1)
            else:
                alt.pop(min(range(len(alt)), key=lambda j: abs(err[alt[j]])))
                alt = merge(alt)
        if len(alt) < r:
            sys.exit("remez: the exchange lost the alternation")
        done = alt == ext or max(abs(err[i]) for i in alt) - abs(delta) < 1e-6 * abs(delta)
        ext = alt
        if done:
            break
    a = []
    samples = [amp(math.cos(math.pi * m / order)) for m in range(order + 1)]
    for k in range(order + 1):
        s = sum((0.5 if m in (0, order) else 1.0) * samples[m] * math.cos(math.pi * k * m / order)
                for m in range(order + 1))
        a.append(s * 2 / order * (0.5 if k in (0, order) else 1.0))
    return [a[order - m] / 2 for m in range(order)] + [a[0]] + [a[m] / 2 for m in range(1, order + 1)]


# ---------------------------------------------------------------------------------------------
# Conversions as polyphase forms of one prototype.

class Conversion:
    """The polyphase form of one prototype. P prototype samples per low-rate sample, U per
    history sample, history length n, and every branch's centre (in history samples: the k-th
    oldest sample sits at k). Branch j's tap k is the prototype at time k - centres[j]; a branch
    listed in `mirrors` is another one read newest first and is not stored."""

    def __init__(self, name, p, u, n, centres, mirrors=None, stop_weight=STOP_WEIGHT, up=False):
        self.name, self.p, self.u, self.n, self.centres, self.up = name, p, u, n, centres, up
        self.mirrors = mirrors or {}  # branch -> the branch it mirrors
        self.stop_weight = stop_weight
        times = [int(round((k - c) * u)) for c in centres for k in range(n)]
        self.half = min(max(times), -min(times))  # symmetric about time 0
        self.h = None

    def index(self, j, k):
        m = (k - self.centres[j]) * self.u + self.half
        mi = int(round(m))
        assert abs(m - mi) < 1e-9
        return mi if 0 <= mi < 2 * self.half + 1 else None

    def design(self):
        self.h = remez(self.half, [(0, PASS / self.p, 1.0, 1.0), (STOP / self.p, 0.5, 0.0, self.stop_weight)])

    def delay(self):
        """Low-rate samples from an input to the output that reproduces it. Down-sampling: the
        first output of a block is centred centres[0] samples after the oldest of the history,
        whose newest is the block's first input; up-sampling: branch A, the (n/2)-th oldest."""
        if self.up:
            return self.n // 2
        lag = (self.n - 1 - self.centres[0]) * self.u / self.p
        if abs(lag - round(lag)) > 1e-9:
            sys.exit("%s: a delay of %.3f low-rate samples" % (self.name, lag))
        return int(round(lag))

    def own(self):
        return [j for j in range(len(self.centres)) if j not in self.mirrors]

    def symmetric_length(self, j):
        """n when the branch is symmetric, n - 1 when it is symmetric with a trailing 0, else 0."""
        c2 = 2 * self.centres[j]
        return self.n if abs(c2 - (self.n - 1)) < 1e-9 else (self.n - 1 if abs(c2 - (self.n - 2)) < 1e-9 else 0)


def solve(a, b):
    """Solves a x = b for a symmetric positive definite a (Cholesky)."""
    n = len(b)
    low = [[0.0] * n for _ in range(n)]
    for i in range(n):
        li = low[i]
        for j in range(i + 1):
            lj = low[j]
            s = a[i][j] - sum(li[k] * lj[k] for k in range(j))
            li[j] = math.sqrt(s) if i == j else s / lj[j]
    y = [0.0] * n
    for i in range(n):
        y[i] = (b[i] - sum(low[i][k] * y[k] for k in range(i))) / low[i][i]
    x = [0.0] * n
    for i in range(n - 1, -1, -1):
        x[i] = (y[i] - sum(low[k][i] * x[k] for k in range(i + 1, n))) / low[i][i]
    return x


def quantise(conv):
    """Integer taps of the symmetric prototype, one at a time from the outer ends inwards; after
    each, the taps still free are fitted again (weighted least squares over both bands, every
    branch's DC gain held near 32768) so that they absorb its rounding error."""
    half = conv.half
    fp, fs = grids(conv, points=4 * (half + 1))
    freqs = [(f, 1.0, conv.u * 32768.0) for f in fp] + [(f, conv.stop_weight, 0.0) for f in fs]
    size = half + 1  # u[0] the middle tap, u[m] the pair half - m, half + m
    gram = [[0.0] * size for _ in range(size)]
    rhs = [0.0] * size
    for f, w, d in freqs:
        basis = [1.0] + [2 * math.cos(2 * math.pi * f * m) for m in range(1, size)]
        for i in range(size):
            bi = w * w * basis[i]
            rhs[i] += bi * d
            row = gram[i]
            for j in range(size):
                row[j] += bi * basis[j]
    # The DC gain of each branch: which unknowns its taps are.
    penalty = 1e3 * len(freqs)
    for j in conv.own():
        dc = [0.0] * size
        for k in range(conv.n):
            m = conv.index(j, k)
            if m is not None:
                dc[abs(m - half)] += 1
        for i in range(size):
            rhs[i] += penalty * dc[i] * 32768.0
            for k in range(size):
                gram[i][k] += penalty * dc[i] * dc[k]
    fixed = {}
    free = list(range(size))
    while free:
        sub = [[gram[i][k] for k in free] for i in free]
        b = [rhs[i] - sum(gram[i][k] * v for k, v in fixed.items()) for i in free]
        x = solve(sub, b)
        # Fix the outermost free tap.
        i = free.pop()
        fixed[i] = float(round(x[len(free)]))
    taps = [0] * (2 * half + 1)
    for m, v in fixed.items():
        taps[half - m] = taps[half + m] = int(v)
    return taps


def branches_from(conv, taps):
    """Each stored branch from the integer prototype, its DC gain put right on its anchor."""
    out = {}
    for j in conv.own():
        q = [taps[m] if m is not None else 0 for m in (conv.index(j, k) for k in range(conv.n))]
        group = anchor(q, conv.symmetric_length(j))
        rest = 32768 - sum(q)
        if rest % len(group):
            sys.exit("%s: cannot put a DC gain of 32768 on a symmetric branch" % conv.name)
        for t in group:
            q[t] += rest // len(group)
        out[j] = q
    return out


def anchor(q, sym):
    """The taps that take the DC correction: the middle one, the largest pair or the largest."""
    if sym % 2 == 1:
        return [(sym - 1) // 2]
    if sym:
        peak = max(range(sym // 2), key=lambda k: abs(q[k]))
        return [peak, sym - 1 - peak]
    return [max(range(len(q)), key=lambda k: abs(q[k]))]


# ---------------------------------------------------------------------------------------------
# Measurement of the whole prototype made of the rounded branches.

def all_branches(conv, stored_branches):
    out = dict(stored_branches)
    for j, i in conv.mirrors.items():
        out[j] = list(reversed(out[i]))
    return out


def assemble(conv, stored_branches):
    h = [0.0] * (2 * conv.half + 1)
    for j, taps in all_branches(conv, stored_branches).items():
        for k, c in enumerate(taps):
            m = conv.index(j, k)
            if m is not None:
                h[m] = c / 32768.0
            elif c != 0:
                sys.exit("%s: a tap outside the prototype" % conv.name)
    return h


def grids(conv, points=1200):
    fp = [PASS / conv.p * i / (points // 4) for i in range(points // 4 + 1)]
    fs = [STOP / conv.p + (0.5 - STOP / conv.p) * i / points for i in range(points + 1)]
    return fp, fs


def response(h, freqs):
    """|H| at each frequency (cycles per prototype sample)."""
    out = []
    for f in freqs:
        w = 2 * math.pi * f
        re = sum(c * math.cos(w * m) for m, c in enumerate(h))
        im = sum(c * math.sin(w * m) for m, c in enumerate(h))
        out.append(math.hypot(re, im))
    return out


def measure(conv, h, fp, fs):
    """Worst pass-band deviation and worst stop-band level, in dB against the DC gain."""
    dc = response(h, [0.0])[0]
    pdev = max(abs(20 * math.log10(a / dc)) for a in response(h, fp))
    stop = max(20 * math.log10(a / dc + 1e-12) for a in response(h, fs))
    return pdev, stop


def polish(conv, branches, fp, fs, rounds=12):
    """+-1 changes on the rounded taps, with the opposite change on the branch's DC anchor, kept
    when they lower the worst stop-band level of the whole symmetric prototype without raising
    its worst pass-band deviation."""
    h = assemble(conv, branches)
    mid = conv.half
    freqs = fp + fs
    cosines = [[math.cos(2 * math.pi * f * (m - mid)) for f in freqs] for m in range(len(h))]
    amp = [sum(h[m] * cosines[m][i] for m in range(len(h))) for i in range(len(freqs))]
    scale = amp[0]
    mirrored = {i: j for j, i in conv.mirrors.items()}
    npass = len(fp)

    def cost(a):
        return max(abs(v) for v in a[npass:]) / scale

    def pass_error(a):
        return max(abs(v / scale - 1) for v in a[:npass])

    def places(j, taps):
        # Prototype positions that change with these taps of branch j (its mirror twin included).
        out = [conv.index(j, t) for t in taps]
        if j in mirrored:
            out += [conv.index(mirrored[j], conv.n - 1 - t) for t in taps]
        return [m for m in out if m is not None]

    best, limit = cost(amp), pass_error(amp)
    for _ in range(rounds):
        improved = False
        for j, taps in branches.items():
            sym = conv.symmetric_length(j)
            anch = anchor(taps, sym)
            for k in range(sym // 2 if sym else conv.n):
                group = [k, sym - 1 - k] if sym else [k]
                if set(group) & set(anch) or conv.index(j, k) is None or len(group) < len(anch):
                    continue
                ratio = len(group) // len(anch)
                change = [0.0] * len(freqs)
                for m in places(j, group):
                    row = cosines[m]
                    for i in range(len(freqs)):
                        change[i] += row[i]
                for m in places(j, anch):
                    row = cosines[m]
                    for i in range(len(freqs)):
                        change[i] -= ratio * row[i]
                for step in (1, -1):
                    trial = [a + step / 32768.0 * c for a, c in zip(amp, change)]
                    c = cost(trial)
                    if c < best and pass_error(trial) <= limit:
                        best, amp = c, trial
                        for t in group:
                            taps[t] += step
                        for t in anch:
                            taps[t] -= ratio * step
                        improved = True
                        break
        if not improved:
            break
    return branches


# ---------------------------------------------------------------------------------------------
# The tables.

def decimator(name, d, stop_weight=STOP_WEIGHT):
    n = d * SPAN + 1
    return Conversion(name, d, 1, n, [(n - 1) / 2], stop_weight=stop_weight)


def interpolator(name, p, stop_weight=STOP_WEIGHT):
    # History n: branch A reproduces the (n/2)-th oldest sample, branch m/p lies m/p of a sample
    # later; the branches past the half are the early ones read newest first.
    n = SPAN
    return Conversion(name, p, p, n, [n / 2 - 1 + m / p for m in range(p)],
                      {m: p - m for m in range(p) if 2 * m > p}, stop_weight, up=True)


def rational_down(name, p, u, n, offsets, mirrors=None):
    return Conversion(name, p, u, n, [(n - 1) / 2 + o for o in offsets], mirrors)


def build():
    """(conversion, [(table name, comment, branches, stored form)]); stored forms: 'odd' = the
    first half and the middle tap, 'even' = the first half, 'full' = every tap (a tuple of
    branches makes a two-dimensional table)."""
    return [
        (decimator("2:1", 2, ROUND_TRIP_STOP_WEIGHT), [("kDown0", "2:1, the last tap the middle", 0, "odd")]),
        (decimator("3:1", 3), [("kDown1", "3:1, the last tap the middle", 0, "odd")]),
        (decimator("4:1", 4), [("kDown2", "4:1, the last tap the middle", 0, "odd")]),
        (decimator("6:1", 6), [("kDown3", "6:1, the last tap the middle", 0, "odd")]),
        # 3:2: output 1 centred on a history sample (symmetric with a trailing 0), output 2 half
        # a sample later (even symmetric). The history lengths of the rational types are near
        # SPAN low-rate samples and give a whole number of low-rate samples of delay.
        (rational_down("3:2", 3, 2, 60, [-0.5, 0.0]),
         [("kDown4First", "3:2, first output of a block", 0, "full"),
          ("kDown4Second", "3:2, second output (symmetric half)", 1, "even")]),
        # 4:3 and 8:3: three branches a third of a sample apart around the middle of an odd
        # history; the two outer ones mirror each other.
        (rational_down("4:3", 4, 3, 51, [-1 / 3, 0.0, 1 / 3], {2: 0}),
         [("kDown5", "4:3, branches 1 to 3", (0, 1, 2), "full")]),
        (rational_down("8:3", 8, 3, 107, [-1 / 3, 1 / 3, 0.0], {1: 0}),
         [("kDown6", "8:3, branches 1 to 3", (0, 1, 2), "full")]),
        (interpolator("1:2", 2, ROUND_TRIP_STOP_WEIGHT),
         [("kUp2Aligned", "1:2, branch A", 0, "full"), ("kUp2Half", "1:2, half-sample branch (symmetric half)", 1, "even")]),
        (interpolator("1:3", 3),
         [("kUp3Aligned", "1:3 and 2:3, branch A", 0, "full"), ("kUp3Third", "1:3 and 2:3, branch 1/3", 1, "full")]),
        (interpolator("1:4", 4),
         [("kUp4Aligned", "1:4 and 3:4, branch A", 0, "full"), ("kUp4Quarter", "1:4 and 3:4, branch 1/4", 1, "full"),
          ("kUp4Half", "1:4 and 3:4, half-sample branch (symmetric half)", 2, "even")]),
        (interpolator("1:6", 6),
         [("kUp6Aligned", "1:6, branch A", 0, "full"), ("kUp6Sixth", "1:6, branch 1/6", 1, "full"),
          ("kUp6Third", "1:6, branch 1/3", 2, "full"), ("kUp6Half", "1:6, half-sample branch (symmetric half)", 3, "even")]),
        (interpolator("3:8", 8),
         [("kUp8Aligned", "3:8, branch A", 0, "full"), ("kUp8Eighth", "3:8, branch 1/8", 1, "full"),
          ("kUp8Quarter", "3:8, branch 1/4", 2, "full"), ("kUp8ThreeEighths", "3:8, branch 3/8", 3, "full"),
          ("kUp8Half", "3:8, half-sample branch (symmetric half)", 4, "even")]),
    ]


def check_headroom(name, taps):
    # Inputs are 16-bit. The dot product keeps four 32-bit partial sums (taps k with k mod 8 in
    # {2l, 2l + 1} go to sum l, in either reading order) and adds them up in 64 bits; each partial
    # sum must stay inside 32 bits for any input.
    for order in (taps, list(reversed(taps))):
        for lane in range(4):
            if sum(abs(c) for k, c in enumerate(order) if k % 8 // 2 == lane) * 32768 >= 2 ** 31:
                sys.exit("%s: a 32-bit partial sum could overflow" % name)


def stored(taps, form):
    if form == "odd":
        return taps[: (len(taps) + 1) // 2]
    if form == "even":
        return taps[: len(taps) // 2]
    return taps


def fmt(values):
    return ["    " + ", ".join(str(v) for v in values[i:i + 12]) + "," for i in range(0, len(values), 12)]


def main():
    body, header, report = [], [], []
    sizes, delays = {}, {}
    for conv, tables in build():
        conv.design()
        branches = branches_from(conv, quantise(conv))
        fp, fs = grids(conv)
        before = measure(conv, assemble(conv, branches), fp, fs)
        branches = polish(conv, branches, fp, fs)
        pdev, stop = measure(conv, assemble(conv, branches), fp, fs)
        report.append("%-4s history %3d: pass-band within %.4f dB, stop-band %.1f dB (%.1f dB before the +-1 rounds)"
                      % (conv.name, conv.n, pdev, -stop, -before[1]))
        print(report[-1], file=sys.stderr, flush=True)
        if pdev > MAX_PASS_DB or -stop < MIN_STOP_DB:
            sys.exit("%s misses the target: %s" % (conv.name, report[-1]))
        branches = all_branches(conv, branches)
        sizes[conv.name] = conv.n
        delays[conv.name] = conv.delay()
        for name, what, which, form in tables:
            group = which if isinstance(which, tuple) else (which,)
            values = []
            for j in group:
                if sum(branches[j]) != 32768:
                    sys.exit("%s: DC gain %d" % (name, sum(branches[j])))
                check_headroom(name, branches[j])
                values.append(stored(branches[j], form))
            body.append("// %s" % what)
            if isinstance(which, tuple):
                dims = "[%d][%d]" % (len(values), len(values[0]))
                body.append("const i16 %s%s = {" % (name, dims))
                for v in values:
                    body.append("    {")
                    body += ["    " + line for line in fmt(v)]
                    body.append("    },")
            else:
                dims = "[%d]" % len(values[0])
                body.append("const i16 %s%s = {" % (name, dims))
                body += fmt(values[0])
            body.append("};")
            body.append("")
            header.append("extern const i16 %s%s;" % (name, dims))
    text = "// Generated by scripts/gen_resampler_tables.py; Q15, oldest sample first.\n"
    text += '#include "media/codecs/resampler_tables.h"\n\n'
    text += "\n".join(body).rstrip() + "\n"
    with open("media/codecs/resampler_tables.cpp", "w") as f:
        f.write(text)
    h = "#pragma once\n"
    h += "// Q15 filters of the polyphase resampler (generated by scripts/gen_resampler_tables.py with its\n"
    h += "// design notes). Symmetric filters keep their first half only (an odd length ends with the\n"
    h += "// middle tap).\n"
    h += '#include "sdk/common/base/types.h"\n\n'
    h += "// History lengths: down-sampling 2:1, 3:1, 4:1, 6:1, 3:2, 4:3, 8:3; up-sampling (every type).\n"
    h += "constexpr u16 kResamplerDownLengths[7] = {%s};\n" % ", ".join(
        str(sizes[n]) for n in ("2:1", "3:1", "4:1", "6:1", "3:2", "4:3", "8:3"))
    h += "constexpr u16 kResamplerUpLength = %d;\n" % SPAN
    h += "// Delays in low-rate samples (down-sampling by type; up-sampling, every type).\n"
    h += "constexpr u16 kResamplerDownDelays[7] = {%s};\n" % ", ".join(
        str(delays[n]) for n in ("2:1", "3:1", "4:1", "6:1", "3:2", "4:3", "8:3"))
    up = set(delays[n] for n in ("1:2", "1:3", "1:4", "1:6", "3:8"))
    if len(up) != 1:
        sys.exit("the up-samplers differ in delay")
    h += "constexpr u16 kResamplerUpDelay = %d;\n\n" % up.pop()
    h += "\n".join(header) + "\n"
    with open("media/codecs/resampler_tables.h", "w") as f:
        f.write(h)


main()
