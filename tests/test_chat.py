import email.policy
import random

import pytest
from aiohttp import web

from support.account_server import error
from support.app import CommandFailed
from support.note_store import PUT, NoteStore
from support.waiting import wait_until

CHAT = "POST /chat"
SUMMARY = "POST /conversations/{id}/summary"
UPLOAD_LIMIT = 20_971_520


@pytest.fixture
def server(account_server):
    """Its chat and knowledge base answer with what they were asked."""
    chat = [
        "POST /chat",
        "GET /chat/prompts",
        "POST /chat/prompts",
        "PUT /chat/prompts/{id}",
        "DELETE /chat/prompts/{id}",
    ]
    kb = [
        "GET /kb/documents",
        "GET /kb/documents/{id}",
        "DELETE /kb/documents/{id}",
        "POST /suggest",
        "POST /suggest/{step}",
    ]
    for name in chat + kb:
        account_server.route(name, echo)
    return account_server


@pytest.fixture
def app(home, server):
    app = home.start()
    server.sign_in(app)
    return app


def echo(call):
    return [f"{call.request.method} {call.request.path_qs}", call.json if call.body else None]


def test_each_command_sends_its_request_and_passes_the_answer_on(app, server):
    turn = {"role": "user", "text": "Hi"}
    prompt = {"title": "T", "body": "B"}
    server.expire_tokens()
    for command, args, target, body in [
        (
            "chat_send",
            {"request": {"question": "q", "prompt_id": None, "x": 1, "history": [turn | {"y": 2}]}},
            "POST /v1/chat",
            {"question": "q", "history": [turn]},
        ),
        ("chat_prompts", {"locale": "ru"}, "GET /v1/chat/prompts?locale=ru", None),
        ("chat_prompts", {"locale": "ru-RU"}, "GET /v1/chat/prompts?locale=en", None),
        ("chat_prompt_save", prompt, "POST /v1/chat/prompts", prompt),
        ("chat_prompt_save", prompt | {"id": "p_1"}, "PUT /v1/chat/prompts/p_1", prompt),
        ("kb_list", {}, "GET /v1/kb/documents", None),
        ("kb_get", {"id": "d-1"}, "GET /v1/kb/documents/d-1", None),
        ("kb_delete", {"id": "d-1"}, "DELETE /v1/kb/documents/d-1", None),
        ("kb_suggest", {"request": {"q": [1]}}, "POST /v1/suggest", {"q": [1]}),
        ("kb_suggest_verify", {"request": "a"}, "POST /v1/suggest/verify", "a"),
        ("kb_suggest_outcome", {"request": 2}, "POST /v1/suggest/outcome", 2),
    ]:
        assert app.call(command, **args) == [target, body]
    assert app.call("chat_prompt_delete", id="p_1") is None
    assert server.calls("DELETE /chat/prompts/{id}")


def test_an_id_cannot_lead_to_another_path(app):
    for id in ["", "../../account", "é"]:
        assert app.error("chat_prompt_delete", id=id) == {"kind": "other"}
        assert app.error("conversation_summary", id=id, locale="") == {"kind": "other"}
        assert app.error("kb_delete", id=id)["code"] == "bad_request"


def test_each_chat_failure_has_its_kind(app, server):
    for faults, kind in [
        ([error(503, "llm_not_configured")], "not_configured"),
        ([error(429, "chat_limit_exceeded")], "limit"),
        ([error(409, "prompt_limit_reached")], "limit"),
        ([error(422, "conversation_too_long")], "too_long"),
        ([error(502, "llm_provider_error")], "provider"),
        ([error(403, "email_not_verified")], "auth"),
        ([error(500, "llm_provider_error")], "offline"),
        ([429], "offline"),
        ([404], "not_found"),
        ([403], "other"),
        ([401, 401], "auth"),
        ([web.Response(text="<html>")], "other"),
    ]:
        server.fail(CHAT, *faults)
        assert app.error("chat_send", request={}) == {"kind": kind}
    server.fail(CHAT, 200)
    assert app.call("chat_send", request={}) is None

    async def cut_short(call):
        response = web.StreamResponse(headers={"Content-Length": "99"})
        await response.prepare(call.request)
        await response.write(b"{")
        call.request.transport.close()
        return response

    server.route(CHAT, cut_short)
    assert app.error("chat_send", request={}) == {"kind": "offline"}
    app.call("auth_logout")
    assert app.error("chat_send", request={}) == {"kind": "auth"}
    assert app.error("kb_list")["code"] == "not_signed_in"


def test_only_a_note_that_the_server_has_as_it_is_gets_a_summary(home, server):
    NoteStore(server)
    server.route(SUMMARY, lambda call: {"summary": f"In {call.json['locale']}"})
    pushes, app = server.hold(PUT), home.start()
    server.sign_in(app)
    app.wait_event("library://account", lambda number: number == 2)
    note = {"id": "n", "startedAtMs": 5, "source": "file"}

    app.call("save_note", **note, meta={"title": "First"})
    assert app.error("conversation_summary", id="n", locale="ru") == {"kind": "not_synced"}
    assert not server.calls(SUMMARY)

    def summary():
        try:
            return app.call("conversation_summary", id="n", locale="ru")
        except CommandFailed as failure:
            assert failure.error == {"kind": "not_synced"}

    pushes.open()
    made = wait_until(summary, "the push")
    basis = {"account": server.account_key(), "version": made["version"]}
    assert made == basis | {"summary": "In ru", "summaryFields": None}

    summaries = server.hold(SUMMARY)
    request = app.send("conversation_summary", id="n", locale="ru")
    summaries.wait_for()
    app.call("save_note", **note, meta={"title": "Edited meanwhile"})
    summaries.open()
    with pytest.raises(CommandFailed, match="not_synced"):
        app.answer(request)


def uploaded_file(call):
    head = f"Content-Type: {call.request.headers['Content-Type']}\r\n\r\n".encode()
    (part,) = email.message_from_bytes(head + call.body, policy=email.policy.HTTP).iter_parts()
    return part.get_filename(), part.get_payload(decode=True)


def test_a_document_arrives_unchanged_up_to_the_limit(app, server):
    server.route("POST /kb/documents", lambda call: {"id": "d1"})
    server.route("PUT /kb/documents/{id}", lambda call: None)
    content = random.randbytes(UPLOAD_LIMIT)
    assert app.upload("kb_upload", content, {"x-file-name": "a.bin"}) == {"id": "d1"}
    assert uploaded_file(server.calls("POST /kb/documents")[-1]) == ("a.bin", content)

    server.expire_tokens()
    headers = {"x-file-name": "%D0%9E%22%0D%0A 100%", "x-document-id": "d1"}
    assert app.upload("kb_replace", b"new", headers) is None
    assert uploaded_file(server.calls("PUT /kb/documents/{id}")[-1]) == ("О' 100%", b"new")

    for command, body, name, code in [
        ("kb_upload", content + b"!", "a.bin", "kb_too_large"),
        ("kb_upload", b"", "%20%20", "kb_bad_file_name"),
        ("kb_upload", b"", "не.txt", "kb_bad_file_name"),
        ("kb_replace", b"", "a.bin", "bad_request"),
    ]:
        with pytest.raises(CommandFailed, match=code):
            app.upload(command, body, {"x-file-name": name})
    assert app.error("kb_upload", file="a")["message"] == "Ожидаются сырые байты файла"
    assert len(server.calls("POST /kb/documents")) == 1
