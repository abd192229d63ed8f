#!/usr/bin/python3
"""Writes a small whisper.cpp model (legacy ggml format) with random weights.

The file has the layout whisper.cpp's loader reads: magic, 11 hyper-parameters, the mel
filter bank, the vocabulary, then every tensor the architecture expects. The weights are
random, so the decoded text means nothing, but the model loads and runs for real.

The decoder's positional embedding is scripted so that the first window decodes to one
segment (a timestamp, five words, a timestamp, end of text) whatever the audio: each position
carries a large multiple of the embedding of the token to emit after it, which dominates the
random layers. This needs a width of about 32 or more; narrower models decode at random.
--words and --end-ms change the segment: a dictated 30 s window (about 100 tokens, ending at
30 s so that the window is encoded once) gives the decoder the work of real speech.

Standard library only: run it with /usr/bin/python3.
"""

import argparse
import random
import struct
import sys

MAGIC = 0x67676D6C
F32, F16 = 0, 1
N_VOCAB = 51865       # multilingual: the special-token ids are fixed from there
N_AUDIO_CTX = 1500
N_TEXT_CTX = 448
N_MELS = 80
N_FFT = 201
# Special tokens of a multilingual vocabulary of 51865 ids.
TOKEN_EOT = 50257
TOKEN_BEG = 50364                    # <|0.00|>; each id above adds 20 ms
PROMPT_LENGTH = 3                    # <|startoftranscript|>, language, <|transcribe|>
FIRST_WORD = 1000


