#!/usr/bin/python3
"""Writes raw PCM into a PulseAudio pipe source's FIFO at real-time pace.

    feed_pipe_source.py FIFO PCM_FILE [BYTES_PER_SECOND]

The file is written in 100 ms chunks, each on its deadline of a monotonic clock, so that the
source delivers it as a microphone would (16 kHz mono 16-bit: 32000 bytes per second).
Unpaced writing would hand seconds of audio to the recorder at once.

Standard library only: run it with /usr/bin/python3.
"""

import os
import sys
import time


def main():
    fifo, pcm_file = sys.argv[1], sys.argv[2]
    rate = int(sys.argv[3]) if len(sys.argv) > 3 else 32000
    chunk = rate // 10
    with open(pcm_file, "rb") as source:
        data = source.read()
    fd = os.open(fifo, os.O_WRONLY)
    start = time.monotonic()
    try:
        for index, offset in enumerate(range(0, len(data), chunk)):
            delay = start + index * 0.1 - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            view = memoryview(data)[offset:offset + chunk]
            while view:
                written = os.write(fd, view)
                view = view[written:]
    finally:
        os.close(fd)


if __name__ == "__main__":
    main()
