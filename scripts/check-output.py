#!/usr/bin/env python3
"""Sees and hears an output folder of the stand-in NDI runtime, as a user would.

    python3 scripts/check-output.py FOLDER [--skip SECONDS] [--strict]

Reads "video.tsv", "audio.tsv" and the sound recording ("audio-<rate>-<channels>ch.wav") that
the runtime writes, and prints a line per second of arrival: the pictures, the distinct and the
repeated ones (the same bytes as the picture before), the sound blocks, the silent ones and the
gaps in their time stamps, the tone's frequency and level in the first channel, and the offset
between picture and sound: the simulated device marks each whole second with a white square in
the picture and, from the same instant, 10 ms of its tone at half amplitude; the offset is the
sound mark's time stamp minus the picture mark's (positive: the sound is late).

--strict then applies the main job's bar to the seconds that start --skip seconds (2 by default)
after the first picture of the source (the first with the simulated device's marker), leaving out
the last, partial second: 59.94 +- 0.5 distinct pictures a second, no repeated picture, the tone
at 1000 +- 2 Hz in every second with no silent block, every mark within one picture (16.7 ms) of
its partner, and at least one mark pair. It exits with 1 and says why when one is not met.
"""
import argparse
import array
import math
import os
import signal
import struct
import sys

PICTURE_RATE = 60000 / 1001
TONE_HZ = 1000.0


