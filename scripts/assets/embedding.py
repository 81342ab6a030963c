"""A real embedding model, real tokenizers, and what the reference libraries make of them."""

import json
import random
import re
from pathlib import Path

from assets.cache import cached, hub_file

# In the shape of the catalogue's "e5-small": 384 dimensions and mean pooling, but English only.
MODEL = "Xenova/all-MiniLM-L6-v2"
MODEL_FILES = {
    "onnx/model.onnx": "759c3cd2b7fe7e93933ad23c4c9181b7396442a2ed746ec7c1d46192c469c46e",
    "tokenizer.json": "da0e79933b9ed51798a3ae27893d3c5fa4a201126cef75586296df9b4d2c62a0",
    "tokenizer_config.json": "9261e7d79b44c8195c1cada2b453e55b00aeb81e907a6664974b4d7776172ab3",
    "config.json": "7135149f7cffa1a573466c6e4d8423ed73b62fd2332c575bf738a0d033f70df7",
    "special_tokens_map.json": "b6d346be366a7d1d48332dbc9fdf3bf8960b5d879522b7799ddba59e76237ee3",
}
TOKENIZERS = {
    "word-piece": (MODEL, MODEL_FILES["tokenizer.json"]),
    "unigram": (
        "FacebookAI/xlm-roberta-base",
        "a898ea75433890f6610f4e470b8ebeb0c21dce5c8dd61f892eb09eb5919d2e2c",
    ),
    "byte-level": (
        "openai-community/gpt2",
        "8414cab924d8b9b33013f0d221c5862f365ee9be39c5c2bfae8a5a9e970478a6",
    ),
}
QWEN_WORD = (
    r"(?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\r\n\p{L}\p{N}]?\p{L}+|\p{N}"
    r"| ?[^\s\p{L}\p{N}]+[\r\n]*|\s*[\r\n]+|\s+(?!\S)|\s+"
)
MAX_LENGTH = 512
TEXTS = [
    "",
    " ",
    "We need to approve the budget, don't we? It's $1,250.50 (about 12%)!",
    "I'LL SAY THEY'VE won; a_b^c|d~e <tag> 2024-01-31",
    "Бюджет утверждён — «Ёлки-палки», й и\u0306 №5… ",
    "我们明天开会，讨论预算。ＡＢＣ１２３ 𠀀𫠠 カタカナ ｶﾞｷﾞ ひらがな",
    "한국어 \u1112\u1161\u11ab ภาษาไทย น้ำ हिन्दी क़िला العَرَبِيَّة",
    "ok 👍🏽 👨‍👩‍👧 🇩🇪🇫🇷 ❤️ 1️⃣ ☃☃☃ \U0001d11e\U000e0041",
    "Café cafe\u0301 Ångström İstanbul ΟΔΥΣΣΕΥΣ Straße ẞ ǅ ﬁne ½ x² ™ ª\u0301 a\u0323\u0307",
    "nul\x00bell\x07esc\x1b del\x7f nel\x85 soft\xadhyphen zero\u200bwidth \ufeff\ufffd \ue000",
    "  two  three   tab\tline\nwindows\r\n\n\n nbsp\xa0wide\u3000thin\u2009sep\u2028end   ",
    "▁marked ▁▁twice ##piece Ġspelled",
    "[CLS] a[SEP]b [cls] <s>c </s> <unk><unk> d  <mask>  e<|endoftext|> f <|end",
    "a" * 99 + " " + "b" * 101 + " " + "预算" * 90,
    "One more sentence about the quarterly numbers. " * 90,
]

