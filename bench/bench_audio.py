"""The stages before the engine: what they cost, and how much echo they remove."""

from assets import speech
from measuring import Figure, measure
from support.home import BUILD, Home
from support.sound import SoundServer


def run(context):
    what = "two sources, resampling, echo, voice activity: one core"
    yield Figure(what, percent_of_a_core(context), "%", at_most=5)
    # Waking five threads every 10 ms on cold caches costs a virtual machine more than the work.
    yield Figure("the same in real time, with capture from the sound server", live(context), "%")

    ratio = float(measure([context.program("denoise")]).output)
    yield Figure("denoising: time / bare RNNoise", ratio, at_most=1.2)

    if context.speech:
        # The two devices' clocks drift apart, and a burst gets through whenever the canceller
        # realigns. Where those bursts fall decides this figure: shifting one recording against the
        # other by up to 4 ms gives 10 to 38 dB, and other delay settings are no steadier.
        yield Figure("far end only: echo removed", removed(context, "far"), "dB", at_least=24)
        yield Figure("near end only: voice lost", removed(context, "near"), "dB", at_most=2)


def percent_of_a_core(context, *arguments, env=None) -> float:
    command = [context.program("listen"), BUILD / "resources/silero_vad.onnx", *arguments]
    share, chunks = measure(command, env).output.split()
    assert int(chunks) >= 4, "the speech did not reach the detectors"
    return 100 * float(share)


def live(context) -> float:
    far = speech.compose(context.scratch / "far.wav", *["budget", 5.0] * 3)
    near = speech.compose(context.scratch / "near.wav", *[4.0, "weather", 1.0] * 3)
    with Home(context.scratch) as home, SoundServer(home) as sound:
        sound.play_with_echo(far)
        sound.play_into_microphone(near)
        return percent_of_a_core(context, 20, env=home.env)


def removed(context, end: str) -> float:
    pair = (context.speech / f"echo/{end}-end-only-{side}.flac" for side in ("mic", "loopback"))
    return float(measure([context.program("echo"), *pair]).output)
