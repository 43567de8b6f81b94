#!/usr/bin/env python3
"""Compares two 32-bit float WAV files sample by sample.

    compare-wav.py <expected.wav> <actual.wav> <tolerance>

Passes (status 0) when both have the same rate, channel count and length and no sample differs
by more than the tolerance; prints the largest difference either way.
"""

import array
import struct
import sys

WAVE_FORMAT_IEEE_FLOAT = 3
WAVE_FORMAT_EXTENSIBLE = 0xFFFE


class WavError(Exception):
    pass


def read_float_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 12 or data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise WavError(f"{path}: not a RIFF/WAVE file")

    fmt = None
    samples = None
    pos = 12
    while pos + 8 <= len(data):
        chunk_id = data[pos:pos + 4]
        (size,) = struct.unpack_from("<I", data, pos + 4)
        body = data[pos + 8:pos + 8 + size]
        if len(body) < size:
            raise WavError(f"{path}: chunk {chunk_id!r} is cut short")
        if chunk_id == b"fmt ":
            fmt = body
        elif chunk_id == b"data":
            samples = body
        pos += 8 + size + (size & 1)

    if fmt is None or samples is None:
        raise WavError(f"{path}: no fmt or data chunk")
    tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", fmt, 0)
    if tag == WAVE_FORMAT_EXTENSIBLE and len(fmt) >= 26:
        (tag,) = struct.unpack_from("<H", fmt, 24)
    if tag != WAVE_FORMAT_IEEE_FLOAT or bits != 32:
        raise WavError(f"{path}: not 32-bit float samples (format {tag}, {bits} bits)")
    if channels == 0 or len(samples) % (4 * channels) != 0:
        raise WavError(f"{path}: data does not hold whole frames")

    values = array.array("f")
    values.frombytes(samples)
    if sys.byteorder != "little":
        values.byteswap()
    return rate, channels, values


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    expected_path, actual_path, tolerance = argv[1], argv[2], float(argv[3])
    try:
        expected = read_float_wav(expected_path)
        actual = read_float_wav(actual_path)
    except (OSError, WavError) as error:
        print(f"compare-wav: {error}", file=sys.stderr)
        return 1

    (rate_e, channels_e, values_e), (rate_a, channels_a, values_a) = expected, actual
    if (rate_e, channels_e, len(values_e)) != (rate_a, channels_a, len(values_a)):
        print(f"compare-wav: shapes differ: {rate_e} Hz x {channels_e} ch x {len(values_e) // channels_e} "
              f"vs {rate_a} Hz x {channels_a} ch x {len(values_a) // channels_a}", file=sys.stderr)
        return 1
    if len(values_e) == 0:
        print("compare-wav: both files are empty", file=sys.stderr)
        return 1

    largest, where, identical = 0.0, 0, 0
    for i, (e, a) in enumerate(zip(values_e, values_a)):
        d = abs(e - a)
        if d == 0.0:
            identical += 1
        elif not d <= largest:  # also catches a NaN on either side
            largest, where = d, i
            if d != d:
                break

    frames = len(values_e) // channels_e
    summary = (f"{frames} frames x {channels_e} ch at {rate_e} Hz; largest difference {largest:.3g} "
               f"(frame {where // channels_e}, channel {where % channels_e}); "
               f"{identical} of {len(values_e)} samples identical")
    if not largest <= tolerance:
        print(f"FAIL: {summary}; tolerance {tolerance:g}", file=sys.stderr)
        return 1
    print(f"ok: {summary}; tolerance {tolerance:g}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
