"""Whisper tiny as the two ONNX graphs that the speech toolkit runs, from the publisher's weights."""

import base64
import itertools
from pathlib import Path

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper
from safetensors.numpy import load_file

from assets.cache import cached
from assets.whisper import publisher_file, token_bytes

LAYERS, WIDTH, HEADS, CONTEXT, VOCABULARY = 4, 384, 6, 448, 51865
LANGUAGES = ["en", "zh", "de", "es", "ru", "ko", "fr", "ja"]  # The first of the model's 99.
METADATA = {
    "model_type": "whisper-tiny",
    "n_mels": 80,
    "n_text_layer": LAYERS,
    "n_text_ctx": CONTEXT,
    "n_text_state": WIDTH,
    "n_vocab": VOCABULARY,
    "is_multilingual": 1,
    "blank_id": 220,
    "eot": 50257,
    "sot": 50258,
    "translate": 50358,
    "transcribe": 50359,
    "no_speech": 50362,
    "no_timestamps": 50363,
    "sot_sequence": "50258,50259,50359",
    "all_language_codes": ",".join(LANGUAGES),
    "all_language_tokens": ",".join(str(50259 + i) for i in range(len(LANGUAGES))),
}


class Graph:
    """Collects nodes; a value is the name of a node's output."""

    def __init__(self):
        self.weights = load_file(publisher_file("tiny", "model.safetensors"))
        self.nodes, self.constants = [], []
        self.names = (f"v{i}" for i in itertools.count())

    def value(self, data) -> str:
        if isinstance(data, str):
            return data
        self.constants.append(numpy_helper.from_array(np.asarray(data), next(self.names)))
        return self.constants[-1].name

    def op(self, kind, *inputs, **attributes) -> str:
        output = next(self.names)
        self.nodes.append(helper.make_node(kind, map(self.value, inputs), [output], **attributes))
        return output

    def weight(self, name):
        return self.weights[f"model.{name}"]

    def parameters(self, name):
        return self.weight(f"{name}.weight"), self.weight(f"{name}.bias")

    def linear(self, x, name):
        y = self.op("MatMul", x, self.weight(f"{name}.weight").T)
        return y if name.endswith("k_proj") else self.op("Add", y, self.weight(f"{name}.bias"))

    def norm(self, x, name):
        return self.op("LayerNormalization", x, *self.parameters(name))

    def keys_and_values(self, x, name):
        return [self.linear(x, f"{name}.{kind}_proj") for kind in "kv"]

    def attend(self, x, keys, values, name, mask=None):
        def by_head(y, order):
            return self.op("Transpose", self.op("Reshape", y, [0, 0, HEADS, -1]), perm=order)

        scale = np.float32((WIDTH / HEADS) ** -0.5)
        queries = self.op("Mul", self.linear(x, f"{name}.q_proj"), scale)
        scores = self.op("MatMul", by_head(queries, [0, 2, 1, 3]), by_head(keys, [0, 2, 3, 1]))
        shares = self.op("Softmax", self.op("Add", scores, mask) if mask else scores)
        mixed = self.op("MatMul", shares, by_head(values, [0, 2, 1, 3]))
        joined = self.op("Reshape", self.op("Transpose", mixed, perm=[0, 2, 1, 3]), [0, 0, -1])
        return self.linear(joined, f"{name}.out_proj")

    def feed_forward(self, x, layer):
        hidden = self.linear(self.norm(x, f"{layer}.final_layer_norm"), f"{layer}.fc1")
        return self.op("Add", x, self.linear(self.op("Gelu", hidden), f"{layer}.fc2"))

    def stack(self, values):
        return self.op("Concat", *(self.op("Unsqueeze", v, [0]) for v in values), axis=0)

    def save(self, target, inputs, outputs, metadata):
        """`inputs` are (name, type, shape), `outputs` (value, shape)."""
        graph = helper.make_graph(
            self.nodes,
            "whisper",
            [helper.make_tensor_value_info(*declared) for declared in inputs],
            [helper.make_tensor_value_info(v, TensorProto.FLOAT, shape) for v, shape in outputs],
            self.constants,
        )
        model = helper.make_model(graph, ir_version=9, opset_imports=[helper.make_opsetid("", 20)])
        helper.set_model_props(model, {key: str(value) for key, value in metadata.items()})
        onnx.save(model, target)