# Pieces of the texts that `mixed_texts` strings together: scripts, blanks, controls, marks and the
# markers of special tokens and subwords. None repeats one letter at length: such a run can be cut
# into tokens whose scores are exactly equal in more than one way, and the reference then chooses by
# an order of its own.
PIECES = [
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "0123456789",
    "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
    " \t\n\r\u00a0\u3000\u2009\u2028\u0085\u200b\ufeff",
    "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЁЖ",
    "我们明天开会讨论预算中文字符ｶﾞｷﾞＡＢＣ１２３カタカナひらがな",
    "한국어\u1112\u1161\u11abภาษาไทยน้ำहिन्दीक़िलाالعَرَبِيَّة",
    "👍🏽👨\u200d👩\u200d👧🇩🇪❤️1️⃣☃𝄞\U000e0041",
    "\u0301\u0323\u0307\u0308éèêëÅİıßẞǅﬁ½²™ªÆŒœøæΟΔΥΣΣΕΥΣαβγ",
    "\x00\x07\x1b\x7f\xad\ue000\ufffd",
]
MARKERS = [
    "[CLS]",
    "[SEP]",
    "[UNK]",
    "[MASK]",
    "<s>",
    "</s>",
    "<unk>",
    "<mask>",
    "<|endoftext|>",
    "[cls]",
    "<|end",
    "▁",
    "##",
    "Ġ",
    "'s",
    "'ll",
    "  ",
    "\r\n",
]
MIXED_MAX_LENGTH = 64


def mixed_texts(count: int) -> list[str]:
    chance = random.Random(5)

    def text() -> str:
        parts = []
        for _ in range(chance.randint(0, 40)):
            pool = chance.choice(PIECES)
            if chance.random() < 0.15:
                parts.append(chance.choice(MARKERS))
            else:
                parts.append("".join(chance.choice(pool) for _ in range(chance.randint(1, 6))))
        return re.sub(r"(.)\1\1+", r"\1\1", "".join(parts))

    return [text() for _ in range(count)]


def model_files() -> dict[str, Path]:
    return {name: hub_file(MODEL, name, digest) for name, digest in MODEL_FILES.items()}


def tokenizer_file(kind: str) -> Path:
    repository, digest = TOKENIZERS[kind]
    return hub_file(repository, "tokenizer.json", digest)


def as_in_bge_chinese(tokenizer: dict) -> None:
    tokenizer["normalizer"]["lowercase"] = False


def as_in_multilingual_e5(tokenizer: dict) -> None:
    steps = [
        tokenizer["normalizer"],
        {"type": "Strip", "strip_left": False, "strip_right": True},
        {"type": "Replace", "pattern": {"Regex": " {2,}"}, "content": " "},
    ]
    tokenizer["normalizer"] = {"type": "Sequence", "normalizers": steps}
    metaspace = {"replacement": "▁", "prepend_scheme": "always", "split": True}
    tokenizer["pre_tokenizer"] = {"type": "Metaspace"} | metaspace
    tokenizer["model"] |= {"type": "Unigram", "byte_fallback": False}
    tokenizer["added_tokens"][-1] |= {"lstrip": True, "rstrip": True}


def as_in_qwen(tokenizer: dict) -> None:
    end = tokenizer["added_tokens"][0]
    name = end["content"]
    split = {"pattern": {"Regex": QWEN_WORD}, "behavior": "Isolated", "invert": False}
    spell = {"add_prefix_space": False, "trim_offsets": False, "use_regex": False}
    steps = [{"type": "Split"} | split, {"type": "ByteLevel"} | spell]
    first, second = ({"Sequence": {"id": id, "type_id": 0}} for id in "AB")
    template = {
        "type": "TemplateProcessing",
        "single": [first, {"SpecialToken": {"id": name, "type_id": 1}}],
        "pair": [first, second],
        "special_tokens": {name: {"id": name, "ids": [end["id"]], "tokens": [name]}},
    }
    tokenizer["normalizer"] = {"type": "NFC"}
    tokenizer["pre_tokenizer"] = {"type": "Sequence", "pretokenizers": steps}
    tokenizer["post_processor"] = {"type": "Sequence", "processors": [steps[1], template]}
    merges = [merge.split(" ") for merge in tokenizer["model"]["merges"]]
    tokenizer["model"] |= {"type": "BPE", "ignore_merges": False, "merges": merges}


