#!/usr/bin/env python3
"""The output check's verdicts on small output folders made here: a few seconds of what the
stand-in runtime writes for the simulated device ("video.tsv", "audio.tsv" and the WAV file),
clean or with one known fault, each of which --strict must fail on and name in its last line.

    check-output-verdicts.py <check-output.py>
"""
import array
import math
import os
import struct
import subprocess
import sys
import tempfile

RATE = 48000
BLOCK = 960
PICTURE_RATE = 60000 / 1001
SECONDS = 8
# The first picture arrives this long after the runtime's start, each a little after its stamp.
START_US = 500000
LATENCY_US = 3000


def starts_second(frame):
    return frame == 0 or math.floor(frame / PICTURE_RATE) != math.floor((frame - 1) / PICTURE_RATE)


def make_folder(folder, fault=None, at=4.3):
    """SECONDS of the device's output; fault (one of the names below) at `at` seconds."""
    first = int(at * PICTURE_RATE)
    with open(os.path.join(folder, 'video.tsv'), 'w') as f:
        f.write('arrival_us\ttimestamp\tfourcc\twidth\theight\thash\tmarker_x\tsecond_mark\n')
        previous_hash = None
        for frame in range(int(SECONDS * PICTURE_RATE)):
            if fault == 'picture-dropped' and frame == first:
                continue
            stamp = round(frame * 1001 / 60000 * 1e6) * 10
            arrival = START_US + stamp // 10 + LATENCY_US
            if fault == 'stall' and first <= frame < first + 20:
                # Held back, then delivered at once with the pictures after them.
                arrival = START_US + round((first + 20) * 1001 / 60000 * 1e6) + LATENCY_US
            picture_hash = '%016x' % (frame + 1)
            if fault == 'repeated' and frame == first:
                picture_hash = previous_hash
            mark = starts_second(frame)
            if fault == 'mark-hidden' and frame == int(math.ceil(5 * PICTURE_RATE)):
                mark = False
            f.write('%d\t%d\tUYVY\t1920\t1080\t%s\t%d\t%d\n' %
                    (arrival, stamp, picture_hash, 8 * frame % 1856, 1 if mark else 0))
            if fault == 'shown-twice' and frame == first:
                # A slow clock's tick that found no new picture: the last again, stamped with the tick.
                f.write('%d\t%d\tUYVY\t1920\t1080\t%s\t%d\t0\n' %
                        (arrival + 8000, stamp + 80000, picture_hash, 8 * frame % 1856))
            previous_hash = picture_hash
    # The tone, at half amplitude for 10 ms from each marked picture's start.
    samples = SECONDS * RATE
    marks = set()
    # Past the recording's cap (from `at` on), the runtime's reading of each mark: its start,
    # told by the block in which the tone is loud again.
    told = {}
    for frame in range(int(SECONDS * PICTURE_RATE)):
        if starts_second(frame):
            begin = int(math.ceil(frame / PICTURE_RATE * RATE))
            if fault == 'sound-late' and frame == int(math.ceil(5 * PICTURE_RATE)):
                begin += RATE * 30 // 1000
            marks.update(range(begin, begin + 480))
            late = RATE * 30 // 1000 if fault == 'recording-full-late' else 0
            told[(begin + 480) // BLOCK] = (begin + late) * 10000000 // RATE
    tone = array.array('f')
    for n in range(samples):
        amplitude = (4000 if n in marks else 8000) / 32768.0
        x = amplitude * math.sin(2 * math.pi * 1000 * (n % RATE) / RATE)
        tone.extend((x, x))
    rows = []
    written = array.array('f')
    for block in range(samples // BLOCK):
        if fault == 'block-dropped' and block == int(at * RATE / BLOCK):
            continue
        stamp = block * BLOCK * 10000000 // RATE
        row = '%d\t%d\t%d\t2\t%d\t0\t' % (START_US + stamp // 10 + LATENCY_US, stamp, RATE, BLOCK)
        if fault in ('recording-full', 'recording-full-late'):
            full = block * BLOCK >= at * RATE
            if not full:
                written.extend(tone[2 * block * BLOCK:2 * (block + 1) * BLOCK])
            rows.append(row + '%d\t%d\n' % (-1 if full else len(written) // 2 - BLOCK, told.get(block, -1)))
        else:
            rows.append(row + '%d\n' % (len(written) // 2))
            written.extend(tone[2 * block * BLOCK:2 * (block + 1) * BLOCK])
    with open(os.path.join(folder, 'audio.tsv'), 'w') as f:
        f.write('arrival_us\ttimestamp\trate\tchannels\tsamples\tsilent\twav_frame')
        f.write('\tsound_mark\n' if fault in ('recording-full', 'recording-full-late') else '\n')
        f.writelines(rows)
    data = written.tobytes()
    with open(os.path.join(folder, 'audio-%d-2ch.wav' % RATE), 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' +
                struct.pack('<IHHIIHH', 16, 3, 2, RATE, RATE * 8, 8, 32) + b'data' + struct.pack('<I', len(data)) + data)


def main():
    check = sys.argv[1]
    # Each fault and the words of the last line that name it; None: the folder passes.
    cases = [
        (None, 4.3, None),
        ('repeated', 4.3, 'with repeated pictures'),
        ('picture-dropped', 4.3, 'with a time-stamp gap'),
        ('block-dropped', 4.3, 'with a time-stamp gap'),
        ('stall', 4.3, 'with too few or too many pictures'),
        ('mark-hidden', 4.3, 'without a mark found'),
        ('sound-late', 4.3, 'with picture and sound apart'),
        # Past the sound recording's cap the runtime's reading of the marks is judged.
        ('recording-full', 3.0, None),
        ('recording-full-late', 3.0, 'with picture and sound apart'),
        # Within the start-up that --skip leaves out.
        ('repeated', 1.0, None),
        ('block-dropped', 1.0, None),
        # Before the second --judge-from names (after a stall).
        ('stall', 4.3, None, '--judge-from', '6'),
        # A picture the canvas leaves out for a fast device's clock, or shows twice for a slow
        # one, is the drift's; a repeat for a fast clock is still a fault.
        ('picture-dropped', 4.3, None, '--drift-ppm', '1000'),
        # That picture may be a second's marked one.
        ('picture-dropped', 300 / PICTURE_RATE + 0.001, None, '--drift-ppm', '1000'),
        ('shown-twice', 4.3, None, '--drift-ppm', '-1000'),
        ('repeated', 4.3, 'with repeated pictures', '--drift-ppm', '1000'),
    ]
    failed = 0
    for fault, at, words, *options in cases:
        with tempfile.TemporaryDirectory() as folder:
            make_folder(folder, fault, at)
            run = subprocess.run([sys.executable, check, folder, '--strict'] + options, capture_output=True,
                                 text=True)
        lines = run.stdout.strip().splitlines()
        verdict = lines[-1] if lines else ''
        name = '%s at %.1f s%s' % (fault or 'no fault', at, ''.join(' ' + o for o in options))
        if words is None:
            good = run.returncode == 0 and verdict == 'PASSED'
        else:
            # The named failure alone: the fault's neighbours are sound.
            good = run.returncode == 1 and verdict.startswith('FAILED: ') and words in verdict
            if fault == 'repeated':
                good = good and verdict.count(';') == 0
        print('%s: %s' % ('ok' if good else 'WRONG', name))
        if not good:
            failed = 1
            print(run.stdout[-3000:] + run.stderr[-3000:])
    return failed


if __name__ == '__main__':
    sys.exit(main())
