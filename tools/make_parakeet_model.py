#!/usr/bin/python3
"""Writes a tiny NeMo-style TDT transducer model folder that sherpa-onnx can load.

The folder holds the four files of an extracted Parakeet model: "encoder.int8.onnx",
"decoder.int8.onnx", "joiner.int8.onnx" and "tokens.txt". The graphs are minimal stand-ins
with the inputs, outputs and encoder metadata that sherpa-onnx's offline NeMo transducer
loader reads; the weights are random (fixed seed), so the decoded text means nothing, but
the model loads and decodes for real in a fraction of a second.

With --conformer-layers the encoder is instead a FastConformer of the real model's shape, for
benchmarks: 8x depthwise-striding subsampling (256 channels), then per layer a half-step
feed-forward, eight-head self-attention with a position projection, the convolution module
(pointwise, GLU, depthwise kernel 9, Swish, pointwise) and a second half-step feed-forward,
each weight matrix int8 behind dynamically quantised activations (DynamicQuantizeLinear,
MatMulInteger), as an int8 export of the model has them. Parakeet TDT 0.6B is
--conformer-layers 24 --width 1024 --hidden 640 --joint 640 --vocab 8192.

  encoder: audio_signal float (N, feat_dim, T), length int64 (N)
           -> outputs float (N, width, ceil(T / 8)), encoded_lengths int64 (N)
  decoder: targets int32 (N, 1), target_length int32 (N), two states float (layers, N, hidden)
           -> decoder output float (N, hidden, 1), its length, the two next states
  joiner:  encoder_outputs float (N, width, 1), decoder_outputs float (N, hidden, 1)
           -> logits float (N, 1, 1, tokens + durations); the last token is the blank

Needs python3-onnx and python3-numpy: run it with /usr/bin/python3.
"""

import argparse
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13
CONFORMER_OPSET = 17  # LayerNormalization
SUBSAMPLING = 8
DURATIONS = [0, 1, 2, 3, 4]
# Sentence pieces of a small vocabulary; the blank comes last, as NeMo exports it.
PIECES = ["\u2581le", "\u2581patient", "\u2581pr\u00e9sente", "\u2581une", "\u2581douleur",
          "\u2581thoracique", "\u2581depuis", "\u2581hier", "\u2581soir", ",", ".", "?"]
BLANK = "<blk>"


def initializer(name, array):
    return numpy_helper.from_array(np.asarray(array), name)


def save(graph, path, metadata=None, opset=OPSET):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", opset)],
                              producer_name="parlavox-tools")
    model.ir_version = 7 if opset == OPSET else 8
    if metadata:
        helper.set_model_props(model, {key: str(value) for key, value in metadata.items()})
    onnx.checker.check_model(model)
    onnx.save(model, path)


def encoder_io(feat_dim, width):
    """The encoder's inputs and outputs, as sherpa-onnx reads them."""
    inputs = [
        helper.make_tensor_value_info("audio_signal", TensorProto.FLOAT, ["N", feat_dim, "T"]),
        helper.make_tensor_value_info("length", TensorProto.INT64, ["N"]),
    ]
    outputs = [
        helper.make_tensor_value_info("outputs", TensorProto.FLOAT, ["N", width, "T_out"]),
        helper.make_tensor_value_info("encoded_lengths", TensorProto.INT64, ["N"]),
    ]
    return inputs, outputs


def encoder_graph(rng, feat_dim, width):
    """Keeps every 8th feature frame and projects it: (N, C, T) -> (N, width, ceil(T / 8))."""
    nodes = [
        helper.make_node("Slice", ["audio_signal", "starts", "ends", "axes", "steps"], ["kept"]),
        helper.make_node("Transpose", ["kept"], ["kept_t"], perm=[0, 2, 1]),
        helper.make_node("MatMul", ["kept_t", "projection"], ["projected"]),
        helper.make_node("Add", ["projected", "projection_bias"], ["biased"]),
        helper.make_node("Tanh", ["biased"], ["activated"]),
        helper.make_node("Transpose", ["activated"], ["outputs"], perm=[0, 2, 1]),
        # ceil(length / 8) frames, as the slice keeps frames 0, 8, 16, ...
        helper.make_node("Add", ["length", "round_up"], ["length_up"]),
        helper.make_node("Div", ["length_up", "factor"], ["encoded_lengths"]),
    ]
    inits = [
        initializer("starts", np.array([0], np.int64)),
        initializer("ends", np.array([np.iinfo(np.int64).max], np.int64)),
        initializer("axes", np.array([2], np.int64)),
        initializer("steps", np.array([SUBSAMPLING], np.int64)),
        initializer("projection", rng.normal(0, 1 / np.sqrt(feat_dim), (feat_dim, width)).astype(np.float32)),
        initializer("projection_bias", rng.normal(0, 0.1, (width,)).astype(np.float32)),
        initializer("round_up", np.array(SUBSAMPLING - 1, np.int64)),
        initializer("factor", np.array(SUBSAMPLING, np.int64)),
    ]
    return helper.make_graph(nodes, "encoder", *encoder_io(feat_dim, width), inits)