# The catalogue's tokenizers arrange the same three kinds differently from the real ones above.
VARIANTS = {
    "word-piece": as_in_bge_chinese,
    "unigram": as_in_multilingual_e5,
    "byte-level": as_in_qwen,
}


def encodings(tokenizer: Path, texts: list[str], max_length: int = MAX_LENGTH) -> list[dict]:
    from tokenizers import Tokenizer, Truncation

    reference = Tokenizer.from_file(str(tokenizer)).compile()
    results = (reference.encode(t, padding=None, truncation=Truncation(max_length)) for t in texts)
    return [{"ids": list(e.ids), "type_ids": list(e.type_ids)} for e in results]


def passage_vectors() -> list[list[float]]:
    import numpy as np
    import onnxruntime

    files = model_files()
    session = onnxruntime.InferenceSession(files["onnx/model.onnx"])
    vectors = []
    for encoding in encodings(files["tokenizer.json"], [f"passage: {text}" for text in TEXTS]):
        ids, types = np.array([encoding["ids"]]), np.array([encoding["type_ids"]])
        inputs = {"input_ids": ids, "attention_mask": np.ones_like(ids), "token_type_ids": types}
        mean = session.run(["last_hidden_state"], inputs)[0][0].mean(axis=0)
        vectors.append((mean / np.linalg.norm(mean)).tolist())
    return vectors


def write_variant(kind: str, target: Path) -> None:
    tokenizer = json.loads(tokenizer_file(kind).read_text())
    VARIANTS[kind](tokenizer)
    target.write_text(json.dumps(tokenizer))


def write_probe_decoder(target: Path) -> None:
    """A model with a cache whose state of each token is [id, position, mask, cache heads x dim]."""
    from onnx import TensorProto, helper, parser, save

    graph = parser.parse_model("""
        <ir_version: 8, opset_import: ["": 17]>
        probe (int64[1, n] input_ids, int64[1, n] attention_mask, int64[1, n] position_ids)
            => (float[1, 4] sentence_embedding, float[1, n, 4] last_hidden_state)
        <int64[1] axis = {2}, int64[2] sizes = {1, 3}> {
            shape = Shape(cache)
            picked = Gather(shape, sizes)
            size = ReduceProd(picked)
            size_each = Mul(attention_mask, size)
            a = Unsqueeze(input_ids, axis)
            b = Unsqueeze(position_ids, axis)
            c = Unsqueeze(attention_mask, axis)
            d = Unsqueeze(size_each, axis)
            states = Concat<axis = 2>(a, b, c, d)
            last_hidden_state = Cast<to = 1>(states)
            sentence_embedding = ReduceSum<keepdims = 0>(last_hidden_state, one)
        }""")
    cache = "past_key_values.0.key"
    graph.graph.node[0].input[0] = cache
    graph.graph.input.append(
        helper.make_tensor_value_info(cache, TensorProto.FLOAT, [1, "h", 0, "d"])
    )
    graph.graph.initializer.append(helper.make_tensor("one", TensorProto.INT64, [1], [1]))
    save(graph, target, format="protobuf")


def write_references(folder: Path) -> None:
    folder.mkdir(exist_ok=True)
    tokenizers, mixed = {}, {}
    texts = mixed_texts(500)
    for kind in TOKENIZERS:
        (folder / f"{kind}.json").write_bytes(tokenizer_file(kind).read_bytes())
        write_variant(kind, folder / f"{kind}-variant.json")
        for name in (kind, f"{kind}-variant"):
            tokenizers[name] = encodings(folder / f"{name}.json", TEXTS)
            mixed[name] = encodings(folder / f"{name}.json", texts, MIXED_MAX_LENGTH)
    expected = {
        "texts": TEXTS,
        "encodings": tokenizers,
        "mixed": {"texts": texts, "max_length": MIXED_MAX_LENGTH, "encodings": mixed},
        "passage_vectors": passage_vectors(),
    }
    (folder / "expected.json").write_text(json.dumps(expected))
    write_probe_decoder(folder / "probe-decoder.onnx")


def prepare() -> None:
    model_files()
    cached("embedding/references-2", write_references)
