"""whisper.cpp model files, converted from the publisher's weights."""

import json
import shutil
import struct
import subprocess
from pathlib import Path

import numpy as np
from safetensors.numpy import load_file

from assets.cache import WHISPER_CPP, cached, hub_file

SHARED_DIGESTS = {
    "preprocessor_config.json": "9b5cd03a36fbb8a627c64d98a5b5b126ead95a77720723944487311f0110b666",
    "vocab.json": "8f680bba319e01a653d2e8a5dbc17a9157179e0576e6ce74ce0c06356c6e24f9",
}
DIGESTS = {
    "tiny": {
        "config.json": "ffdccec4f3211f4c63310f2b7098f309fe70f3952cedc5e4d11e43f5b2379b98",
        "model.safetensors": "7ebd0e69e78190ffe1438491fa05cc1f5c1aa3a4c4db3bc1723adbb551ea2395",
    },
    "base": {
        "config.json": "a153c53883a6799b6f056b4a8d1a515c9926d03994682ba88a7616618d7da0c1",
        "model.safetensors": "07cadb9f25677c8d50df603e66a98fbd842cce45047139baeb16e6219a1e807b",
    },
    "small": {
        "config.json": "e6a2b489da1b5aed65a8eb8d1e7466fa867ad5643a8bc138ba708bd56b2875c4",
        "model.safetensors": "1d7734884874f1a1513ed9aa760a4f8e97aaa02fd6d93a3a85d27b2ae9ca596b",
    },
}

GGML_MAGIC = 0x67676D6C
TEXT_TOKENS = 50257  # whisper.cpp names the special tokens above these by itself.
HEADER_FIELDS = (
    "vocab_size max_source_positions d_model encoder_attention_heads encoder_layers "
    "max_target_positions d_model decoder_attention_heads decoder_layers num_mel_bins"
).split()
# From the publisher's tensor names to whisper.cpp's, applied in this order.
RENAMES = {
    "model.": "",
    "layers.": "blocks.",
    "self_attn_layer_norm": "attn_ln",
    "encoder_attn_layer_norm": "cross_attn_ln",
    "final_layer_norm": "mlp_ln",
    "encoder.layer_norm": "encoder.ln_post",
    "decoder.layer_norm": "decoder.ln",
    "self_attn": "attn",
    "encoder_attn": "cross_attn",
    "q_proj": "query",
    "k_proj": "key",
    "v_proj": "value",
    "out_proj": "out",
    "fc1": "mlp.0",
    "fc2": "mlp.2",
    "embed_positions.weight": "positional_embedding",
    "embed_tokens": "token_embedding",
}


def publisher_file(size: str, name: str) -> Path:
    return hub_file(f"openai/whisper-{size}", name, (SHARED_DIGESTS | DIGESTS[size])[name])


def publisher_json(size: str, name: str):
    return json.loads(publisher_file(size, name).read_bytes())


def token_bytes(size: str) -> list[bytes]:
    """The text tokens by id. The vocabulary spells each byte as one printable character."""
    printable = [*range(33, 127), *range(161, 173), *range(174, 256)]
    others = [byte for byte in range(256) if byte not in printable]
    byte_of = {chr(b): b for b in printable} | {chr(256 + i): b for i, b in enumerate(others)}
    vocabulary = publisher_json(size, "vocab.json")
    spellings = sorted(vocabulary, key=vocabulary.get)[:TEXT_TOKENS]
    return [bytes(byte_of[c] for c in spelling) for spelling in spellings]


def integers(*values: int) -> bytes:
    return struct.pack(f"<{len(values)}i", *values)


def ggml_tensor(name: str, data: np.ndarray) -> bytes:
    for old, new in RENAMES.items():
        name = name.replace(old, new)
    half = data.ndim > 1 and "positional" not in name
    if ".conv" in name and name.endswith("bias"):
        data = data.reshape(-1, 1)
    header = integers(data.ndim, len(name), half, *reversed(data.shape)) + name.encode()
    return header + data.astype(np.float16 if half else np.float32).tobytes()


def write_half_precision_model(size: str, target: Path) -> None:
    config = publisher_json(size, "config.json")
    filters = np.array(publisher_json(size, "preprocessor_config.json")["mel_filters"], np.float32)
    with open(target, "wb") as out:
        out.write(integers(GGML_MAGIC, *(config[field] for field in HEADER_FIELDS), 1))
        out.write(integers(*filters.shape) + filters.tobytes())
        out.write(integers(TEXT_TOKENS))
        out.writelines(integers(len(token)) + token for token in token_bytes(size))
        for name, data in load_file(publisher_file(size, "model.safetensors")).items():
            if name.startswith("model."):
                out.write(ggml_tensor(name, data))


def ggml_model(size: str) -> Path:
    """The quantised file that the catalogue's row of this size names."""

    def convert(target: Path) -> None:
        half = target.with_suffix(".f16")
        write_half_precision_model(size, half)
        quantize = [WHISPER_CPP / "bin/whisper-quantize", half, target, "q5_1"]
        subprocess.run(quantize, check=True, capture_output=True)
        half.unlink()

    return cached(f"whisper/ggml-{size}-q5_1.bin", convert)


def copy_ggml_model(size: str, folder: str) -> None:
    shutil.copy(ggml_model(size), folder)


def prepare() -> None:
    for size in ("tiny", "base"):
        ggml_model(size)
