#!/usr/bin/python3
"""Writes everyday sentences per language for measuring the common word lists
(bench/lexicon_bench.cpp reads them from the folder in PARLAVOX_ORDINARY_DIR).

The sentences come from the message catalogues installed on this machine
(/usr/share/locale/<lang>/LC_MESSAGES/*.mo): translated interface texts for fr, de, it
and es, their English originals for en. They are only read to measure; nothing of them
is shipped.

    /usr/bin/python3 tools/ordinary_sentences.py OUT_DIR [--limit 3000]
"""
import argparse
import pathlib
import re
import struct

LANGUAGES = ["fr", "en", "de", "it", "es"]
WORD = re.compile(r"^[^\W\d_]+(?:['’-][^\W\d_]+)*$")


def catalogue(path):
    data = path.read_bytes()
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, originals, translations = struct.unpack(order + "4I", data[4:20])
    for i in range(count):
        olen, ooff = struct.unpack(order + "2I", data[originals + 8 * i: originals + 8 * i + 8])
        tlen, toff = struct.unpack(order + "2I", data[translations + 8 * i: translations + 8 * i + 8])
        yield data[ooff: ooff + olen], data[toff: toff + tlen]


def clean(text):
    text = text.split(b"\x00")[0].decode("utf-8", "replace")
    text = re.sub(r"[_&]", "", text)
    words = [w.strip(".,;:!?()\"«»“”") for w in text.split()]
    if not 5 <= len(words) <= 20 or not all(WORD.match(w) for w in words):
        return None
    return " ".join(words)


def sentences(lang, limit):
    folder = pathlib.Path("/usr/share/locale") / ("fr" if lang == "en" else lang) / "LC_MESSAGES"
    seen = set()
    for path in sorted(folder.glob("*.mo")):
        for original, translated in catalogue(path):
            text = clean(original if lang == "en" else translated)
            if text and text.lower() not in seen:
                seen.add(text.lower())
                yield text
                if len(seen) >= limit:
                    return


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    parser.add_argument("--limit", type=int, default=3000)
    args = parser.parse_args()
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    for lang in LANGUAGES:
        lines = list(sentences(lang, args.limit))
        (out / f"{lang}.txt").write_text("\n".join(lines) + "\n", encoding="utf-8")
        print(f"{lang}: {len(lines)} sentences")


if __name__ == "__main__":
    main()
