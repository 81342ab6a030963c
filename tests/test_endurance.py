"""Sessions come and go, with commands arriving meanwhile, and leave nothing behind."""

import contextlib
import os
import re
from pathlib import Path

from assets import toolkit
from support.app import CommandFailed
from support.waiting import wait_until

MODELS = ["sense-voice", "streaming-zipformer-zh-en"]  # One for each kind of pipeline.
CHATTER = [
    ("live_state", {}),
    ("set_stream_muted", {"kind": "mic", "muted": True}),
    ("start_session", {"options": {}}),
    ("list_input_devices", {}),
    ("save_note", {"id": "n", "meta": {}, "startedAtMs": 0}),
    ("assist_hint_now", {}),
]


def resources(app):
    process = Path(f"/proc/{app.process.pid}")
    return len(os.listdir(process / "task")), len(os.listdir(process / "fd"))


def memory_mb(app):
    status = Path(f"/proc/{app.process.pid}/status").read_text()
    return int(re.search(r"RssAnon:\s+(\d+)", status)[1]) / 1024


def cycle(app, rounds):
    for round in range(rounds):
        app.call("select_model", id=MODELS[round % 2])
        start = app.send("start_session", options={"assist": round % 3 == 0})
        requests = [start, *(app.send(command, **args) for command, args in CHATTER)]
        if round % 5 == 0:  # A stop that races the start.
            requests.append(app.send("stop_session"))
        for request in requests:
            with contextlib.suppress(CommandFailed):
                app.answer(request)
        app.call("stop_session")


def test_two_hundred_sessions_leak_nothing(home, sound):
    for model in MODELS:
        home.install_model(model, toolkit.files(model))
    # One arena that is handed back promptly, so that growth means a leak.
    home.env |= {"MALLOC_ARENA_MAX": "1", "MALLOC_TRIM_THRESHOLD_": "0"}
    app = home.start()
    cycle(app, 20)
    (threads, descriptors), memory = resources(app), memory_mb(app)

    cycle(app, 180)
    assert app.call("start_session", options={})["session"] > 200
    app.call("stop_session")
    wait_until(lambda: resources(app)[0] <= threads, "the threads to end")
    wait_until(lambda: resources(app)[1] <= descriptors, "the descriptors to close")
    wait_until(lambda: sound.recordings() == 0, "the devices to be released")
    # A sanitizer holds freed memory back, and looks for leaks itself.
    assert memory_mb(app) - memory < 20 or "TSAN_OPTIONS" in home.env
