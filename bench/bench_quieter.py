"""A quieter talker after a louder one (`--speech FOLDER`): in how many of the mixes that
`built_speech.quieter_talkers` makes each road keeps at least half of the quieter sentence, with
four threads and with the threads that the program chooses by the machine's load.

The sets:

- 20 dB quieter, in silence: all 28 mixes, as before. Every road of the program keeps every file.
- 30 dB quieter, in silence: a talker far from the microphone, or turned away from it.
- 20 dB quieter under a mains hum (50 Hz and four harmonics, weaker as they rise) 15 dB below the
  quieter talker, so 35 dB below the louder: a quiet room where a device hums.
- 20 dB quieter under pink noise 10 dB below the quieter talker, 30 dB below the louder: a noisy
  room (fans, air conditioning, traffic through a window).

Why those levels: 10 to 15 dB of signal over noise is about what a quiet and a noisy room leave a
talker across the table; a listener still follows without strain, and a recogniser must tell the
quieter sentence from the noise under it, above all where the program measures the quiet level it
drops text under. The hum, whose power lies below 300 Hz, under most of what makes speech
intelligible, gets the gentler 15 dB; the pink noise, which covers the voice's band, the harder
10 dB. whisper-cli keeps 11 of the 12 sentences at those levels (tried once: 11 under either noise
5 dB below the quieter talker; at its level, 11 under the hum and 9 under pink noise), so the sets
ask whether the program keeps what the model can hear, not where the model stops hearing. The
noise lies under the whole file at that level below the quieter sentence's RMS, and its generator
is seeded by the mix, so the files are the same in every run. `bench_quieter_noise` takes the
same mixes under recorded noise.

Run time: the later sets take the same seeded 12 of the 28 mixes, so that each road decodes
64 files rather than 112. Their bounds: each road keeps every file that whisper-cli keeps, and the
gate at least as many as the road without it. Each set also prints the files that a road lost
where the one it is measured against kept them.

The checks (`--checks`) take four threads only, and the same 12 mixes in silence.
"""

import jiwer
from whisper_normalizer.english import EnglishTextNormalizer

import built_speech
import speech_roads
from built_speech import Quieter
from measuring import Figure
from support.home import Home

MODEL = "base"
THREADS = {"4 threads": speech_roads.with_threads, "threads as shipped": speech_roads.as_shipped}
SUBSET = 12
SETS = {
    "20 dB quieter": Quieter(),
    "30 dB quieter": Quieter(quieter_db=30, subset=SUBSET),
    "20 dB quieter, hum 15 dB below it": Quieter(noise="hum", noise_below_db=15, subset=SUBSET),
    "20 dB quieter, pink noise 10 dB below it": Quieter(
        noise="pink", noise_below_db=10, subset=SUBSET
    ),
}
# The checks: four threads, in silence, 12 mixes.
CHECKED_THREADS = ["4 threads"]
CHECKED = {"20 dB quieter, 12 of the mixes": Quieter(subset=SUBSET)}


def run(context):
    yield from run_sets(context, CHECKED if context.checks else SETS)


def run_sets(context, recipes: dict[str, Quieter]):
    """Each set of `recipes` on whisper-cli and on both roads of the program."""
    if not context.speech:
        print("(the quieter talker needs --speech FOLDER)")
        return
    threads = {label: THREADS[label] for label in CHECKED_THREADS} if context.checks else THREADS
    sets = {
        name: built_speech.quieter_talkers(context.speech, recipe)
        for name, recipe in recipes.items()
    }
    cli = {
        name: [kept(mix, speech_roads.whisper_cli(MODEL, mix.path, False)) for mix in mixes]
        for name, mixes in sets.items()
    }
    for label, with_threads in threads.items():
        with with_threads(Home(context.scratch / label)) as home:
            home.install_whisper(MODEL)
            app = home.start()
            app.call("set_language", language="en")
            for name, mixes in sets.items():
                yield from one_set(
                    f"{name}, {label}", home, app, mixes, cli[name], recipes[name].subset is None
                )
            app.terminate()


def one_set(what, home, app, mixes, cli, all_kept):
    """The counts of one set on both roads. Each road keeps every file that whisper-cli keeps, and
    the gate at least as many as the road without it; where `all_kept`, each road every file."""
    plain = [kept(mix, speech_roads.terminal(home, mix.path)) for mix in mixes]
    gated = [kept(mix, speech_roads.gated(app, mix.path)) for mix in mixes]
    every = len(mixes) if all_kept else None
    yield Figure(
        f"{what}: quieter talker kept, of {len(mixes)}, {MODEL}: whisper-cli -nt", sum(cli), ""
    )
    yield Figure("  the file road", sum(plain), "", at_least=every)
    yield Figure("  with the speech gate", sum(gated), "", at_least=every or sum(plain))
    for lost_how, heard in (("lost by the file road", plain), ("lost with the gate", gated)):
        lost = show_lost(f"{lost_how}, kept by whisper-cli", mixes, cli, heard)
        yield Figure(f"  {lost_how}, kept by whisper-cli", len(lost), "", at_most=0)
    lost = show_lost("lost with the gate, kept without it", mixes, plain, gated)
    yield Figure(
        "  lost with the gate, kept without it",
        len(lost),
        "",
        at_most=0 if all_kept else None,
    )


def show_lost(what, mixes, by, then) -> list[str]:
    """Prints the files that `by` kept and `then` did not."""
    lost = [
        mix.path.stem
        for mix, before, after in zip(mixes, by, then, strict=True)
        if before and not after
    ]
    if lost:
        print(f"    {what}: {', '.join(lost)}")
    return lost


def kept(mix, segments) -> bool:
    """Whether at least half of the quieter sentence's words were recognised in their place."""
    normalise = EnglishTextNormalizer()
    louder, quieter = normalise(mix.louder.text).split(), normalise(mix.quieter.text).split()
    heard = normalise(" ".join(speech_roads.texts(segments))) or "-"
    aligned = jiwer.process_words(" ".join(louder + quieter), heard).alignments[0]
    quiet = range(len(louder), len(louder) + len(quieter))
    hits = sum(
        len(quiet) - len(set(quiet) - set(range(chunk.ref_start_idx, chunk.ref_end_idx)))
        for chunk in aligned
        if chunk.type == "equal"
    )
    return 2 * hits >= len(quieter)
