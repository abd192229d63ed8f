#!/usr/bin/python3
"""Writes raw PCM into a PulseAudio pipe source's FIFO at real-time pace.

    feed_pipe_source.py [--then-silence] FIFO PCM_FILE [BYTES_PER_SECOND]

The file is written in 100 ms chunks, each on its deadline of a monotonic clock, so that the
source delivers it as a microphone would (16 kHz mono 16-bit: 32000 bytes per second).
Unpaced writing would hand seconds of audio to the recorder at once. With --then-silence,
"spoken" is printed once the file is written and silence follows at the same pace until the
process is ended, as a microphone goes on hearing a quiet room.

Standard library only: run it with /usr/bin/python3.
"""

import os
import sys
import time


def main():
    args = sys.argv[1:]
    then_silence = bool(args) and args[0] == "--then-silence"
    if then_silence:
        args = args[1:]
    fifo, pcm_file = args[0], args[1]
    rate = int(args[2]) if len(args) > 2 else 32000
    chunk = rate // 10
    with open(pcm_file, "rb") as source:
        data = source.read()
    fd = os.open(fifo, os.O_WRONLY)
    start = time.monotonic()
    def write_at(index, block):
        delay = start + index * 0.1 - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        view = memoryview(block)
        while view:
            written = os.write(fd, view)
            view = view[written:]

    try:
        index = 0
        for offset in range(0, len(data), chunk):
            write_at(index, data[offset:offset + chunk])
            index += 1
        if then_silence:
            print("spoken", flush=True)
            quiet = bytes(chunk)
            while True:
                write_at(index, quiet)
                index += 1
    finally:
        os.close(fd)


if __name__ == "__main__":
    main()
