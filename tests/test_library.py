import contextlib
import json
import sqlite3
from urllib.parse import unquote

from assets.speech import compose, recording
from support.waiting import wait_until

OPTIONS = {"timestamps": True, "accurate": False, "prompt": "", "gateSpeech": False}


def with_a_transcript(home):
    app = home.start()
    app.call("set_language", language="en")
    path = compose(home.root / "two.wav", "budget", 1.0, "weather")
    app.call("transcribe_file", path=path, options=OPTIONS)
    return app


def test_a_transcribed_file_is_kept_and_found_after_a_restart(home):
    home.install_whisper()
    app = with_a_transcript(home)
    meta = {"title": "Q3 & beyond", "language": "en"}
    app.call("save_note", id="n", meta=meta, startedAtMs=1234, source="file")
    app.call("save_note", id="silent", meta={}, startedAtMs=1)
    app.call("set_search_mode", mode="hybrid")
    assert app.error("set_search_mode", mode=" hybrid") == "unknown search mode:  hybrid"
    app.quit()

    app = home.start()
    note, silent = app.call("list_library_notes")
    assert "approve the budget" in note["preview"] and note["started_at_ms"] == 1234
    assert (silent["title"], silent["preview"]) == ("Untitled meeting", "")
    segments = app.call("get_library_note", id="n")["segments"]
    assert segments[-1]["source"] == "file" and 6000 < segments[-1]["end_ms"] < 10000

    assert app.call("search_mode") == "hybrid"
    [hit] = app.call("search_library", query="WINDY cold")
    assert hit["meeting_id"] == "n" and hit["score"] < 0
    pasted = app.call("search_library", query="windy Windy " * 25_000)
    assert pasted == app.call("search_library", query="windy") and pasted[0]["meeting_id"] == "n"
    [hit] = app.call("search_library_segments", query="windy", limit=0)
    assert "«windy»" in hit["snippet"] and "windy" in segments[hit["idx"]]["text"]
    app.call("set_search_mode", mode="semantic")
    assert app.call("search_library", query="windy") == []

    dest = home.root / "note.json"
    dest.touch(mode=0o600)
    app.call("export_library_note", id="n", format="json", dest=dest, date="today")
    assert dest.stat().st_mode & 0o777 == 0o600
    with app.full_disk():
        error = app.error("export_library_note", id="n", format="srt", dest=dest)
    assert error == f"write {dest}: File too large"
    assert [s["text"] for s in json.loads(dest.read_text())["segments"]] == [
        s["text"] for s in segments
    ]
    link = app.call("note_email_link", id="n", truncatedNote="…")
    assert link["url"].startswith("mailto:?subject=Q3%20%26%20beyond&body=")
    assert "cold and windy" in unquote(link["url"]) and not link["truncated"]
    assert app.call("set_library_note_summary", id="n", summary=" Bad weather. ")
    assert app.call("note_text", id="n") == "Bad weather."

    assert app.call("delete_library_note", id="n")
    assert app.call("get_library_note", id="n") is None
    assert app.error("note_text", id="n") == "note not found: n"


def test_a_kill_in_the_middle_of_a_save_leaves_each_note_whole_or_absent(home):
    path, journal = home.data / "library.db", home.data / "library.db-journal"
    home.install_whisper()
    whole = {"title": "x" * 300_000, "summary": "y" * 300_000}  # Many pages, so a long commit.

    def kill_during_saves(app, round):
        saves = [
            app.send("save_note", id=f"{round}/{i % 3}", meta=whole, startedAtMs=i, source="file")
            for i in range(12)
        ]
        app.answer(saves[0])
        while not journal.exists() and app.messages[-1].get("id") != saves[-1]:
            pass
        app.kill()
        return journal.exists()

    rounds = iter(range(100))
    wait_until(lambda: kill_during_saves(with_a_transcript(home), next(rounds)), "a torn save")

    app = home.start()
    notes = [app.call("get_library_note", id=n["id"]) for n in app.call("list_library_notes")]
    assert "0/0" in [note["meeting"]["id"] for note in notes]
    for note in notes:
        assert whole.items() <= note["meeting"].items()
        assert len(note["segments"]) == note["meeting"]["segment_count"] > 0
    assert len(app.call("search_library", query="windy")) == len(notes)
    with contextlib.closing(sqlite3.connect(path)) as db:
        assert db.execute("PRAGMA integrity_check").fetchall() == [("ok",)]
        assert db.execute("SELECT count(*) FROM sync_note").fetchone() == (len(notes),)


def test_an_export_that_cannot_be_written_is_an_error(home):
    app = home.start()
    app.call("save_note", id="n", meta={}, startedAtMs=1)
    error = app.error("export_library_note", id="n", format="md", dest="/dev/full")
    assert error == "write /dev/full: No space left on device"


def test_a_damaged_library_is_reported_and_left_alone(home):
    path = home.write("library.db", "not a database, but perhaps all that is left " * 100)
    before = path.read_bytes()
    run = home.run("transcribe", recording("jfk"))
    assert run.returncode != 0
    assert "library database error: file is not a database" in run.stderr
    assert path.read_bytes() == before
