#!/usr/bin/python3
"""Writes a tiny llama-architecture GGUF model for tests of the layout server.

64 wide, one layer, a 261-token vocabulary (5 control tokens and the 256 byte tokens) and a
chat template. The weights are fixed, so a schema-constrained request gives the same compact,
valid JSON on every run.

    make_tiny_llama_gguf.py OUTPUT.gguf [--gguf-py DIR]
"""
import argparse
import sys

CONTROL_TOKENS = ["<unk>", "<s>", "</s>", "<|im_start|>", "<|im_end|>"]
CHAT_TEMPLATE = (
    "{% for message in messages %}"
    "{{ '<|im_start|>' + message['role'] + '\n' + message['content'] + '<|im_end|>\n' }}"
    "{% endfor %}"
    "{% if add_generation_prompt %}{{ '<|im_start|>assistant\n' }}{% endif %}"
)
WIDTH = 64
HEADS = 4
FEED_FORWARD = 128
CONTEXT = 16384


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--gguf-py", default=None)
    args = parser.parse_args()
    if args.gguf_py:
        sys.path.insert(0, args.gguf_py)
    import numpy as np
    import gguf

    writer = gguf.GGUFWriter(args.output, "llama")
    writer.add_name("parlavox-tiny-layout")
    writer.add_context_length(CONTEXT)
    writer.add_embedding_length(WIDTH)
    writer.add_block_count(1)
    writer.add_feed_forward_length(FEED_FORWARD)
    writer.add_head_count(HEADS)
    writer.add_head_count_kv(HEADS)
    writer.add_rope_dimension_count(WIDTH // HEADS)
    writer.add_layer_norm_rms_eps(1e-5)
    writer.add_file_type(gguf.LlamaFileType.ALL_F32)

    tokens = [t.encode() for t in CONTROL_TOKENS] + [f"<0x{b:02X}>".encode() for b in range(256)]
    types = [gguf.TokenType.UNKNOWN, gguf.TokenType.CONTROL, gguf.TokenType.CONTROL,
             gguf.TokenType.CONTROL, gguf.TokenType.CONTROL] + [gguf.TokenType.BYTE] * 256
    writer.add_tokenizer_model("llama")
    writer.add_tokenizer_pre("default")
    writer.add_token_list(tokens)
    writer.add_token_scores([0.0] * len(tokens))
    writer.add_token_types(types)
    writer.add_unk_token_id(0)
    writer.add_bos_token_id(1)
    writer.add_eos_token_id(4)
    writer.add_add_bos_token(False)
    writer.add_add_eos_token(False)
    # The tokenizer must not prefix a space: with it the server refuses schema-constrained
    # requests (the grammar sampler cannot start).
    writer.add_add_space_prefix(False)
    writer.add_chat_template(CHAT_TEMPLATE)

    vocab = len(tokens)
    # The block adds nothing, so the hidden state is the current token's embedding, whose first
    # component is always 1: the output row's first entry is each token's fixed score. Greedy
    # decoding then prefers compact JSON (structure and letters over whitespace) on every run.
    embedding = np.zeros((vocab, WIDTH), dtype=np.float32)
    embedding[:, 0] = 1.0
    output = np.zeros((vocab, WIDTH), dtype=np.float32)
    for token in range(vocab):
        byte = token - len(CONTROL_TOKENS)
        if 0 <= byte < 256 and chr(byte) in " \t\n\r":
            output[token, 0] = -1.0
        else:
            output[token, 0] = 0.5
    writer.add_tensor("token_embd.weight", embedding)
    writer.add_tensor("output_norm.weight", np.ones(WIDTH, dtype=np.float32))
    writer.add_tensor("output.weight", output)
    writer.add_tensor("blk.0.attn_norm.weight", np.ones(WIDTH, dtype=np.float32))
    for name in ("attn_q", "attn_k", "attn_v", "attn_output"):
        writer.add_tensor(f"blk.0.{name}.weight", np.zeros((WIDTH, WIDTH), dtype=np.float32))
    writer.add_tensor("blk.0.ffn_norm.weight", np.ones(WIDTH, dtype=np.float32))
    writer.add_tensor("blk.0.ffn_gate.weight", np.zeros((FEED_FORWARD, WIDTH), dtype=np.float32))
    writer.add_tensor("blk.0.ffn_up.weight", np.zeros((FEED_FORWARD, WIDTH), dtype=np.float32))
    writer.add_tensor("blk.0.ffn_down.weight", np.zeros((WIDTH, FEED_FORWARD), dtype=np.float32))

    writer.write_header_to_file()
    writer.write_kv_data_to_file()
    writer.write_tensors_to_file()
    writer.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
