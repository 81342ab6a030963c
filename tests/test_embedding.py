import asyncio
import contextlib
import sqlite3
import subprocess

import pytest
from aiohttp import web

from assets import embedding
from assets.speech import SENTENCES
from support import tls
from support.app import CommandFailed
from support.server import LoopbackServer
from support.tunnel import Tunnel
from support.waiting import wait_until

NOTES = {name: words for name, (_, words) in SENTENCES.items()} | {
    "dinner": "Let us cook pasta with tomatoes tonight."
}
PROGRESS = "embed-download://progress"


class OpenAi(LoopbackServer):
    """Gives every text the same vector, until its `quota` of requests is used up. While `stall`
    is set it answers nothing, until `hang_up`."""

    def __init__(self):
        super().__init__(tls.server_context(address="api.openai.com"))
        self.routes = [web.post("/v1/embeddings", self._embed)]
        self.quota = 1000
        self.stall = False
        self._hung_up = asyncio.Event()

    async def _embed(self, request):
        assert request.headers["Authorization"] == "Bearer sk-test"
        if self.stall:
            await self._hung_up.wait()
            request.transport.abort()
            raise ConnectionResetError()
        self.quota -= 1
        if self.quota < 0:
            return web.Response(status=429, text="quota exceeded")
        texts = (await request.json())["input"]
        return web.json_response({"data": [{"embedding": [1] * 1536} for _ in texts]})

    def hang_up(self):
        """Closes the connections of the stalled requests, and of any that come later."""
        self._loop.call_soon_threadsafe(self._hung_up.set)


@pytest.fixture
def openai(home):
    with OpenAi() as server, Tunnel(home, server):
        yield server


@pytest.fixture
def published(hub):
    for name, file in embedding.model_files().items():
        hub.publish("intfloat/multilingual-e5-small", name, file)
    return hub


def query(home, sql, *rows):
    with contextlib.closing(sqlite3.connect(home.data / "library.db", timeout=60)) as db, db:
        return (db.executemany(sql, rows) if rows else db.execute(sql)).fetchall()


def add_notes(home, notes):
    """As a save does it, but without the time that transcribing would take."""
    ids = [(id,) for id in notes]
    meeting = "meeting (id, title, started_at_ms, duration_ms, segment_count)"
    segment = "segment (meeting_id, idx, start_ms, end_ms, source, text)"
    state = "sync_note (meeting_id, dirty, generation, needs_embed)"
    query(home, f"INSERT INTO {meeting} VALUES (?, 'Note', 1, 1, 1)", *ids)
    query(home, f"INSERT INTO {segment} VALUES (?, 0, 0, 1, 'file', ?)", *notes.items())
    query(home, f"INSERT INTO {state} VALUES (?, 1, 1, 1)", *ids)


def start_with_notes(home):
    app = home.start()
    app.call("set_search_mode", mode="semantic")
    add_notes(home, NOTES)
    return app


def install_local_model(home):
    for name, file in embedding.model_files().items():
        link = home.data / "embed-models/e5-small" / name
        link.parent.mkdir(parents=True, exist_ok=True)
        link.symlink_to(file)


@contextlib.contextmanager
def immutable(path):
    """Not even root can remove the file meanwhile."""
    subprocess.run(["chattr", "+i", path], check=True)
    try:
        yield
    finally:
        subprocess.run(["chattr", "-i", path], check=True)


def best_note(app, words):
    hits = app.call("search_library", query=words)
    return hits[0]["meeting_id"] if hits else None


def row(app, id):
    return next(row for row in app.call("list_embedding_models") if row["id"] == id)


def test_a_downloaded_model_finds_notes_by_meaning_also_after_a_restart(home, published):
    app = start_with_notes(home)
    error = app.error("set_embedding_model", id="e5-small")
    assert error == "embedding model not downloaded: e5-small"

    app.call("download_embedding_model", id="e5-small")
    progress = [event["downloaded"] for event in app.events(PROGRESS)]
    assert progress[-1] == app.events(PROGRESS)[-1]["total"] == 470 * 2**20 > progress[0]
    app.call("set_embedding_model", id="e5-small")
    assert list(row(app, "e5-small").items()) == [
        ("id", "e5-small"),
        ("label", "Multilingual E5 small"),
        ("dim", 384),
        ("sizeMb", 470),
        ("kind", "local"),
        ("group", "Multilingual E5"),
        ("installed", True),
        ("ready", True),
        ("provider", None),
        ("active", True),
    ]
    meanings = {"company spending": "budget", "stormy forecast": "weather", "roses": "garden"}
    assert {words: best_note(app, words) for words in meanings} == meanings
    app.quit()

    add_notes(home, {"doctor": "The clinic prescribed antibiotics for her cough."})
    app = home.start()
    assert app.call("embedding_model") == "e5-small"
    wait_until(lambda: best_note(app, "illness medicine") == "doctor", "the backfill")

    with immutable(home.data / "embed-models/e5-small/config.json"):
        error = app.error("delete_embedding_model", id="e5-small")
    assert error == "io: Operation not permitted"
    assert app.call("embedding_model") == "e5-small" and best_note(app, "roses") == "garden"
    app.call("delete_embedding_model", id="e5-small")
    assert app.call("embedding_model") is None and best_note(app, "roses") is None
    assert not row(app, "e5-small")["ready"] and not (home.data / "embed-model").exists()
    assert len(query(home, "SELECT id FROM chunk")) == len(NOTES) + 1  # With "doctor".


