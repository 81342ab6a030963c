import stat

from assets.speech import recording

FILE_OPTIONS = {"timestamps": True, "accurate": False, "prompt": "", "gateSpeech": False}


def test_lines_that_are_no_request_are_answered_and_survived(home):
    app = home.start()
    lines = [b"hello", b"[]", b'{"args":{}}', b'{"cmd":"x","body":"?"}', b'"\xff"', b"[" * 10**6]
    for line in lines:
        app.send_line(line)
    assert app.error("Set_language") == "command Set_language not found"
    assert [(m["id"], m["error"][:15]) for m in app.messages[:-1]] == [
        (None, "invalid request")
    ] * len(lines)

    assert stat.S_IMODE(home.data.stat().st_mode) == 0o700
    assert "[INFO][app_lib::logging] логи пишутся в" in (home.logs / "tallowick.log").read_text()


def test_the_end_of_input_lets_running_commands_finish(home):
    home.install_whisper()
    app = home.start()
    request = app.send("transcribe_file", path=recording("budget"), options=FILE_OPTIONS)
    app.quit()

    assert app.answer(request) is None
    names = [
        m["event"] for m in app.messages if m.get("event", "file://progress")[7:] != "progress"
    ]
    assert [name[7:] for name in names] == ["meta", "stage", "stage", "segment", "done"]
    assert app.events("file://meta")[0]["name"] == "budget.wav"
    segment = app.events("file://segment")[0]
    assert "approve the budget" in segment["text"]
    assert " ".join(segment) == "id text startMs endMs source speaker isFinal auxText restored"


def test_a_signal_stops_a_stalled_download(home, hub):
    hub.cut_after, hub.stall = 100_000, True
    app = home.start()
    request = app.send("download_model", id="whisper-tiny")
    app.wait_event("download://progress")
    app.terminate()
    assert "cancelled" in next(m["error"] for m in app.messages if m.get("id") == request)
