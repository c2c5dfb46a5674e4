#!/usr/bin/env python3
"""Sees and hears an output folder of the stand-in NDI runtime, as a user would.

    python3 scripts/check-output.py FOLDER [--skip SECONDS] [--strict] [--judge-from SECOND]
                                           [--drift-ppm PPM]

Reads "video.tsv", "audio.tsv" and the sound recording ("audio-<rate>-<channels>ch.wav") that
the runtime writes, and prints a line per second of arrival: the pictures, the distinct and the
repeated ones (the same bytes as the picture before) and the gaps in their time stamps, the sound
blocks, the silent ones and the gaps in their time stamps, the tone's frequency and level in the
first channel, and the offset between picture and sound: the simulated device marks each whole
second with a white square in the picture and, from the same instant, 10 ms of its tone at half
amplitude; the offset is the sound mark's time stamp minus the picture mark's (positive: the
sound is late).

--strict then applies the main job's bar to the seconds that start --skip seconds (2 by default)
after the first picture of the source (the first with the simulated device's marker), leaving out
the last, partial second. Each second holds 59 to 61 pictures, at least 59 of them distinct, no
repeated picture and no gap in the pictures' or the sound's time stamps (a picture's stamp one
picture period, within 0.1 ms, after the one before; a block's where the block before ended); the
tone is at 1000 +- 2 Hz with no silent block; every device second's marks are found, in picture
and in sound, and paired within one picture (16.7 ms); and the whole holds 59.94 +- 0.5 distinct
pictures a second. It exits with 1 when one is not met, listing the failures, and its last line
says why.

Sound past the recording's cap (wav_frame -1) is judged by the runtime's own reading of its marks
(the sound_mark column), not by its tone.

--judge-from leaves out every second of arrival before the one given (the seconds of a
disturbance and the one after it). --drift-ppm tells the check that the device's clock runs that
many millionths fast (positive) or slow against the host's: the pictures the canvas then leaves
out (a stamp two periods after the one before) or shows twice are the drift's, not faults, while
there are at most as many as the drift accounts for (and two more) and at most one in a second;
the sound's bar is unchanged.
"""
import argparse
import array
import bisect
import math
import os
import signal
import struct
import sys

PICTURE_RATE = 60000 / 1001
# One picture period, in the time stamps' 100 ns.
PICTURE_PERIOD = 10000000 / PICTURE_RATE
# A picture's stamp further than this from one period after the one before is a gap (the
# stamps' microsecond rounding is 10).
PICTURE_STAMP_TOLERANCE = 1000
TONE_HZ = 1000.0
SECOND = 10000000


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
        self.pictures = self.distinct = self.repeated = self.picture_gaps = 0
        # Pictures left out or shown twice for a drifting device's clock (--drift-ppm).
        self.drift_pictures = 0
        self.blocks = self.silent = self.gaps = 0
        self.crossings = 0
        self.samples = 0
        self.energy = 0.0
        # Blocks past the sound recording's cap.
        self.unrecorded = 0
        self.offsets = []


# What a failure is about, in the order the last line tells them.
KINDS = [
    ('pictures', 'with too few or too many pictures'),
    ('repeated', 'with repeated pictures'),
    ('gap', 'with a time-stamp gap'),
    ('mark', 'without a mark found'),
    ('sync', 'with picture and sound apart'),
    ('silent', 'with silent sound blocks'),
    ('tone', 'with the tone off'),
    ('drift', 'with more than one picture left out or repeated for the drift'),
]