class GraphBuilder:
    """Nodes and initialisers of one graph, with fresh names for intermediate values."""

    def __init__(self, rng):
        self.rng = rng
        self.nodes = []
        self.inits = []
        self.count = 0

    def name(self, stem):
        self.count += 1
        return f"{stem}_{self.count}"

    def node(self, op, inputs, **attributes):
        out = self.name(op.lower())
        self.nodes.append(helper.make_node(op, inputs, [out], **attributes))
        return out

    def const(self, stem, array):
        name = self.name(stem)
        self.inits.append(initializer(name, array))
        return name

    def floats(self, stem, shape, scale):
        return self.const(stem, self.rng.normal(0, scale, shape).astype(np.float32))

    def linear(self, x, rows, cols):
        """x @ W + b with W int8 and x quantised on the fly, as a dynamic int8 export has it."""
        weights = self.rng.integers(-127, 128, (rows, cols), dtype=np.int8)
        weight_scale = np.float32(1.0 / (64.0 * np.sqrt(rows)))
        quantised, scale, zero = (self.name("x_q"), self.name("x_scale"), self.name("x_zero"))
        self.nodes.append(helper.make_node("DynamicQuantizeLinear", [x], [quantised, scale, zero]))
        product = self.node("MatMulInteger", [quantised, self.const("w_q", weights), zero,
                                              self.const("w_zero", np.int8(0))])
        as_float = self.node("Cast", [product], to=TensorProto.FLOAT)
        combined = self.node("Mul", [scale, self.const("w_scale", weight_scale)])
        scaled = self.node("Mul", [as_float, combined])
        return self.node("Add", [scaled, self.floats("bias", (cols,), 0.02)])

    def layer_norm(self, x, width):
        return self.node("LayerNormalization", [x, self.const("ln_scale", np.ones(width, np.float32)),
                                                self.const("ln_bias", np.zeros(width, np.float32))], axis=-1)

    def swish(self, x):
        return self.node("Mul", [x, self.node("Sigmoid", [x])])

    def ints(self, stem, values):
        return self.const(stem, np.array(values, np.int64))


