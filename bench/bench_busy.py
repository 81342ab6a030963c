"""The file and the live road on a busy machine, as a user runs the program beside a video call, a
browser and a build. "N busy" is N other processes that each keep a core busy, from before a run
until after it. Needs `--speech FOLDER`; runs only when named. It takes 10 to 15 minutes on an
otherwise quiet machine, and its caps end it within 40.
"""

import contextlib
import ctypes
import math
import os
import signal
import subprocess
import sys
import time
from dataclasses import dataclass

import live_timing
from assets import speech, whisper
from assets.cache import WHISPER_CPP
from bench_accuracy import CLOSING, Recordings, reading_aloud, spoken_spans
from bench_live import start_session
from bench_transcribe import three_minutes
from measuring import Figure, process_cpu_seconds, seconds
from speech_roads import as_shipped
from support.home import Home
from support.live import finals
from support.sound import MICROPHONE, SoundServer
from support.waiting import wait_at_most

MODEL = "base"
CORES = len(os.sched_getaffinity(0))
LOADS = [
    ("alone", 0),
    (f"{math.ceil(CORES / 4)} busy", math.ceil(CORES / 4)),
    (f"all {CORES} busy", CORES),
]
RECORDINGS = 10  # Of FOLDER/english, for each live session; `--recordings` chooses another number.
# whisper-cli as a user would start it beside the program: four threads, greedy, with timestamps.
CLI_SETTINGS = ["-t", "4", "-l", "en", "-bs", "1"]
CAP_TIMES_CLI = 5  # A file run is ended at that many times whisper-cli's time, or at CAP_SECONDS.
CAP_SECONDS = 300
CATCH_UP_SECONDS = 30  # After the reading, for the closing sentence; then the session is stopped.
STOP_CAP_SECONDS = 30  # A stop transcribes for at most 8 seconds.
LATE_LOOK_SECONDS = 2  # After a stop, how often to look whether the program still decodes.
IDLE_CPU_SECONDS = 0.2
LATE_CAP_SECONDS = 180
MOST_CORES = 4  # That a live session may keep busy, per second of speech, on a quiet machine.


def run(context):
    if not context.speech:
        print("(the busy machine needs --speech FOLDER)")
        return
    yield from file_road(context)
    yield from live_road(context)


def die_with_parent():
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


@contextlib.contextmanager
def busy(count: int):
    """COUNT processes that each keep a core busy. They end when this does, or with this process."""
    loops = [
        subprocess.Popen([sys.executable, "-c", "while True: pass"], preexec_fn=die_with_parent)
        for _ in range(count)
    ]
    try:
        yield
    finally:
        for loop in loops:
            loop.kill()
            loop.wait()


def file_road(context):
    home = as_shipped(Home(context.scratch / "files"))
    home.install_whisper(MODEL)
    wav = three_minutes(context)
    ours = [home.program, "transcribe", "--language=en", wav]
    theirs = [WHISPER_CPP / "bin/whisper-cli", "-m", whisper.ggml_model(MODEL), *CLI_SETTINGS, wav]
    for label, count in LOADS:
        with busy(count):
            cli = seconds(theirs, home.environment(), CAP_SECONDS)
            cap = min(CAP_SECONDS, CAP_TIMES_CLI * (cli or CAP_SECONDS))
            own = seconds(ours, home.environment(), cap)
        if count == 0:
            yield took(f"transcribe of 3 minutes, {MODEL} model, alone", own, cap)
            yield took("  whisper-cli -t 4, alone", cli, CAP_SECONDS)
        elif cli is None:  # No ratio can be had; the two times stand for it.
            yield took(f"  whisper-cli -t 4, {label}", cli, CAP_SECONDS)
            yield took(f"  transcribe, {label}", own, cap)
        if cli is None:
            continue
        ratio = (cap if own is None else own) / cli
        bound = 1 if count else None
        yield Figure(f"  transcribe / whisper-cli, {label}", ratio, at_most=bound, over=own is None)


def took(what: str, run_seconds: float | None, cap: float) -> Figure:
    """A run's time, or its cap if it was ended there."""
    over = run_seconds is None
    return Figure(what, cap if over else run_seconds, "s", over=over)


@dataclass
class Session:
    texts: list[str]  # What the finals said of each recording.
    timing: live_timing.Timing
    stop_seconds: float | None  # None: no answer within STOP_CAP_SECONDS.
    cpu_seconds: float
    late_missing: int  # Finals that came after the stop but are not in the saved note.


