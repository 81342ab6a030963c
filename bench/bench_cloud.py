"""The cloud engines, the assistant and the knowledge base, against servers on this machine."""

import re
from pathlib import Path

from aiohttp import web

from measuring import Figure, measure
from support import tls
from support.account_server import AccountServer
from support.home import Home
from support.keyring import Keyring
from support.providers import HttpProvider, silence

MIB = 2**20


async def stalled_socket(request):
    await web.WebSocketResponse().prepare(request)
    request.transport.pause_reading()
    await silence(request)


def memory_bytes(app, measure: str) -> int:
    status = Path(f"/proc/{app.process.pid}/status").read_text()
    return int(re.search(rf"{measure}:\s*(\d+)", status)[1]) * 1024


def copies_of_a_document(scratch) -> float:
    with Home(scratch) as home, Keyring(home), AccountServer() as server:
        home.deployment["apiUrlGlobal"] = server.api
        server.route("POST /kb/documents", lambda call: {})
        server.sign_in(app := home.start())
        app.upload("kb_upload", b"", {"x-file-name": "warm-up"})
        before = memory_bytes(app, "VmRSS")
        app.upload("kb_upload", bytes(20 * MIB), {"x-file-name": "a"})
        return (memory_bytes(app, "VmHWM") - before) / (20 * MIB)


def run(context):
    provider = HttpProvider()
    provider.routes.append(web.get("/stalled", stalled_socket))
    provider.answers = [503, 503, {"text": ""}]

    def figure(name, address=""):
        return float(measure([context.program("cloud"), name, address, tls.ca_file()]).output)

    with provider:
        stalled = provider.url.replace("http", "ws") + "/stalled"
        feeding, idling = figure("feed", stalled), figure("idle", stalled)
        uploading = figure("upload", provider.url)
    yield Figure(
        "feeding a socket that nobody reads: share of real time", 100 * feeding, "%", at_most=1
    )
    yield Figure("an idle socket: share of a core", 100 * idling, "%", at_most=1)
    yield Figure(
        "an hour uploaded three times: added memory / its WAV file", uploading, at_most=1.2
    )
    yield Figure("cutting ten times the transcript into parts: time", figure("parts"), at_most=20)
    yield Figure(
        "a document on its way to the knowledge base: peak memory / size",
        copies_of_a_document(context.scratch),
        at_most=2,
    )
