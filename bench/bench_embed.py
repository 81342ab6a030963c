"""Tokenising beside embedding. Every model of the catalogue is slower than the one used here."""

from assets import embedding
from measuring import Figure, measure


def run(context):
    model = embedding.model_files()["config.json"].parent
    tokenizers = map(embedding.tokenizer_file, embedding.TOKENIZERS)
    shares = measure([context.program("embed"), model, *tokenizers]).output.split()
    for kind, share in zip(embedding.TOKENIZERS, shares, strict=True):
        yield Figure(f"{kind} tokenising: time of embedding", 100 * float(share), "%", at_most=5)