def live_road(context):
    recordings = Recordings(context, context.recordings or RECORDINGS)
    reading, speech_seconds = reading_aloud(context.scratch, recordings.wavs)
    spans = spoken_spans([*recordings.wavs, speech.recording(CLOSING)])
    count = len(recordings.wavs)
    yield Figure(
        f"live road, microphone, {count} recordings, {MODEL}: seconds of speech",
        speech_seconds,
        "s",
    )
    alone = None  # Each recording's rate, and the rate of all together, with nothing else busy.
    alone_rate = 0.0
    for label, busy_count in LOADS:
        session = live_session(context.scratch / f"live-{busy_count}", reading, spans, busy_count)
        texts = session.texts[:count]  # Not the closing sentence.
        rate = recordings.error_rate(" ".join(texts))
        rates = [recordings.error_rate_of(i, text) for i, text in enumerate(texts)]
        yield Figure(f"{label}: word error rate", rate, "%")
        if alone is None:
            alone, alone_rate = rates, rate
        elif busy_count < CORES:
            # The rate of all the recordings together against the same alone: a mean of each
            # recording's rate weighs a short one as much as a long one.
            yield Figure("  points above alone", rate - alone_rate, "pt", at_most=1)
        else:
            worst = max(busy - by_itself for busy, by_itself in zip(rates, alone, strict=True))
            yield Figure("  a recording's most points above alone", worst, "pt", at_most=20)
        cores = session.cpu_seconds / speech_seconds
        bound = MOST_CORES if busy_count == 0 else None
        yield Figure("  cores busy per second of speech", cores, "core", at_most=bound)
        # With every core busy a final always waits, and no partial is decoded.
        yield from timing_figures(session.timing, partials_due=busy_count < CORES)
        yield Figure(
            "  stop_session",
            STOP_CAP_SECONDS if session.stop_seconds is None else session.stop_seconds,
            "s",
            at_most=3 if busy_count < CORES else None,
            over=session.stop_seconds is None,
        )
        yield Figure(
            "  finals after the stop missing from the saved note",
            session.late_missing,
            "",
            at_most=0,
        )


def timing_figures(timing: live_timing.Timing, partials_due: bool):
    """The partials' cadence and the finals' lag, side by side."""
    for what, value, bound in [
        ("first partial after a recording starts, median", timing.first_partial, None),
        ("then a partial every, median", timing.cadence, 1.5 if partials_due else None),
        ("end of a recording to the next final, median", timing.lag, None),
    ]:
        yield Figure(f"  {what}", math.inf if value is None else value, "s", at_most=bound)


def live_session(root, reading, spans, count: int) -> Session:
    root.mkdir()
    with Home(root) as home, SoundServer(home) as sound, busy(count):
        app = start_session(as_shipped(home), MODEL, mic=MICROPHONE, system=None)
        before = process_cpu_seconds(app.process.pid)
        origin = app.call("live_audio_position")
        began = time.monotonic()
        sound.play_into_microphone(reading).wait()
        wait_at_most(
            CATCH_UP_SECONDS, lambda: [s for s in finals(app) if CLOSING in s["text"].lower()]
        )
        stop_seconds = timed_stop(app)
        if stop_seconds is None:
            app.kill()
            return Session([], live_timing.timing(app, spans, began), None, 0, 0)
        # As a front end does, at once; what is still being decoded must reach the note later.
        app.call("save_note", id="busy", meta={}, startedAtMs=0)
        settled = wait_for_the_last_final(app)
        cpu = process_cpu_seconds(app.process.pid) - before
        texts = live_timing.texts_by_recording(settled, spans, origin)
        note = app.call("get_library_note", id="busy")
        missing = len(settled) - len(note["segments"])
    return Session(texts, live_timing.timing(app, spans, began), stop_seconds, cpu, missing)


def wait_for_the_last_final(app) -> list[dict]:
    """The finals, once the program has gone idle after a stop (its threads took less than
    IDLE_CPU_SECONDS over LATE_LOOK_SECONDS), or after LATE_CAP_SECONDS."""
    deadline = time.monotonic() + LATE_CAP_SECONDS
    used = process_cpu_seconds(app.process.pid)
    while time.monotonic() < deadline:
        time.sleep(LATE_LOOK_SECONDS)
        before, used = used, process_cpu_seconds(app.process.pid)
        if used - before < IDLE_CPU_SECONDS:
            break
    return finals(app)


def timed_stop(app) -> float | None:
    start = time.perf_counter()
    request = app.send("stop_session")
    answer = wait_at_most(
        STOP_CAP_SECONDS, lambda: next((m for m in app.messages if m.get("id") == request), None)
    )
    if not answer:
        return None
    assert "error" not in answer, answer
    return time.perf_counter() - start
