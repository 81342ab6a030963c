"""The practice's records on the server, and drafts that wait for a decision."""

import pytest
from aiohttp import web

from support.account_server import error
from support.practice import CARD, DAY_MS, PUT_SESSION, SEGMENTS

SESSION_BODY = {
    "durationMs": 9000,
    "language": "ru",
    "outcomeText": None,
    "segments": SEGMENTS,
    "startedAtMs": 7,
    "summaryFields": None,
}


@pytest.fixture
def app(home, account_server, practice):
    app = home.start()
    account_server.sign_in(app)
    return app


def test_each_command_sends_its_one_request(app, account_server):
    def echo(call):
        return [f"{call.request.method} {call.request.path_qs}", call.body and call.json or None]

    for method in ["GET", "POST", "PUT", "DELETE"]:
        for depth in range(1, 6):
            path = "".join(f"/{{p{index}}}" for index in range(depth))
            account_server.route(f"{method} /psychology{path}", echo)
    account_server.route(CARD, echo)
    account_server.route(PUT_SESSION, echo)

    c, s, en = {"clientId": "c"}, {"clientId": "c", "sessionId": "s"}, {"locale": "en"}
    card, approval = {"displayName": "N", "notes": ""}, {"outcomeText": "o", "generation": 2}
    segment = {"idx": 0, "startMs": 1, "endMs": 2, "source": "mic", "text": "t"}
    live = en | {"segments": [segment | {"speaker": None}]}
    session = "clients/c/sessions/s"
    for command, arguments, request, body in [
        ("changes", {"since": -1, "limit": 0}, "GET changes?since=-1&limit=0", None),
        ("clients_list", {}, "GET clients", None),
        ("client_create", c | {"displayName": "N"}, "POST clients", card | {"id": "c"}),
        ("client_get", c, "GET clients/c", None),
        ("client_update", c | {"body": card}, "PUT clients/c", card | {"aiAnalysis": None}),
        ("client_delete", c, "DELETE clients/c", None),
        ("client_analyze", c | en, "POST clients/c/analysis", en),
        ("live_outcome", c | en | {"segments": [segment]}, "POST clients/c/live-outcome", live),
        ("sessions_list", c, "GET clients/c/sessions", None),
        ("session_get", s, f"GET {session}", None),
        ("session_put", s | {"body": [1.5]}, f"PUT {session}", [1.5]),
        ("session_delete", s, f"DELETE {session}", None),
        (
            "session_approve_outcome",
            s | {"body": approval},
            f"PUT {session}/outcome-approval",
            approval,
        ),
        ("session_revoke_outcome", s, f"DELETE {session}/outcome-approval", None),
    ]:
        sent = [request.replace(" ", " /v1/psychology/"), body]
        assert app.call(f"psychology_{command}", **arguments) == sent


def test_every_failure_has_a_code(app, account_server):
    def failure(**arguments):
        return tuple(app.error("psychology_session_put", body=None, **arguments).values())

    for client, session in [("", "s"), ("c/..", "s"), ("c", "s" * 129), ("c", "é")]:
        refused = ("bad_request", "Некорректный идентификатор", 400)
        assert failure(clientId=client, sessionId=session) == refused
    assert account_server.calls(PUT_SESSION) == []
    wrong_kind = app.error("psychology_client_update", clientId="c", body=1)
    assert wrong_kind.endswith("expected struct PsychologyPutClientBody")

    ids = {"clientId": "c" * 128, "sessionId": "s"}
    bad_response = ("bad_response", "Сервер вернул некорректный ответ", 0)
    for faults, expected in [
        ([error(409, "conflict", "Taken")], ("conflict", "Taken", 409)),
        ([web.Response(status=502, text="<html>")], ("http_error", "", 502)),
        ([error(400, "long", "m" * 65_536)], ("http_error", "", 400)),
        ([200], bad_response),
        ([web.json_response({}, status=307, headers={"Location": "/"})], bad_response),
        ([error(401, "not_signed_in", "Go away")], ("not_signed_in", "Go away", 401)),
        ([401, error(401, "revoked")], ("revoked", "", 401)),
    ]:
        account_server.fail(PUT_SESSION, *faults)
        assert failure(**ids) == expected
    assert len(account_server.calls("POST /auth/refresh")) == 1

    account_server.end_sessions()
    assert failure(**ids) == ("not_signed_in", "Требуется вход", 401)
    account_server.offline = True
    assert failure(**ids) == ("network_error", "Сервер недоступен", 0)


