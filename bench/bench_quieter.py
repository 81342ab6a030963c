"""A quieter talker after a louder one (`--speech FOLDER`): in how many of the mixes that
`built_speech.quieter_talkers` makes each road keeps at least half of the quieter sentence, with
four threads and with the threads that the program chooses by the machine's load."""

import jiwer
from whisper_normalizer.english import EnglishTextNormalizer

import built_speech
import speech_roads
from measuring import Figure
from support.home import Home

MODEL = "base"
THREADS = {"4 threads": speech_roads.with_threads, "threads as shipped": speech_roads.as_shipped}


def run(context):
    if not context.speech:
        print("(the quieter talker needs --speech FOLDER)")
        return
    mixes = built_speech.quieter_talkers(context.speech / "english")
    cli = [kept(mix, speech_roads.whisper_cli(MODEL, mix.path, False)) for mix in mixes]
    yield Figure(f"quieter talker kept, of {len(mixes)}, {MODEL}: whisper-cli -nt", sum(cli), "")
    for label, threads in THREADS.items():
        with threads(Home(context.scratch / label)) as home:
            home.install_whisper(MODEL)
            plain = [kept(mix, speech_roads.terminal(home, mix.path)) for mix in mixes]
            app = home.start()
            app.call("set_language", language="en")
            gated = [kept(mix, speech_roads.gated(app, mix.path)) for mix in mixes]
            app.terminate()
        yield Figure(f"  {label}: the file road", sum(plain), "", at_least=sum(cli))
        yield Figure(f"  {label}: with the speech gate", sum(gated), "", at_least=sum(cli))
        lost = [mix.path.stem for mix, p, g in zip(mixes, plain, gated, strict=True) if p and not g]
        if lost:
            print(f"  lost with the gate: {', '.join(lost)}")
        yield Figure(f"  {label}: lost with the gate, kept without it", len(lost), "", at_most=0)


def kept(mix, segments) -> bool:
    """Whether at least half of the quieter sentence's words were recognised in their place."""
    normalise = EnglishTextNormalizer()
    louder, quieter = normalise(mix.louder.text).split(), normalise(mix.quieter.text).split()
    heard = normalise(" ".join(segments)) or "-"
    aligned = jiwer.process_words(" ".join(louder + quieter), heard).alignments[0]
    quiet = range(len(louder), len(louder) + len(quieter))
    hits = sum(
        len(quiet) - len(set(quiet) - set(range(chunk.ref_start_idx, chunk.ref_end_idx)))
        for chunk in aligned
        if chunk.type == "equal"
    )
    return 2 * hits >= len(quieter)