def script(words=5, end_ms=2000):
    """The tokens the first window decodes to: <|0.00|>, the words, the end timestamp."""
    return [TOKEN_BEG] + list(range(FIRST_WORD, FIRST_WORD + words)) + [TOKEN_BEG + end_ms // 20]


def tensor_specs(width, audio_layers, text_layers, mels=N_MELS):
    """(name, ggml shape with the innermost dimension first, type) in loader order."""
    n = width
    specs = [
        ("encoder.positional_embedding", (n, N_AUDIO_CTX), F32),
        ("encoder.conv1.weight", (3, mels, n), F16),
        ("encoder.conv1.bias", (1, n), F32),
        ("encoder.conv2.weight", (3, n, n), F16),
        ("encoder.conv2.bias", (1, n), F32),
        ("encoder.ln_post.weight", (n,), F32),
        ("encoder.ln_post.bias", (n,), F32),
    ]

    def block(prefix, attn):
        return [
            (f"{prefix}.{attn}_ln.weight", (n,), F32),
            (f"{prefix}.{attn}_ln.bias", (n,), F32),
            (f"{prefix}.{attn}.query.weight", (n, n), F16),
            (f"{prefix}.{attn}.query.bias", (n,), F32),
            (f"{prefix}.{attn}.key.weight", (n, n), F16),
            (f"{prefix}.{attn}.value.weight", (n, n), F16),
            (f"{prefix}.{attn}.value.bias", (n,), F32),
            (f"{prefix}.{attn}.out.weight", (n, n), F16),
            (f"{prefix}.{attn}.out.bias", (n,), F32),
        ]

    def mlp(prefix):
        return [
            (f"{prefix}.mlp_ln.weight", (n,), F32),
            (f"{prefix}.mlp_ln.bias", (n,), F32),
            (f"{prefix}.mlp.0.weight", (n, 4 * n), F16),
            (f"{prefix}.mlp.0.bias", (4 * n,), F32),
            (f"{prefix}.mlp.2.weight", (4 * n, n), F16),
            (f"{prefix}.mlp.2.bias", (n,), F32),
        ]

    for i in range(audio_layers):
        specs += mlp(f"encoder.blocks.{i}") + block(f"encoder.blocks.{i}", "attn")
    specs += [
        ("decoder.positional_embedding", (n, N_TEXT_CTX), F32),
        ("decoder.token_embedding.weight", (n, N_VOCAB), F16),
        ("decoder.ln.weight", (n,), F32),
        ("decoder.ln.bias", (n,), F32),
    ]
    for i in range(text_layers):
        prefix = f"decoder.blocks.{i}"
        specs += mlp(prefix) + block(prefix, "attn") + block(prefix, "cross_attn")
    return specs


class Pool:
    """Random values packed once; tensors take slices at random offsets (fast, bounded)."""

    def __init__(self, rng, fmt, size, scale, offset=0.0):
        self.rng = rng
        self.width = struct.calcsize(fmt)
        values = [offset + rng.gauss(0.0, scale) for _ in range(size)]
        data = struct.pack(f"<{size}{fmt}", *values)
        self.data = data + data  # lets a slice wrap around
        self.size = size

    def take(self, count):
        out = bytearray()
        while count > 0:
            part = min(count, self.size)
            start = self.rng.randrange(self.size)
            out += self.data[start * self.width:(start + part) * self.width]
            count -= part
        return bytes(out)


def vocabulary(count):
    letters = "abcdefghijklmnopqrstuvwxyz"
    words = []
    for i in range(count):
        word, k = "", i
        while True:
            word = letters[k % 26] + word
            k //= 26
            if k == 0:
                break
        words.append((" " if i % 3 == 0 else "") + word)
    # whisper.cpp looks these up by text while decoding; a vocabulary without them aborts.
    for index, text in ((220, " "), (13, "."), (11, ",")):
        if index < count:
            words[index] = text
    return words


def f16_row(data, row, width):
    return struct.unpack_from(f"<{width}e", data, row * width * 2)


def scripted_positions(rng, embedding, width, scale, tokens):
    """Decoder positional embedding whose position p predicts the scripted token after it."""
    rows = []
    for position in range(N_TEXT_CTX):
        index = position - (PROMPT_LENGTH - 1)
        if index < 0:
            rows.append([rng.gauss(0.0, 0.02) for _ in range(width)])
            continue
        target = tokens[index] if index < len(tokens) else TOKEN_EOT
        rows.append([scale * v for v in f16_row(embedding, target, width)])
    return b"".join(struct.pack(f"<{width}f", *row) for row in rows)


def write_model(out, width, heads, audio_layers, text_layers, seed, vocab_size, header_only, mels=N_MELS,
                tokens=None):
    tokens = tokens or script()
    rng = random.Random(seed)
    scale = 1.0 / (width ** 0.5)
    weights = Pool(rng, "e", 1 << 16, scale)
    # Peaky logits: one text token clearly wins, so the decoder emits text rather than
    # only timestamp tokens.
    embeddings = Pool(rng, "e", 1 << 16, 10.0 / (width ** 0.5))
    biases = Pool(rng, "f", 1 << 12, 0.02)
    norms = Pool(rng, "f", 1 << 12, 0.02, offset=1.0)
    out.write(struct.pack("<I", MAGIC))
    out.write(struct.pack("<11i", N_VOCAB, N_AUDIO_CTX, width, heads, audio_layers,
                          N_TEXT_CTX, width, heads, text_layers, mels, F16))
    out.write(struct.pack("<2i", mels, N_FFT))
    filters = [abs(rng.gauss(0.0, 0.01)) for _ in range(mels * N_FFT)]
    out.write(struct.pack(f"<{len(filters)}f", *filters))
    words = vocabulary(vocab_size)
    out.write(struct.pack("<i", len(words)))
    for word in words:
        raw = word.encode("utf-8")
        out.write(struct.pack("<I", len(raw)))
        out.write(raw)
    if header_only:
        return
    embedding = bytearray(embeddings.take(N_VOCAB * width))
    # Pool slices repeat rows; the scripted tokens get rows of their own.
    row_scale = 10.0 / (width ** 0.5)
    for token in set(tokens + [TOKEN_EOT]):
        row = [rng.gauss(0.0, row_scale) for _ in range(width)]
        struct.pack_into(f"<{width}e", embedding, token * width * 2, *row)
    positions = scripted_positions(rng, embedding, width, 100.0, tokens)
    for name, shape, ttype in tensor_specs(width, audio_layers, text_layers, mels):
        raw_name = name.encode("ascii")
        out.write(struct.pack("<3i", len(shape), len(raw_name), ttype))
        out.write(struct.pack(f"<{len(shape)}i", *shape))
        out.write(raw_name)
        count = 1
        for d in shape:
            count *= d
        if name == "decoder.token_embedding.weight":
            out.write(embedding)
        elif name == "decoder.positional_embedding":
            out.write(positions)
        elif ttype == F16:
            out.write(weights.take(count))
        elif name.endswith("ln.weight") or name.endswith("ln_post.weight"):
            out.write(norms.take(count))
        else:
            out.write(biases.take(count))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--width", type=int, default=64, help="n_audio_state = n_text_state")
    parser.add_argument("--heads", type=int, default=1)
    parser.add_argument("--audio-layers", type=int, default=1)
    parser.add_argument("--text-layers", type=int, default=1)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--vocab", type=int, default=50257, help="tokens written (the rest are named by whisper.cpp)")
    parser.add_argument("--mels", type=int, default=N_MELS, help="mel bands (128 for large-v3)")
    parser.add_argument("--words", type=int, default=5, help="words of the scripted segment")
    parser.add_argument("--end-ms", type=int, default=2000, help="end of the scripted segment (20 ms steps, <= 30000)")
    parser.add_argument("--header-only", action="store_true", help="stop before the first tensor")
    args = parser.parse_args()
    if args.width % args.heads != 0:
        sys.exit("width must be a multiple of heads")
    if not 0 < args.end_ms <= 30000 or args.words + PROMPT_LENGTH + 3 > N_TEXT_CTX // 2:
        sys.exit("the scripted segment must end within 30 s and fit half the text context")
    with open(args.output, "wb") as out:
        write_model(out, args.width, args.heads, args.audio_layers, args.text_layers,
                    args.seed, args.vocab, args.header_only, args.mels, script(args.words, args.end_ms))


if __name__ == "__main__":
    main()