def test_a_download_goes_on_where_it_ended_and_a_deletion_stops_it(home, published):
    folder = home.data / "embed-models/e5-small"

    def stalled_download(app):
        published.cut_after, published.stall = 2**20, True
        request = app.send("download_embedding_model", id="e5-small")
        seen = len(app.events(PROGRESS))
        wait_until(
            lambda: any(event["downloaded"] == 2**20 for event in app.events(PROGRESS)[seen:])
        )
        return request

    app = home.start()
    download = stalled_download(app)
    app.call("delete_embedding_model", id="e5-small")
    with pytest.raises(CommandFailed):
        app.answer(download)
    assert not folder.exists()

    stalled_download(app)
    app.terminate()
    published.requests.clear()
    app = home.start()
    for download in [app.send("download_embedding_model", id="e5-small") for _ in range(2)]:
        app.answer(download)
    ranges = [request.headers.get("Range") for request in published.requests]
    assert ranges == [f"bytes={2**20}-", None, None, None, None]
    for name, file in embedding.model_files().items():
        assert (folder / name).read_bytes() == file.read_bytes()


def test_only_ids_of_the_tables_are_accepted(home):
    precious = home.write("precious", "x")
    home.write("embed-model", "e5-base")  # Not downloaded.
    app = home.start()
    assert app.call("embedding_model") is None
    assert len(app.call("list_embedding_models")) == 10
    for id in ("..", "", str(home.data), "E5-SMALL"):
        for command in ("delete", "download", "set"):
            error = app.error(f"{command}_embedding_model", id=id)
            assert error == f"unknown embedding model: {id}"
    assert precious.exists()


def test_a_cloud_model_that_fails_on_the_third_note_changes_nothing(home, openai):
    install_local_model(home)
    app = start_with_notes(home)
    app.call("set_embedding_model", id="e5-small")
    index = query(home, "SELECT * FROM chunk")
    assert not row(app, "openai-3-small")["ready"]
    assert app.error("set_embedding_model", id="openai-3-small") == "no API key saved for openai"

    app.call("set_cloud_key", provider="openai", key="sk-test")
    openai.quota = 2
    assert app.error("set_embedding_model", id="openai-3-small") == (
        "indexing notes with openai-3-small failed: "
        "embedding error: cloud embeddings HTTP 429: quota exceeded"
    )
    assert query(home, "SELECT * FROM chunk") == index
    assert (home.data / "embed-model").read_text() == app.call("embedding_model") == "e5-small"
    assert best_note(app, "roses") == "garden"

    openai.quota = len(NOTES)
    app.call("set_embedding_model", id="openai-3-small")
    assert query(home, "SELECT length(embedding) FROM chunk") == [(4 * 1536,)] * len(NOTES)
    app.call("delete_embedding_model", id="e5-small")
    cloud = row(app, "openai-3-small")
    assert cloud["active"] and cloud["ready"] and not cloud["installed"]

    app.call("set_embedding_model")
    assert app.call("embedding_model") is None and best_note(app, "roses") is None


def test_a_cloud_model_without_its_key_or_its_service_holds_nothing_up(home, openai):
    home.write("embed-model", "openai-3-small\n")
    app = start_with_notes(home)
    warning = "restoring embedding model openai-3-small failed: no API key saved for openai"
    wait_until(lambda: home.files_containing(warning), "the warning")
    assert app.call("embedding_model") == "openai-3-small"

    app.call("set_cloud_key", provider="openai", key="sk-test")
    openai.stall = True
    activation = app.send("set_embedding_model", id="openai-3-small")
    wait_until(lambda: openai.requests, "the first request")
    assert len(app.call("list_library_notes")) == len(NOTES)
    app.call("delete_embedding_model", id="openai-3-small")
    with pytest.raises(CommandFailed, match="indexing notes with openai-3-small failed"):
        app.answer(activation)
    assert app.call("embedding_model") is None


def test_a_search_that_waits_for_a_silent_provider_holds_up_no_other_command(home, openai):
    app = start_with_notes(home)
    app.call("set_cloud_key", provider="openai", key="sk-test")
    app.call("set_embedding_model", id="openai-3-small")

    openai.stall = True
    indexed = len(openai.requests)
    search = app.send("search_library", query="roses")
    wait_until(lambda: len(openai.requests) > indexed, "the query's request")
    assert app.call("list_models")
    assert not [message for message in app.messages if message.get("id") == search]
    openai.hang_up()
    with pytest.raises(CommandFailed, match="^embedding error: cloud embeddings request failed: "):
        app.answer(search)