def scan_sound(folder, blocks, second):
    """Counts the blocks, their gaps and the tone per second; answers the sound marks as
    (time stamp, arrival) pairs: the ends of stretches at less than 60 % of the tone's level
    that last longer than a zero crossing does."""
    wavs = {}
    marks = []
    peak = 0.0
    last_loud_stamp = None
    quiet_run = 0
    previous_sample = 0.0
    expected = None
    for b in blocks:
        arrival = int(b['arrival_us'])
        s = second(arrival)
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
            # Past the recording's cap: the runtime's own reading of the mark.
            s.unrecorded += 1
            if int(b.get('sound_mark', -1)) >= 0:
                marks.append((int(b['sound_mark']), arrival))
            continue
        key = (rate, channels)
        if key not in wavs:
            path = os.path.join(folder, 'audio-%d-%dch.wav' % key)
            wavs[key] = read_wav(path) if os.path.exists(path) else (channels, array.array('f'))
        _, data = wavs[key]
        first = data[at * channels:(at + count) * channels:channels]
        crossings = 0
        energy = 0.0
        for i, x in enumerate(first):
            if previous_sample < 0.0 <= x:
                crossings += 1
            previous_sample = x
            energy += x * x
            a = x if x >= 0.0 else -x
            peak = max(a, peak * 0.99995)
            if a > 0.6 * peak:
                if quiet_run >= 240 and last_loud_stamp is not None:
                    marks.append((last_loud_stamp, arrival))
                quiet_run = 0
                last_loud_stamp = stamp + (i + 1) * 10000000 // rate
            elif peak > 0.01:
                quiet_run += 1
        s.crossings += crossings
        s.energy += energy
        s.samples += len(first)
    return marks


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('folder')
    parser.add_argument('--skip', type=float, default=2.0,
                        help='seconds after the source\'s first picture that the bar leaves out')
    parser.add_argument('--strict', action='store_true', help='exit with 1 unless the main job\'s bar is met')
    parser.add_argument('--judge-from', type=float, default=0.0,
                        help='judge no second of arrival before this one (after a stall, say)')
    parser.add_argument('--drift-ppm', type=float, default=0.0,
                        help='the device\'s clock offset: pictures left out or repeated for it are allowed')
    args = parser.parse_args()

    pictures = read_tsv(os.path.join(args.folder, 'video.tsv'))
    blocks = read_tsv(os.path.join(args.folder, 'audio.tsv'))
    if not pictures or not blocks:
        print('FAILED: %s: no video.tsv or audio.tsv with lines' % args.folder)
        return 1

    seconds = {}

    def second(arrival_us):
        return seconds.setdefault(arrival_us // 1000000, Second())

    source = [int(p['arrival_us']) for p in pictures if int(p['marker_x']) >= 0]
    start_us = (source[0] if source else 0) + args.skip * 1e6

    # Pictures, and the picture marks as (time stamp, arrival). Time stamps are checked
    # from the source's first picture on (the placeholder's have a time line of their own).
    picture_marks = []
    previous_hash = None
    previous_mark = False
    previous_stamp = None
    judged_stamps = []
    # Where the pictures left out for a fast clock would have been: one may have carried a mark.
    left_out = []
    for p in pictures:
        arrival = int(p['arrival_us'])
        stamp = int(p['timestamp'])
        s = second(arrival)
        s.pictures += 1
        repeat = p['hash'] == previous_hash
        if repeat:
            if args.drift_ppm < 0:
                s.drift_pictures += 1
            else:
                s.repeated += 1
        else:
            s.distinct += 1
        previous_hash = p['hash']
        # A picture shown twice for a slow clock carries the tick's stamp: the next is judged
        # against the one before it.
        if source and arrival >= source[0] and not (repeat and args.drift_ppm < 0):
            if previous_stamp is not None and abs(stamp - previous_stamp - PICTURE_PERIOD) > PICTURE_STAMP_TOLERANCE:
                if args.drift_ppm > 0 and abs(stamp - previous_stamp - 2 * PICTURE_PERIOD) <= PICTURE_STAMP_TOLERANCE:
                    s.drift_pictures += 1
                    left_out.append(previous_stamp + PICTURE_PERIOD)
                else:
                    s.picture_gaps += 1
            previous_stamp = stamp
        mark = p['second_mark'] == '1'
        if mark and not previous_mark:
            picture_marks.append((stamp, arrival))
        previous_mark = mark

    sound_marks = scan_sound(args.folder, blocks, second)
    sound_stamps = sorted(m[0] for m in sound_marks)

    def nearest(stamps, stamp):
        """The stamp of stamps nearest stamp within half a second, or None."""
        i = bisect.bisect_left(stamps, stamp)
        near = [m for m in stamps[max(0, i - 1):i + 1] if abs(m - stamp) < SECOND // 2]
        return min(near, key=lambda m: abs(m - stamp)) if near else None

    # Pair each picture mark with the nearest sound mark.
    unpaired_pictures = []
    for stamp, arrival in picture_marks:
        partner = nearest(sound_stamps, stamp)
        if partner is None:
            unpaired_pictures.append((stamp, arrival))
        else:
            second(arrival).offsets.append((partner - stamp) / 10000.0)
    picture_stamps = sorted(m[0] for m in picture_marks)
    unpaired_sounds = [(stamp, arrival) for stamp, arrival in sound_marks if nearest(picture_stamps, stamp) is None]

    print('second pictures distinct repeated gaps | blocks silent gaps  tone_Hz level_dBFS | offset_ms')
    last = max(seconds)
    judged = set(n for n in seconds if n * 1e6 >= start_us and n >= args.judge_from and n < last)
    failures = []

    def fail(n, kind, text):
        failures.append((n, kind, 'second %d: %s' % (n, text)))

    distinct = 0
    pairs = 0
    drift_pictures = 0
    for n in sorted(seconds):
        s = seconds[n]
        tone = s.crossings / (s.samples / float(blocks[0]['rate'])) if s.samples else float('nan')
        level = 10 * math.log10(s.energy / s.samples) if s.samples and s.energy > 0 else float('-inf')
        offsets = ' '.join('%+.1f' % o for o in s.offsets) or '-'
        print('%6d %8d %8d %8d %4d | %6d %6d %4d %8.1f %10.1f | %s' %
              (n, s.pictures, s.distinct, s.repeated, s.picture_gaps, s.blocks, s.silent, s.gaps, tone, level,
               offsets))
        if n not in judged:
            continue
        distinct += s.distinct
        pairs += len(s.offsets)
        if s.distinct < 59 or s.pictures > 61:
            fail(n, 'pictures', '%d pictures, %d distinct' % (s.pictures, s.distinct))
        if s.repeated:
            fail(n, 'repeated', '%d repeated pictures' % s.repeated)
        drift_pictures += s.drift_pictures
        if s.drift_pictures > 1:
            fail(n, 'drift', '%d pictures left out or repeated for the drift' % s.drift_pictures)
        if s.picture_gaps:
            fail(n, 'gap', '%d gaps in the pictures\' time stamps' % s.picture_gaps)
        if s.gaps:
            fail(n, 'gap', '%d gaps in the sound\'s time stamps' % s.gaps)
        if s.silent:
            fail(n, 'silent', '%d silent sound blocks' % s.silent)
        if s.unrecorded < s.blocks and (not s.samples or abs(tone - TONE_HZ) > 2.0):
            fail(n, 'tone', 'the tone is at %.1f Hz' % tone)
        for o in s.offsets:
            if abs(o) > 1000.0 / PICTURE_RATE:
                fail(n, 'sync', 'picture and sound %.1f ms apart' % o)

    # Every device second has its picture mark: between the first and the last judged picture,
    # no two marks (or a mark and either end) more than one and a half seconds apart.
    in_judged = [(int(p['timestamp']), int(p['arrival_us'])) for p in pictures
                 if int(p['arrival_us']) // 1000000 in judged]
    if in_judged:
        points = [in_judged[0]] + [m for m in picture_marks if m[1] // 1000000 in judged] + [in_judged[-1]]
        for (a_stamp, a_arrival), (b_stamp, b_arrival) in zip(points, points[1:]):
            apart = b_stamp - a_stamp
            if any(a_stamp < m < b_stamp for m in left_out):
                apart -= SECOND
            if apart > SECOND * 3 // 2:
                for k in range(1, max(1, int(round(apart / float(SECOND))) - 1) + 1):
                    n = min((a_arrival + k * 1000000) // 1000000, b_arrival // 1000000)
                    fail(n, 'mark', 'no picture mark (%.2f s of time stamps without one)' % (apart / float(SECOND)))
    for stamp, arrival in unpaired_pictures:
        if arrival // 1000000 in judged:
            fail(arrival // 1000000, 'mark', 'no sound mark for the picture mark at %d' % stamp)
    for stamp, arrival in unpaired_sounds:
        if any(abs(m - stamp) <= 2 * PICTURE_PERIOD for m in left_out):
            continue
        if arrival // 1000000 in judged:
            fail(arrival // 1000000, 'mark', 'no picture mark for the sound mark at %d' % stamp)
    failures.sort(key=lambda f: f[0])

    reasons = []
    if judged:
        rate = distinct / float(len(judged))
        print('from second %d: %.2f distinct pictures a second over %d s, %d marks paired' %
              (min(judged), rate, len(judged), pairs))
        if abs(rate - PICTURE_RATE) > 0.5:
            reasons.append('%.2f distinct pictures a second, not %.2f' % (rate, PICTURE_RATE))
        if pairs == 0:
            reasons.append('no picture mark found its sound mark')
        allowed = abs(args.drift_ppm) * 1e-6 * len(judged) * PICTURE_RATE + 2 if args.drift_ppm else 0
        if drift_pictures > allowed:
            reasons.append('%d pictures left out or repeated for the drift, more than %d' % (drift_pictures, allowed))
    else:
        reasons.append('no whole second %g s after the source\'s first picture' % args.skip)
    for kind, words in KINDS:
        hit = sorted(set(n for n, k, _ in failures if k == kind))
        if hit:
            reasons.append('%d second%s %s (first: %d)' % (len(hit), '' if len(hit) == 1 else 's', words, hit[0]))
    if args.strict and (failures or reasons):
        for _, _, text in failures[:40]:
            print('  ' + text)
        if len(failures) > 40:
            print('  ... and %d more' % (len(failures) - 40))
        print('FAILED: ' + '; '.join(reasons))
        return 1
    if args.strict:
        print('PASSED')
    return 0


if __name__ == '__main__':
    sys.exit(main())
