"""A new machine's first pull of 1,000 notes of 100 segments."""

import re
import time
from pathlib import Path

from measuring import Figure
from support.account_server import AccountServer
from support.home import Home
from support.keyring import Keyring
from support.note_store import GET, NoteStore, note_body
from support.waiting import wait_until

NOTES = 1000


def peak_mb(app) -> float:
    status = Path(f"/proc/{app.process.pid}/status").read_text()
    return int(re.search(r"VmHWM:\s+(\d+)", status)[1]) / 1024


def run(context):
    with Home(context.scratch) as home, Keyring(home), AccountServer() as server:
        home.deployment["apiUrlGlobal"] = server.api
        store = NoteStore(server)
        for note in range(NOTES):
            texts = [
                f"Sentence {i} of meeting {note}, which goes on for a while." for i in range(100)
            ]
            store.write(f"note-{note}", note_body(*texts))

        app = home.start()
        start = time.perf_counter()
        server.sign_in(app)
        wait_until(lambda: len(server.calls(GET)) >= NOTES / 4, "a quarter of the notes")
        early_peak = peak_mb(app)

        # With a request kept waiting, the library must still answer.
        gate = server.hold(GET)
        gate.wait_for()
        asked = time.perf_counter()
        app.call("get_library_note", id="note-0")
        waited = time.perf_counter() - asked
        gate.open()

        app.wait_event("library://sync", lambda status: status["last_synced_ms"])
        seconds = time.perf_counter() - start
        growth = peak_mb(app) - early_peak
        assert len(app.call("list_library_notes")) == NOTES

        connections = {call.request.protocol for call in server.calls()}
        yield Figure("first pull: time a note", seconds * 1000 / NOTES, "ms")
        yield Figure("first pull: connections", len(connections), "", at_most=1)
        yield Figure(
            "first pull: peak memory gained after the first quarter", growth, "MB", at_most=4
        )
        yield Figure("first pull: opening a note while a request hangs", waited, "s", at_most=1)