HEARD = [LAYERS, 1, "frames", WIDTH]
CACHE = [LAYERS, 1, CONTEXT, WIDTH]


def write_encoder(target: Path) -> None:
    g = Graph()
    x = "mel"
    for name, stride in [("encoder.conv1", 1), ("encoder.conv2", 2)]:
        x = g.op("Gelu", g.op("Conv", x, *g.parameters(name), pads=[1, 1], strides=[stride]))
    frames = g.op("Shape", x, start=2)
    positions = g.op("Slice", g.weight("encoder.embed_positions.weight"), [0], frames)
    x = g.op("Add", g.op("Transpose", x, perm=[0, 2, 1]), positions)
    for i in range(LAYERS):
        own = f"encoder.layers.{i}.self_attn"
        y = g.norm(x, f"{own}_layer_norm")
        x = g.op("Add", x, g.attend(y, *g.keys_and_values(y, own), own))
        x = g.feed_forward(x, f"encoder.layers.{i}")
    x = g.norm(x, "encoder.layer_norm")
    heard = [g.keys_and_values(x, f"decoder.layers.{i}.encoder_attn") for i in range(LAYERS)]
    outputs = [(g.stack(kind), HEARD) for kind in zip(*heard, strict=True)]
    g.save(target, [("mel", TensorProto.FLOAT, [1, 80, "time"])], outputs, METADATA)


def write_decoder(target: Path) -> None:
    g = Graph()
    embedding = g.value(g.weight("decoder.embed_tokens.weight"))
    end = g.op("Add", "offset", g.op("Shape", "tokens", start=1))
    positions = g.op("Slice", g.weight("decoder.embed_positions.weight"), "offset", end)
    x = g.op("Add", g.op("Gather", embedding, "tokens"), positions)
    causal = np.triu(np.full((CONTEXT, CONTEXT), -1e9, np.float32), 1)
    mask = g.op("Slice", g.op("Slice", causal, "offset", end), [0], end, [1])
    caches = {"self_k": [], "self_v": []}
    for i in range(LAYERS):
        own, cross = (f"decoder.layers.{i}.{name}_attn" for name in ("self", "encoder"))
        y = g.norm(x, f"{own}_layer_norm")
        so_far = []
        for cache, new in zip(caches, g.keys_and_values(y, own), strict=True):
            old = g.op("Gather", cache, i)
            so_far.append(g.op("Concat", g.op("Slice", old, [0], "offset", [1]), new, axis=1))
            unused = g.op("Slice", old, end, [CONTEXT], [1])
            caches[cache].append(g.op("Concat", so_far[-1], unused, axis=1))
        x = g.op("Add", x, g.attend(y, *so_far, own, mask))
        heard = [g.op("Gather", name, i) for name in ("cross_k", "cross_v")]
        x = g.op("Add", x, g.attend(g.norm(x, f"{cross}_layer_norm"), *heard, cross))
        x = g.feed_forward(x, f"decoder.layers.{i}")
    logits = g.op("MatMul", g.norm(x, "decoder.layer_norm"), g.op("Transpose", embedding))
    inputs = [
        ("tokens", TensorProto.INT64, [1, "count"]),
        *((name, TensorProto.FLOAT, CACHE) for name in caches),
        *((name, TensorProto.FLOAT, HEARD) for name in ("cross_k", "cross_v")),
        ("offset", TensorProto.INT64, [1]),
    ]
    outputs = [(logits, [1, "count", VOCABULARY]), *((g.stack(c), CACHE) for c in caches.values())]
    g.save(target, inputs, outputs, {})


def write_tokens(target: Path) -> None:
    spellings = (base64.b64encode(token).decode() or "=" for token in token_bytes("tiny"))
    target.write_text("".join(f"{token} {id}\n" for id, token in enumerate(spellings)))


def prepare() -> list[Path]:
    """The encoder, the decoder and the token list."""
    return [
        cached("toolkit/whisper/tiny-encoder.onnx", write_encoder),
        cached("toolkit/whisper/tiny-decoder.onnx", write_decoder),
        cached("toolkit/whisper/tiny-tokens.txt", write_tokens),
    ]