def test_an_account_sees_its_own_sound_drafts_and_only_the_hopeless_go(
    app, account_server, practice
):
    bob = account_server.add_user("bob@example.com").email
    newer, older = practice.write_draft("a"), practice.write_draft("b", age_ms=60_000)
    practice.write_draft("bobs", bob)
    practice.write_draft("expired", bob, age_ms=DAY_MS)
    practice.write_draft("flipped")
    flipped = practice.folder / "flipped.psy1"
    flipped.write_bytes(bytes(b ^ (i == 40) for i, b in enumerate(flipped.read_bytes())))
    (practice.folder / "unreadable.psy1").symlink_to("/proc/self/mem")  # Opens; reading fails.

    assert app.error("psychology_pending_open", draftId="flipped") == "psychology_draft_corrupt"
    assert app.call("psychology_pending_list") == [
        {
            "draftId": draft["draftId"],
            "clientCardId": "c1",
            "createdAtMs": draft["createdAtMs"],
            "expiresAtMs": draft["createdAtMs"] + DAY_MS,
        }
        for draft in [older, newer]
    ]
    assert app.error("psychology_pending_open", draftId="bobs") == "psychology_scope_mismatch"
    assert app.error("psychology_pending_open", draftId="../a") == "psychology_bad_id"
    assert app.call("psychology_pending_open", draftId="a")["putSessionBody"] == SESSION_BODY
    assert practice.drafts() == ["a", "b", "bobs", "unreadable"]


def test_expired_drafts_go_at_the_start_and_at_the_exit(home, practice):
    practice.write_draft("before", age_ms=DAY_MS)
    app = home.start()
    app.call("psychology_session_context")
    assert practice.drafts() == []
    practice.write_draft("meanwhile", age_ms=DAY_MS)
    app.quit()
    assert practice.drafts() == []


def test_a_draft_goes_only_once_the_server_has_it(app, account_server, practice):
    practice.write_draft("m")
    add = {"request": {"draftId": "m", "add": True}}
    for fault, text in [
        (500, "http_error"),
        (error(422, "invalid", "Too long"), "Too long"),
        (
            web.json_response({}, status=302, headers={"Location": "/"}),
            "Сервер вернул некорректный ответ",
        ),
    ]:
        account_server.fail(PUT_SESSION, fault)
        assert app.error("psychology_decide", **add) == text
    card = practice.cards["c1"]
    for change, text in [
        ({"companyId": "other"}, "psychology_scope_mismatch"),
        ({"region": "global"}, "psychology_scope_mismatch"),
        ({"region": "RU"}, "Недопустимый регион карточки"),
        ({"id": "c2"}, "psychology_no_client"),
    ]:
        account_server.fail(CARD, web.json_response(card | change))
        assert app.error("psychology_decide", **add) == text
    assert (practice.drafts(), practice.sessions) == (["m"], {})

    practice.write_draft("unwanted")
    discard = {"request": {"draftId": "unwanted", "add": False}}
    outcome = {"outcomeText": "Went well", "summaryFields": {"mood": None}}
    gate = account_server.hold(PUT_SESSION)
    decision = app.send("psychology_decide", **add, **outcome)
    gate.wait_for()
    assert app.error("psychology_decide", **discard) == "psychology_decide_busy"
    gate.open()
    app.answer(decision)
    app.call("psychology_decide", **discard)
    assert (practice.drafts(), practice.sessions) == ([], {("c1", "m"): SESSION_BODY | outcome})
