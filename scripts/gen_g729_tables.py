#!/usr/bin/env python3
"""Writes media/codecs/g729_tables.{h,cpp} from the G.729 A/B constant tables in shared/data.

Usage: scripts/gen_g729_tables.py [shared-data-dir]   (default: ../shared/data next to the repo)
The output is committed; run again only when the table set changes.
"""
import os
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, '..', 'shared', 'data')
tables = os.path.join(data, 'codecs', 'tables')

# (directory, file, our name, comment)
TABLES = [
    ('g729a', 'hamwindow', 'kG729Window', 'LP analysis window, Q15'),
    ('g729b', 'lag_h', 'kG729LagWindowHi', 'lag window for r(1)..r(12), high part'),
    ('g729b', 'lag_l', 'kG729LagWindowLo', 'lag window for r(1)..r(12), low part'),
    ('g729a', 'table', 'kG729CosTable', 'cos(x) in Q15, 65 points'),
    ('g729a', 'slope', 'kG729AcosSlope', 'slope for acos, Q12 (with kG729CosTable)'),
    ('g729a', 'table2', 'kG729CosTable2', 'cos(x) in Q15, 64 points'),
    ('g729a', 'slope_cos', 'kG729CosSlope2', 'slope for cos, Q19 (with kG729CosTable2)'),
    ('g729a', 'slope_acos', 'kG729AcosSlope2', 'slope for acos, Q12 (with kG729CosTable2)'),
    ('g729a', 'lspcb1', 'kG729LspCb1', 'first-stage LSP codebook, Q13'),
    ('g729a', 'lspcb2', 'kG729LspCb2', 'second-stage LSP codebook, Q13'),
    ('g729a', 'fg', 'kG729LspMa', 'MA predictors of the two LSP modes, Q15'),
    ('g729a', 'fg_sum', 'kG729LspMaSum', '1 - sum of the MA predictors, Q15'),
    ('g729a', 'fg_sum_inv', 'kG729LspMaSumInv', 'inverse of kG729LspMaSum, Q12'),
    ('g729a', 'grid', 'kG729Grid', 'cosine grid of the LSP root search, Q15'),
    ('g729a', 'inter_3l', 'kG729Inter3', '1/3-sample interpolation filter, Q15'),
    ('g729a', 'pred', 'kG729GainPred', 'MA gain predictor, Q13'),
    ('g729a', 'gbk1', 'kG729GainCb1', 'gain codebook stage 1 (Q14, Q13)'),
    ('g729a', 'gbk2', 'kG729GainCb2', 'gain codebook stage 2 (Q14, Q13)'),
    ('g729a', 'map1', 'kG729GainMap1', 'gain index map 1'),
    ('g729a', 'map2', 'kG729GainMap2', 'gain index map 2'),
    ('g729a', 'imap1', 'kG729GainImap1', 'inverse gain index map 1'),
    ('g729a', 'imap2', 'kG729GainImap2', 'inverse gain index map 2'),
    ('g729a', 'coef', 'kG729GainCoef', 'gain pre-selection coefficients'),
    ('g729a', 'L_coef', 'kG729GainCoefL', 'gain pre-selection coefficients, 32 bit'),
    ('g729a', 'thr1', 'kG729GainThr1', 'gain pre-selection thresholds, Q14'),
    ('g729a', 'thr2', 'kG729GainThr2', 'gain pre-selection thresholds, Q15'),
    ('g729a', 'b100', 'kG729PostB', 'output high-pass numerator, Q13'),
    ('g729a', 'a100', 'kG729PostA', 'output high-pass denominator, Q13'),
    ('g729a', 'b140', 'kG729PreB', 'input high-pass numerator (halved), Q12'),
    ('g729a', 'a140', 'kG729PreA', 'input high-pass denominator, Q12'),
    ('g729a', 'bitsno', 'kG729SpeechBits', 'bits of the 11 speech parameters'),
    ('g729a', 'tab_zone', 'kG729TameZone', 'taming zone per pitch delay'),
    ('g729a', 'freq_prev_reset', 'kG729LsfReset', 'initial LSF predictor memory, Q13'),
    ('g729a', 'lsp_old', 'kG729LspInit', 'initial previous LSP vector, Q15'),
    ('g729b', 'bitsno2', 'kG729SidBits', 'bits of the 4 SID parameters'),
    ('g729b', 'lbf_corr', 'kG729LowBandCorr', 'autocorrelation of the low-band filter'),
    ('g729b', 'shift_fx', 'kG729VadShift', 'start-up mean shifts'),
    ('g729b', 'factor_fx', 'kG729VadFactor', 'start-up mean factors'),
    ('g729b', 'fact', 'kG729SidFact', 'SID energy factors per stored count'),
    ('g729b', 'marg', 'kG729SidMarg', 'SID energy margins per stored count'),
    ('g729b', 'tab_Sidgain', 'kG729SidGain', 'SID gain table'),
    ('g729b', 'noise_fg_sum', 'kG729NoiseMaSum', 'noise predictors 1 - sum, Q15'),
    ('g729b', 'noise_fg_sum_inv', 'kG729NoiseMaSumInv', 'inverse of kG729NoiseMaSum, Q12'),
    ('g729b', 'PtrTab_1', 'kG729SidCb1', 'SID first stage: rows of kG729LspCb1'),
    ('g729b', 'Mp', 'kG729SidCb1Scale', 'SID first stage: error scale per predictor, Q15'),
    ('g729b', 'PtrTab_2', 'kG729SidCb2', 'SID second stage: rows of kG729LspCb2 per half'),
    ('g729b', 'lspSid', 'kG729LspSidInit', 'initial SID LSP vector of the decoder, Q15'),
]


