import pytest
from aiohttp import web

from assets.speech import recording
from support.account_server import PASSWORD, error
from support.home import Home
from support.keyring import Keyring
from support.live import wait_final
from support.note_store import CHANGES, DELETE, GET, PUT, NoteStore, note_body
from support.waiting import wait_until

BOB = "bob@example.com"
FILE_OPTIONS = {"timestamps": False, "accurate": False, "prompt": "", "gateSpeech": False}


@pytest.fixture
def store(account_server):
    return NoteStore(account_server)


@pytest.fixture
def app(home, store):
    """Signed in, with its first pass behind it."""
    return sign_in(home.start(), store.server)


@pytest.fixture
def second_app(home, store, tmp_path_factory):
    """The same account on another machine."""
    with Home(tmp_path_factory.mktemp("laptop")) as laptop, Keyring(laptop):
        laptop.deployment = home.deployment
        yield sign_in(laptop.start(), store.server)


def switch(app, change):
    """Changes the account and waits for the new library."""
    announced = len(app.events("library://account"))
    change()
    app.wait_event("library://account", lambda number: number == announced + 2)


def sign_in(app, server, **user):
    switch(app, lambda: server.sign_in(app, **user))
    wait_until(lambda: app.call("library_sync_status")["last_synced_ms"], "the first pass")
    return app


def outcome(app, trigger):
    """The status after the next pass. None may be running or waiting to."""
    seen = len(app.events("library://sync"))
    trigger()
    return app.wait_for(lambda: app.events("library://sync")[seen + 1 :], "end of a pass")[0]


def sync(app):
    """The status after a pass that began after this call."""
    seen = len(app.events("library://sync"))

    def ended():
        statuses = app.events("library://sync")[seen:]
        return len(statuses) > 1 and statuses[-1]["state"] != "syncing" and statuses[-1]

    app.call("library_sync_now")
    return app.wait_for(ended, "end of a pass")


def save(app, id, title="Notes"):
    app.call("save_note", id=id, meta={"title": title}, startedAtMs=5, source="file")


def titles(app):
    return {note["id"]: note["title"] for note in app.call("list_library_notes")}


def test_the_first_account_adopts_the_notes_and_no_other_sees_them(home, store):
    server, app = store.server, home.start()
    save(app, "early")
    sign_in(app, server)
    assert titles(app) == {"early": "Notes"} and list(store.notes()) == ["early"]
    own = home.data / f"library-{server.account_key()}.db"
    assert app.call("storage_paths")["database"] == str(own)
    assert list(home.data.glob("*.db")) == [own]
    events = [m for m in app.messages if m.get("event", "").startswith("library://")]
    order = [e["payload"] if "account" in e["event"] else e["payload"]["state"] for e in events]
    assert [step for step in order if step != "auth"][:5] == [1, "idle", 2, "syncing", "idle"]

    switch(app, lambda: app.call("auth_logout"))
    assert titles(app) == {}
    save(app, "signed out")
    sign_in(app, server, email=BOB)
    assert titles(app) == {} and store.notes("user-2") == {}

    server.expire_tokens()
    assert sync(app)["state"] == "idle"
    assert app.events("library://account") == [1, 2, 3, 4, 5, 6]
    assert not [path for token in server.secrets for path in home.files_containing(token)]


def test_a_change_of_account_drops_transcripts_but_spares_a_running_session(home, sound, store):
    home.install_whisper()
    app = sign_in(home.start(), store.server)
    app.call("set_language", language="en")
    app.call("transcribe_file", path=recording("weather"), options=FILE_OPTIONS)
    app.call("start_session", options={})
    sound.play_into_microphone(recording("budget"))
    wait_final(app, "budget")
    export = {"format": "txt", "dest": home.root / "export.txt"}

    switch(app, lambda: app.call("auth_logout"))
    assert app.error("export_transcript", **export).startswith("nothing to export")
    app.call("stop_session")
    app.call("save_note", id="n", meta={}, startedAtMs=5)
    assert titles(app) == {}

    sign_in(app, store.server)
    assert "budget" in app.call("note_text", id="n")
    assert app.error("export_transcript", **export, source="live").startswith("nothing to export")


