"""What a front end makes of a live session's events."""

from support.waiting import wait_until

SEGMENT = "transcript://segment"


def finals(app) -> list[dict]:
    return [segment for segment in app.events(SEGMENT) if segment["isFinal"]]


def wait_final(app, word: str) -> dict:
    return app.wait_event(SEGMENT, lambda s: s["isFinal"] and word in s["text"].lower())


def wait_position(app, millis: int) -> None:
    """Until the microphone has recorded that much more."""
    end = app.call("live_audio_position") + millis
    wait_until(lambda: app.call("live_audio_position") >= end, "the recording to go on")
