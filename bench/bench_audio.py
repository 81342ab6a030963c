"""The stages before the engine: what they cost, and how much echo they remove."""

from measuring import Figure, measure

from assets import speech
from support.home import BUILD, Home
from support.sound import SoundServer


def run(context):
    yield Figure("capturing two sources, cancelling echo, detecting speech: one core", listen(context), "%", at_most=5)
    ratio = float(measure([context.program("denoise")]).output)
    yield Figure("denoising: time / bare RNNoise", ratio, at_most=1.2)
    if context.speech:
        yield Figure("far end only: echo removed", removed(context, "far"), "dB", at_least=24)
        yield Figure("near end only: voice lost", removed(context, "near"), "dB", at_most=2)


def listen(context) -> float:
    far = speech.compose(context.scratch / "far.wav", *["budget", 5.0] * 3)
    near = speech.compose(context.scratch / "near.wav", *[4.0, "weather", 1.0] * 3)
    with Home(context.scratch) as home, SoundServer(home) as sound:
        sound.play_with_echo(far)
        sound.play_into_microphone(near)
        command = [context.program("listen"), BUILD / "resources/silero_vad.onnx", 20]
        share, chunks = measure(command, home.env).output.split()
    assert int(chunks) >= 4, "the speech did not reach the detectors"
    return 100 * float(share)


def removed(context, end: str) -> float:
    pair = (context.speech / f"echo/{end}-end-only-{side}.flac" for side in ("mic", "loopback"))
    return float(measure([context.program("echo"), *pair]).output)