def test_two_machines_converge(store, app, second_app):
    store.page_size = 4
    ids = [f"note {i}.й" for i in range(22)]
    for id in ids:
        save(app, id)
    wait_until(lambda: len(store.notes()) == len(ids), "the pushes")

    store.server.fail(GET, *[None] * 6, 503)
    before = second_app.call("library_sync_status")
    assert sync(second_app) == before | {"state": "offline"}
    assert len(titles(second_app)) == 6
    assert sync(second_app)["state"] == "idle"
    assert len(store.server.calls(GET)) == len(ids) + 1

    fields = {"decision": "ship it", "owner": None}
    second_app.call("set_library_note_summary", id=ids[0], summary="Done", summaryFields=fields)
    save(second_app, ids[1], "Renamed")
    assert second_app.call("delete_library_note", id=ids[2])
    assert app.call("delete_library_note", id=ids[3])

    def library(machine):
        sync(machine)
        return {id: machine.call("get_library_note", id=id) for id in titles(machine)}

    merged = wait_until(lambda: (one := library(app)) == library(second_app) and one, "agreement")
    assert set(merged) == set(store.notes()) == {*ids[:2], *ids[4:]}
    assert merged[ids[0]]["meeting"]["summary_fields"] == fields
    assert merged[ids[1]]["meeting"]["title"] == "Renamed"


def test_a_note_edited_during_its_push_is_sent_again(store, app):
    gate = store.server.hold(PUT)
    save(app, "n", "First")
    gate.wait_for()
    save(app, "n", "Second")
    save(app, "n", "Third")
    assert app.call("library_sync_now")["state"] == "syncing"
    gate.open()
    wait_until(lambda: store.notes().get("n", {}).get("title") == "Third", "the second push")
    assert [call.json["title"] for call in store.server.calls(PUT)] == ["First", "Third"]


def test_what_the_server_makes_of_a_push(store, app):
    def push(id, answer):
        store.server.fail(PUT, answer)
        return outcome(app, lambda: save(app, id, "Mine"))

    revision = store.write("merged", note_body("theirs", title="Both"))
    push("merged", web.json_response({"revision": revision, "merged": True}))
    push("gone", 410)
    assert push("forbidden", error(403, "write_forbidden"))["rejected"] == 1
    assert push("invalid", 422)["rejected"] == 2
    assert push("unverified", error(403, "email_not_verified"))["state"] == "auth"
    assert push("conflict", 409)["state"] == "error"

    for id in ("forbidden", "invalid"):
        store.write(id, note_body(title="Theirs"))
    assert sync(app)["rejected"] == 1
    mine = dict.fromkeys(["invalid", "unverified", "conflict"], "Mine")
    assert titles(app) == mine | {"merged": "Both", "forbidden": "Theirs"}
    assert app.call("search_library", query="theirs")[0]["meeting_id"] == "merged"


def test_a_note_that_always_fails_holds_up_no_other(store, app):
    store.page_size = 1
    store.write("unreadable", {"title": 1})
    store.write("theirs", note_body())
    store.server.fail(PUT, 409, 409)
    assert outcome(app, lambda: save(app, "conflict"))["state"] == "error"
    assert outcome(app, lambda: save(app, "mine"))["state"] == "error"
    assert set(titles(app)) == {"conflict", "mine", "theirs"}
    assert set(store.notes()) == {"unreadable", "mine", "theirs"}

    store.notes()["unreadable"].update(note_body())  # Mended, and the feed does not say so.
    assert sync(app)["state"] == "idle"
    assert set(titles(app)) == set(store.notes()) == {"conflict", "unreadable", "mine", "theirs"}


def test_a_server_that_fails_every_note_is_not_sent_them_all(home, store):
    app = home.start()
    for id in range(30):
        save(app, str(id))
    app.quit()
    store.server.fail(PUT, *[403] * 30)
    app = home.start()
    store.server.sign_in(app)
    app.wait_event("library://sync", lambda status: status["state"] == "error")
    assert "29" not in {call.params["id"] for call in store.server.calls(PUT)[:30]}


@pytest.mark.parametrize("restart", [False, True])
def test_a_locked_keychain_neither_hides_notes_nor_misplaces_them(
    home, keyring, sound, store, restart
):
    home.install_whisper()
    app = sign_in(home.start(), store.server)
    outcome(app, lambda: save(app, "before"))
    keyring.lock()
    if restart:
        app.quit()
        app = home.start()
    assert list(titles(app)) == ["before"]
    app.call("set_language", language="en")
    app.call("transcribe_file", path=recording("weather"), options=FILE_OPTIONS)
    app.call("start_session", options={})
    sound.play_into_microphone(recording("budget"))
    wait_final(app, "budget")
    app.call("stop_session")
    save(app, "file")

    keyring.stop()
    keyring.start()
    store.server.expire_tokens()  # The refresh has the library look at the account again.
    assert sync(app)["state"] == "idle"
    app.call("save_note", id="live", meta={}, startedAtMs=5)
    wait_until(lambda: len(store.notes()) == 3, "the pushes")
    assert "windy" in app.call("note_text", id="file")
    assert "budget" in app.call("note_text", id="live")


