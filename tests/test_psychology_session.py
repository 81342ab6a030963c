"""A live session bound to a client leaves a sealed draft and nothing else."""

import pytest

from assets import speech
from support.practice import CARD, DAY_MS, KEY_ITEM
from support.waiting import wait_until

TRANSCRIBE = "POST /audio/transcriptions"
BLOCKED = "psychology_library_blocked"
NOTHING_TO_EXPORT = "nothing to export — transcribe or record first"
BINDING = {
    "clientCardId": " c1 ",
    "consentAtMs": 1,
    "meetingId": "m1",
    "startedAtMs": 7,
    "meta": {"language": "en"},
}


@pytest.fixture
def app(home, sound, account_server, practice):
    home.install_whisper()
    app = home.start()
    account_server.sign_in(app)
    app.call("set_language", language="en")
    return app


def hear(app, sound, recording):
    sound.play_into_microphone(speech.recording(recording))
    app.wait_event("transcript://segment", lambda segment: segment["isFinal"])


def test_the_words_exist_only_in_the_draft(home, app, sound, account_server, practice):
    """On the managed service, where any other session would be spooled and saved."""
    account_server.route(TRANSCRIBE, lambda call: {"text": "A private matter"})
    meeting = {"id": "m1", "meta": {}, "autoSave": True, "startedAtMs": 7}
    managed = {"engine": "cloud", "cloudProvider": "orvik", "cloudModel": "auto"}
    app.call("start_session", options=managed | {"meeting": meeting, "psychology": BINDING})
    assert app.call("psychology_session_context") == {"clientId": "c1", "scenario": "counseling"}
    hear(app, sound, "budget")
    save = {"id": "n", "meta": {}, "startedAtMs": 7}
    export = {"format": "txt", "dest": home.root / "export.txt", "source": "live"}
    assert app.error("save_note", **save) == app.error("export_transcript", **export) == BLOCKED

    account_server.offline, heard = True, len(account_server.calls(TRANSCRIBE))
    sound.play_into_microphone(speech.recording("contract"))
    wait_until(lambda: len(account_server.calls(TRANSCRIBE)) > heard, "speech during the outage")
    app.call("stop_session")

    draft = practice.read_draft("m1")
    assert app.events("psychology://pending") == [
        {"draftId": "m1", "clientCardId": "c1", "expiresAtMs": draft["createdAtMs"] + DAY_MS}
    ]
    assert draft["binding"] == {
        "accountKey": account_server.account_key(),
        "clientCardId": "c1",
        "regionId": "ru",
        "companyId": "acme",
        "consentAtMs": 1,
    }
    assert (draft["callId"], draft["startedAtMs"], draft["meta"]["language"]) == (None, 7, "en")
    first = draft["segments"][0]
    assert (first["idx"], first["source"], first["text"]) == (0, "mic", "A private matter")

    assert app.call("psychology_session_context") is None
    assert app.error("export_transcript", **export) == NOTHING_TO_EXPORT
    assert app.call("list_library_notes") == []
    assert list(home.data.glob("audio-buffer/*")) == []
    assert home.files_containing("private matter") == []


@pytest.mark.parametrize("ending", ["signal", "restart"])
def test_quitting_seals_the_session(home, app, sound, practice, ending):
    app.call("start_session", options={"psychology": BINDING})
    hear(app, sound, "budget")
    if ending == "signal":
        app.terminate()
    else:  # The program starts anew only once the old one has done all that an exit does.
        app.call("restart_app")
        log = home.logs / "tallowick.log"
        wait_until(lambda: log.read_text().count("логи пишутся") == 2, "the restart")
    assert "budget" in " ".join(s["text"] for s in practice.read_draft("m1")["segments"])
    assert home.files_containing("budget") == []
    assert [row["draftId"] for row in home.start().call("psychology_pending_list")] == ["m1"]


def test_neither_a_locked_keychain_nor_a_full_disk_costs_the_session(app, sound, keyring, practice):
    app.call("start_session", options={"psychology": BINDING})
    hear(app, sound, "budget")
    keyring.lock()
    with app.full_disk():
        app.call("stop_session")
        assert app.events("live://error") == ["File too large"]
        assert [event["draftId"] for event in app.events("psychology://pending")] == ["m1"]
        assert practice.drafts() == []
    app.terminate()
    keyring.stop()
    keyring.start()
    assert "budget" in " ".join(s["text"] for s in practice.read_draft("m1")["segments"])


def test_a_refused_or_failed_start_leaves_no_binding(app, sound, keyring, account_server, practice):
    def refusal(**change):
        text = app.error("start_session", options={"psychology": BINDING | change})
        assert app.call("psychology_session_context") is None
        return text

    assert refusal(clientCardId="c/1") == "psychology_no_client"
    assert refusal(consentAtMs=0) == "psychology_no_consent"
    assert refusal(meetingId="../m") == "psychology_bad_id"
    assert refusal(clientCardId="c2") == "client_not_found"
    practice.cards["c2"] = {"id": "c2", "companyId": "acme"}
    assert refusal(clientCardId="c2") == "Карточка клиента без региона"

    # What would refuse the draft at the end refuses the start, before anybody speaks.
    practice.write_draft("m1")
    assert refusal(consentAtMs=2) == "psychology_scope_mismatch"
    key = keyring.read(KEY_ITEM)
    keyring.write(KEY_ITEM, "not a key")
    assert refusal() == "psychology_key_corrupt"
    keyring.write(KEY_ITEM, key)
    app.call("psychology_decide", request={"draftId": "m1", "add": False})

    sound.kill()
    assert not refusal().startswith("psychology")

    gate = account_server.hold(CARD)
    start = app.send("start_session", options={"psychology": BINDING})
    gate.wait_for()
    account_server.sign_in(app, "bob@example.com")
    gate.open()
    assert app.failure(start) == "psychology_scope_mismatch"
    assert practice.drafts() == []