def read_tsv(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        lines = f.read().splitlines()
    if not lines:
        return []
    names = lines[0].split('\t')
    rows = []
    for line in lines[1:]:
        fields = line.split('\t')
        if len(fields) == len(names):
            rows.append(dict(zip(names, fields)))
    return rows


def read_wav(path):
    """The samples of a 32-bit float WAV file the runtime wrote, interleaved."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:4] != b'RIFF' or data[8:12] != b'WAVE':
        raise ValueError(path + ' is not a WAV file')
    at = 12
    channels = 0
    samples = array.array('f')
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if tag == b'fmt ':
            kind, channels = struct.unpack('<HH', body[:4])
            bits = struct.unpack('<H', body[14:16])[0]
            if kind != 3 or bits != 32:
                raise ValueError(path + ' is not 32-bit float')
        elif tag == b'data':
            samples.frombytes(body[:len(body) // 4 * 4])
        at += 8 + size + (size & 1)
    return channels, samples


class Second:
    def __init__(self):
        self.pictures = self.distinct = self.repeated = 0
        self.blocks = self.silent = self.gaps = 0
        self.crossings = 0
        self.samples = 0
        self.energy = 0.0
        self.offsets = []


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('folder')
    parser.add_argument('--skip', type=float, default=2.0,
                        help='seconds after the source\'s first picture that the bar leaves out')
    parser.add_argument('--strict', action='store_true', help='exit with 1 unless the main job\'s bar is met')
    args = parser.parse_args()

    pictures = read_tsv(os.path.join(args.folder, 'video.tsv'))
    blocks = read_tsv(os.path.join(args.folder, 'audio.tsv'))
    if not pictures or not blocks:
        print('%s: no video.tsv or audio.tsv with lines' % args.folder)
        return 1

    seconds = {}

    def second(arrival_us):
        return seconds.setdefault(int(arrival_us) // 1000000, Second())

    # Pictures, and the time stamps (100 ns) of the picture marks.
    picture_marks = []
    previous_hash = None
    previous_mark = False
    for p in pictures:
        s = second(p['arrival_us'])
        s.pictures += 1
        if p['hash'] == previous_hash:
            s.repeated += 1
        else:
            s.distinct += 1
        previous_hash = p['hash']
        mark = p['second_mark'] == '1'
        if mark and not previous_mark:
            picture_marks.append(int(p['timestamp']))
        previous_mark = mark

    # Sound: the blocks' samples from the recording, the tone's zero
    # crossings and level, and the marks.
    wavs = {}
    sound_marks = []
    peak = 0.0
    last_loud_stamp = None
    quiet_run = 0
    previous_sample = 0.0
    expected = None
    for b in blocks:
        s = second(b['arrival_us'])
        s.blocks += 1
        rate, channels, count = int(b['rate']), int(b['channels']), int(b['samples'])
        stamp = int(b['timestamp'])
        if b['silent'] == '1':
            s.silent += 1
        tolerance = max(20, 10000000 // rate)
        if expected is not None and abs(stamp - expected) > tolerance:
            s.gaps += 1
        expected = stamp + count * 10000000 // rate
        at = int(b['wav_frame'])
        if at < 0:
            continue
        key = (rate, channels)
        if key not in wavs:
            path = os.path.join(args.folder, 'audio-%d-%dch.wav' % key)
            wavs[key] = read_wav(path) if os.path.exists(path) else (channels, array.array('f'))
        _, data = wavs[key]
        first = data[at * channels:(at + count) * channels:channels]
        for i, x in enumerate(first):
            if previous_sample < 0.0 <= x:
                s.crossings += 1
            previous_sample = x
            s.energy += x * x
            a = abs(x)
            # The tone's full level, and the stretches at less than 60 % of
            # it that last longer than a zero crossing does (the marks).
            peak = max(a, peak * 0.99995)
            if a > 0.6 * peak:
                if quiet_run >= 240 and last_loud_stamp is not None:
                    sound_marks.append(last_loud_stamp)
                quiet_run = 0
                last_loud_stamp = stamp + (i + 1) * 10000000 // rate
            elif peak > 0.01:
                quiet_run += 1
        s.samples += len(first)

    # Pair each picture mark with the nearest sound mark within half a second.
    for mark in picture_marks:
        near = [m for m in sound_marks if abs(m - mark) < 5000000]
        if not near:
            continue
        partner = min(near, key=lambda m: abs(m - mark))
        offset_ms = (partner - mark) / 10000.0
        arrival = next(int(p['arrival_us']) for p in pictures if int(p['timestamp']) == mark)
        second(arrival).offsets.append(offset_ms)

    print('second pictures distinct repeated | blocks silent gaps  tone_Hz level_dBFS | offset_ms')
    last = max(seconds)
    failures = []
    source = [int(p['arrival_us']) for p in pictures if int(p['marker_x']) >= 0]
    start_us = (source[0] if source else 0) + args.skip * 1e6
    judged = [n for n in sorted(seconds) if n * 1e6 >= start_us and n < last]
    distinct = 0
    pairs = 0
    for n in sorted(seconds):
        s = seconds[n]
        tone = s.crossings / (s.samples / float(blocks[0]['rate'])) if s.samples else float('nan')
        level = 10 * math.log10(s.energy / s.samples) if s.samples and s.energy > 0 else float('-inf')
        offsets = ' '.join('%+.1f' % o for o in s.offsets) or '-'
        print('%6d %8d %8d %8d | %6d %6d %4d %8.1f %10.1f | %s' %
              (n, s.pictures, s.distinct, s.repeated, s.blocks, s.silent, s.gaps, tone, level, offsets))
        if n not in judged:
            continue
        distinct += s.distinct
        pairs += len(s.offsets)
        if s.repeated:
            failures.append('second %d: %d repeated pictures' % (n, s.repeated))
        if s.silent:
            failures.append('second %d: %d silent sound blocks' % (n, s.silent))
        if not s.samples or abs(tone - TONE_HZ) > 2.0:
            failures.append('second %d: the tone is at %.1f Hz' % (n, tone))
        for o in s.offsets:
            if abs(o) > 1000.0 / PICTURE_RATE:
                failures.append('second %d: picture and sound %.1f ms apart' % (n, o))
    if judged:
        rate = distinct / float(len(judged))
        print('from second %d: %.2f distinct pictures a second over %d s, %d marks paired' %
              (judged[0], rate, len(judged), pairs))
        if abs(rate - PICTURE_RATE) > 0.5:
            failures.append('%.2f distinct pictures a second, not %.2f' % (rate, PICTURE_RATE))
        if pairs == 0:
            failures.append('no picture mark found its sound mark')
    else:
        failures.append('no whole second %g s after the source\'s first picture' % args.skip)
    if args.strict and failures:
        print('FAILED:')
        for f in failures[:40]:
            print('  ' + f)
        if len(failures) > 40:
            print('  ... and %d more' % (len(failures) - 40))
        return 1
    if args.strict:
        print('PASSED')
    return 0


if __name__ == '__main__':
    sys.exit(main())