def test_processes_that_share_the_data_folder_push_in_turn_and_follow_the_account(home, store, app):
    home.install_whisper()
    gate = store.server.hold(PUT)
    save(app, "n", "First")
    gate.wait_for()
    assert "windy" in home.run("transcribe", recording("weather"), "--language", "en").stdout
    impatient, other = home.start(), home.start()
    save(other, "n", "Second")
    assert other.call("library_sync_now")["state"] == "idle"
    impatient.quit()
    assert len(store.server.calls(PUT)) == 1
    gate.open()
    wait_until(lambda: store.notes().get("n", {}).get("title") == "Second", "the second push")

    switch(other, lambda: (app.call("auth_logout"), titles(other)))
    assert other.call("storage_paths")["database"] == str(home.data / "library.db")


def test_a_full_disk_fails_each_change_and_keeps_what_was_there(store, app):
    outcome(app, lambda: save(app, "n", "Kept"))
    before = app.call("get_library_note", id="n")
    store.write("theirs", note_body("new"))
    with app.full_disk():
        for failure in (
            app.error("save_note", id="n", meta={}, startedAtMs=1),
            app.error("set_library_note_summary", id="n", summary="Lost"),
        ):
            assert failure.startswith("library database error: ")
        assert sync(app)["state"] == "error"
    assert app.call("get_library_note", id="n") == before

    assert sync(app)["state"] == "idle"
    assert set(titles(app)) == {"n", "theirs"}


def test_a_failed_pass_is_retried_unasked_and_survives_a_restart(home, store, app):
    store.server.offline = True
    assert outcome(app, lambda: save(app, "n"))["state"] == "offline"
    app.kill()

    home.deployment["clockSpeed"] = 600
    home.start().wait_event("library://sync", lambda status: status["state"] == "offline")
    store.server.offline = False
    wait_until(lambda: "n" in store.notes(), "the retry")


def test_a_note_that_the_server_may_hold_is_deleted_there_first(store, app):
    store.server.fail(PUT, 503)
    outcome(app, lambda: save(app, "n"))
    for fault, text in [
        (503, "Нужна сеть: заметка хранится на сервере, удалить её можно только онлайн"),
        (error(403, "delete_forbidden"), "Удалять может только владелец компании"),
        (error(403, "email_not_verified"), "Войдите в аккаунт, чтобы удалить заметку с сервера"),
        (200, "Не удалось удалить заметку на сервере"),
    ]:
        store.server.fail(DELETE, fault)
        assert app.error("delete_library_note", id="n") == text
    assert app.call("delete_library_note", id="n") is True
    assert app.call("delete_library_note", id="n") is False
    assert len(store.server.calls(DELETE)) == 5


def test_a_summary_fits_only_the_version_it_was_made_from(store, app):
    outcome(app, lambda: save(app, "n"))
    basis = {"account": store.server.account_key(), "version": 1}
    update = {"id": "n", "summary": "Agreed"}
    foreign = app.error("set_library_note_summary", **update, basis=["0" * 16, 1])
    assert foreign == "Аккаунт сменился, повторите действие"
    assert app.call("set_library_note_summary", **update, basis=basis)
    assert app.error("set_library_note_summary", **update, basis=basis) == "note_changed"
    wait_until(lambda: store.notes()["n"]["summary"] == "Agreed", "the push")


def test_a_sign_out_during_a_pull_leaks_nothing_and_the_exit_waits_for_no_server(store, app):
    store.write("n", note_body("private"))
    gate = store.server.hold(GET)
    app.send("library_sync_now")
    gate.wait_for()
    app.call("auth_logout")
    store.server.sign_in(app, email=BOB)
    app.wait_event("library://account", lambda number: number == 3)
    assert titles(app) == {}

    stuck = store.server.hold(CHANGES)
    gate.open()
    stuck.wait_for()
    assert titles(app) == {}
    app.quit()


def test_deleting_an_account_removes_its_library_and_no_other(home, store, app):
    save(app, "ann's")
    kept = f"library-{store.server.account_key()}.db"
    switch(app, lambda: app.call("auth_logout"))
    sign_in(app, store.server, email=BOB)
    save(app, "bob's", "A private matter")

    assert app.call("auth_delete_account", password=PASSWORD) == {"local_data_left": False}
    assert {path.name for path in home.data.glob("*.db*")} == {"library.db", kept}
    assert not home.files_containing("A private matter")
    assert list(titles(sign_in(app, store.server))) == ["ann's"]