def conformer_encoder_graph(rng, feat_dim, width, layers, heads=8, channels=256, kernel=9):
    """A FastConformer encoder: (N, feat_dim, T) -> (N, width, ceil(T / 8))."""
    g = GraphBuilder(rng)
    head_width = width // heads
    # Subsampling: three stride-2 convolutions over (time, frequency), the last two depthwise
    # then pointwise, and a projection of the flattened channels.
    x = g.node("Unsqueeze", [g.node("Transpose", ["audio_signal"], perm=[0, 2, 1]), g.ints("axis", [1])])
    x = g.node("Relu", [g.node("Conv", [x, g.floats("conv", (channels, 1, 3, 3), 0.3), g.floats("b", (channels,), 0.02)],
                               strides=[2, 2], pads=[1, 1, 1, 1])])
    for _ in range(2):
        x = g.node("Conv", [x, g.floats("dw", (channels, 1, 3, 3), 0.3), g.floats("b", (channels,), 0.02)],
                   strides=[2, 2], pads=[1, 1, 1, 1], group=channels)
        x = g.node("Relu", [g.node("Conv", [x, g.floats("pw", (channels, channels, 1, 1), 1 / np.sqrt(channels)),
                                           g.floats("b", (channels,), 0.02)])])
    frequencies = (feat_dim + 7) // 8
    x = g.node("Transpose", [x], perm=[0, 2, 1, 3])  # (N, T', C, F)
    x = g.node("Reshape", [x, g.ints("shape", [0, 0, channels * frequencies])])
    x = g.linear(x, channels * frequencies, width)
    half = g.const("half", np.float32(0.5))
    for _ in range(layers):
        def feed_forward(x):
            h = g.linear(g.swish(g.linear(g.layer_norm(x, width), width, 4 * width)), 4 * width, width)
            return g.node("Add", [x, g.node("Mul", [h, half])])

        x = feed_forward(x)
        # Self-attention; the relative-position term is a second score matrix from a projection.
        normed = g.layer_norm(x, width)
        split = g.ints("heads", [0, 0, heads, head_width])

        def heads_of(values, perm):
            return g.node("Transpose", [g.node("Reshape", [values, split])], perm=perm)

        query = heads_of(g.linear(normed, width, width), [0, 2, 1, 3])
        key = heads_of(g.linear(normed, width, width), [0, 2, 3, 1])
        value = heads_of(g.linear(normed, width, width), [0, 2, 1, 3])
        position = heads_of(g.linear(normed, width, width), [0, 2, 3, 1])
        scores = g.node("Add", [g.node("MatMul", [query, key]), g.node("MatMul", [query, position])])
        scores = g.node("Mul", [scores, g.const("scale", np.float32(1 / np.sqrt(head_width)))])
        attended = g.node("MatMul", [g.node("Softmax", [scores], axis=-1), value])
        attended = g.node("Reshape", [g.node("Transpose", [attended], perm=[0, 2, 1, 3]),
                                      g.ints("merge", [0, 0, width])])
        x = g.node("Add", [x, g.linear(attended, width, width)])
        # Convolution module.
        h = g.linear(g.layer_norm(x, width), width, 2 * width)
        gate_a, gate_b = g.name("glu_a"), g.name("glu_b")
        g.nodes.append(helper.make_node("Split", [h, g.ints("halves", [width, width])], [gate_a, gate_b], axis=-1))
        h = g.node("Mul", [gate_a, g.node("Sigmoid", [gate_b])])
        h = g.node("Transpose", [h], perm=[0, 2, 1])  # (N, width, T')
        h = g.node("Conv", [h, g.floats("dw", (width, 1, kernel), 0.3), g.floats("b", (width,), 0.02)],
                   pads=[kernel // 2, kernel // 2], group=width)
        h = g.node("Transpose", [g.swish(h)], perm=[0, 2, 1])
        x = g.node("Add", [x, g.linear(h, width, width)])
        x = g.layer_norm(feed_forward(x), width)
    g.nodes.append(helper.make_node("Transpose", [x], ["outputs"], perm=[0, 2, 1]))
    g.nodes.append(helper.make_node("Add", ["length", g.const("round_up", np.array(SUBSAMPLING - 1, np.int64))],
                                    ["length_up"]))
    g.nodes.append(helper.make_node("Div", ["length_up", g.const("factor", np.array(SUBSAMPLING, np.int64))],
                                    ["encoded_lengths"]))
    return helper.make_graph(g.nodes, "encoder", *encoder_io(feat_dim, width), g.inits)


def decoder_graph(rng, vocab, hidden, layers):
    """Embeds the last token into a recurrent state: one step of a tiny prediction network."""
    nodes = [
        helper.make_node("Gather", ["embedding", "targets"], ["embedded"]),           # (N, 1, H)
        helper.make_node("Transpose", ["embedded"], ["embedded_t"], perm=[1, 0, 2]),  # (1, N, H)
        helper.make_node("Add", ["states.1", "embedded_t"], ["mixed"]),
        helper.make_node("Tanh", ["mixed"], ["hidden_next"]),                        # (L, N, H)
        helper.make_node("Add", ["states.2", "hidden_next"], ["cell_mixed"]),
        helper.make_node("Tanh", ["cell_mixed"], ["cell_next"]),
        helper.make_node("Gather", ["hidden_next", "last_layer"], ["top"], axis=0),   # (N, H)
        helper.make_node("Unsqueeze", ["top", "last_axis"], ["decoder_outputs"]),     # (N, H, 1)
        helper.make_node("Identity", ["target_length"], ["decoder_lengths"]),
        helper.make_node("Identity", ["hidden_next"], ["states_next.1"]),
        helper.make_node("Identity", ["cell_next"], ["states_next.2"]),
    ]
    inits = [
        initializer("embedding", rng.normal(0, 1, (vocab, hidden)).astype(np.float32)),
        initializer("last_layer", np.array(layers - 1, np.int64)),
        initializer("last_axis", np.array([2], np.int64)),
    ]
    state = ["L", "N", hidden]
    inputs = [
        helper.make_tensor_value_info("targets", TensorProto.INT32, ["N", 1]),
        helper.make_tensor_value_info("target_length", TensorProto.INT32, ["N"]),
        helper.make_tensor_value_info("states.1", TensorProto.FLOAT, state),
        helper.make_tensor_value_info("states.2", TensorProto.FLOAT, state),
    ]
    outputs = [
        helper.make_tensor_value_info("decoder_outputs", TensorProto.FLOAT, ["N", hidden, 1]),
        helper.make_tensor_value_info("decoder_lengths", TensorProto.INT32, ["N"]),
        helper.make_tensor_value_info("states_next.1", TensorProto.FLOAT, state),
        helper.make_tensor_value_info("states_next.2", TensorProto.FLOAT, state),
    ]
    return helper.make_graph(nodes, "decoder", inputs, outputs, inits)


def joiner_graph(rng, width, hidden, joint, vocab):
    """Adds the projected encoder and decoder frames: (N, T, U, tokens + durations) logits."""
    outputs_size = vocab + len(DURATIONS)
    bias = rng.normal(0, 0.5, (outputs_size,)).astype(np.float32)
    nodes = [
        helper.make_node("Transpose", ["encoder_outputs"], ["enc_t"], perm=[0, 2, 1]),   # (N, T, D)
        helper.make_node("MatMul", ["enc_t", "encoder_projection"], ["enc_p"]),
        helper.make_node("Unsqueeze", ["enc_p", "axis_2"], ["enc_u"]),                    # (N, T, 1, J)
        helper.make_node("Transpose", ["decoder_outputs"], ["dec_t"], perm=[0, 2, 1]),   # (N, U, H)
        helper.make_node("MatMul", ["dec_t", "decoder_projection"], ["dec_p"]),
        helper.make_node("Unsqueeze", ["dec_p", "axis_1"], ["dec_u"]),                    # (N, 1, U, J)
        helper.make_node("Add", ["enc_u", "dec_u"], ["joint_sum"]),
        helper.make_node("Relu", ["joint_sum"], ["joint_act"]),
        helper.make_node("MatMul", ["joint_act", "output_projection"], ["joint_out"]),
        helper.make_node("Add", ["joint_out", "output_bias"], ["logits"]),
    ]
    inits = [
        initializer("encoder_projection", rng.normal(0, 2 / np.sqrt(width), (width, joint)).astype(np.float32)),
        initializer("decoder_projection", rng.normal(0, 1 / np.sqrt(hidden), (hidden, joint)).astype(np.float32)),
        initializer("output_projection", rng.normal(0, 2 / np.sqrt(joint), (joint, outputs_size)).astype(np.float32)),
        initializer("output_bias", bias),
        initializer("axis_1", np.array([1], np.int64)),
        initializer("axis_2", np.array([2], np.int64)),
    ]
    inputs = [
        helper.make_tensor_value_info("encoder_outputs", TensorProto.FLOAT, ["N", width, "T"]),
        helper.make_tensor_value_info("decoder_outputs", TensorProto.FLOAT, ["N", hidden, "U"]),
    ]
    outputs = [helper.make_tensor_value_info("logits", TensorProto.FLOAT, ["N", "T", "U", outputs_size])]
    return helper.make_graph(nodes, "joiner", inputs, outputs, inits)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder", help="model folder to write (created when missing)")
    parser.add_argument("--feat-dim", type=int, default=128, help="filter-bank bins the encoder reads")
    parser.add_argument("--width", type=int, default=16, help="encoder output width")
    parser.add_argument("--hidden", type=int, default=16, help="prediction network width")
    parser.add_argument("--layers", type=int, default=1, help="prediction network state layers")
    parser.add_argument("--joint", type=int, default=16, help="joiner width")
    parser.add_argument("--vocab", type=int, default=len(PIECES), help="sentence pieces (the blank comes on top)")
    parser.add_argument("--conformer-layers", type=int, default=0,
                        help="a FastConformer encoder of this many layers instead of the stand-in")
    parser.add_argument("--seed", type=int, default=7)
    args = parser.parse_args()

    rng = np.random.default_rng(args.seed)
    extra = [f"\u2581w{index}" for index in range(max(0, args.vocab - len(PIECES)))]
    tokens = PIECES[:args.vocab] + extra + [BLANK]
    vocab = len(tokens)  # the blank included
    os.makedirs(args.folder, exist_ok=True)
    metadata = {
        "model_type": "EncDecRNNTBPEModel",
        "version": "1",
        "vocab_size": vocab - 1,  # NeMo counts without the blank
        "normalize_type": "per_feature",
        "subsampling_factor": SUBSAMPLING,
        "pred_rnn_layers": args.layers,
        "pred_hidden": args.hidden,
        "feat_dim": args.feat_dim,
        "is_giga_am": 0,
        # The loader treats a model whose url names "tdt" as a TDT model (durations in the joiner).
        "url": "generated/tiny-parakeet-tdt",
        "comment": "tiny random TDT transducer for tests",
    }
    encoder_path = os.path.join(args.folder, "encoder.int8.onnx")
    if args.conformer_layers > 0:
        graph = conformer_encoder_graph(rng, args.feat_dim, args.width, args.conformer_layers)
        save(graph, encoder_path, metadata, CONFORMER_OPSET)
    else:
        save(encoder_graph(rng, args.feat_dim, args.width), encoder_path, metadata)
    save(decoder_graph(rng, vocab, args.hidden, args.layers), os.path.join(args.folder, "decoder.int8.onnx"))
    save(joiner_graph(rng, args.width, args.hidden, args.joint, vocab), os.path.join(args.folder, "joiner.int8.onnx"))
    with open(os.path.join(args.folder, "tokens.txt"), "w", encoding="utf-8") as out:
        for index, token in enumerate(tokens):
            out.write(f"{token} {index}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