def read(path):
    with open(path) as f:
        head = f.readline()
    fields = dict(p.strip().split(': ', 1) for p in head[1:].split(';'))
    dims = [int(d) for d in fields['dims'].split('x')]
    ctype = 'int32_t' if fields['type'] == 'Word32' else 'int16_t'
    with open(path) as f:
        f.readline()
        values = [int(v) for v in f.read().split()]
    n = 1
    for d in dims:
        n *= d
    assert n == len(values), path
    return ctype, dims, values


def body(dims, values, indent='  '):
    if len(dims) == 1:
        lines = []
        for i in range(0, len(values), 10):
            lines.append(indent + ', '.join(str(v) for v in values[i:i + 10]) + ',')
        return '\n'.join(lines)
    step = len(values) // dims[0]
    parts = []
    for i in range(dims[0]):
        parts.append(indent + '{\n' + body(dims[1:], values[i * step:(i + 1) * step], indent + '  ') + '\n' + indent + '},')
    return '\n'.join(parts)


hdr = ['// Generated by scripts/gen_g729_tables.py; do not edit.',
       '#pragma once', '', '#include <cstdint>', '']
src = ['// Generated by scripts/gen_g729_tables.py; do not edit.',
       '#include "media/codecs/g729_tables.h"', '']
for d, f, name, comment in TABLES:
    ctype, dims, values = read(os.path.join(tables, d, f + '.txt'))
    dimstr = ''.join('[%d]' % x for x in dims)
    hdr.append('// %s' % comment)
    hdr.append('extern const %s %s%s;' % (ctype, name, dimstr))
    src.append('const %s %s%s = {' % (ctype, name, dimstr))
    src.append(body(dims, values))
    src.append('};')
    src.append('')

out = os.path.join(root, 'media', 'codecs')
with open(os.path.join(out, 'g729_tables.h'), 'w') as f:
    f.write('\n'.join(hdr) + '\n')
with open(os.path.join(out, 'g729_tables.cpp'), 'w') as f:
    f.write('\n'.join(src))
