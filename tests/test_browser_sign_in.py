"""Browser sign-in, with an HTTP client in the browser's place."""

import http.client
import json
import socket
from urllib.parse import parse_qsl, urlsplit

import pytest

from support.account_server import EMAIL, PASSWORD, AccountServer
from support.waiting import PATIENCE, wait_until


class Page:
    """The sign-in page that the program opened."""

    def __init__(self, app, opener, **arguments):
        before = len(opener.opened())
        app.call("auth_browser_start", **arguments)
        self.url = opener.opened(before + 1)[-1]
        self.query = dict(parse_qsl(urlsplit(self.url).query))
        self.address = ("127.0.0.1", int(self.query["port"]))

    def request(self, target, method="GET"):
        connection = http.client.HTTPConnection(*self.address, timeout=PATIENCE)
        connection.request(method, target)
        return connection.getresponse()

    def call_back(self, code):
        return self.request(f"/callback?code={code}&state={self.query['state']}")

    def listening(self):
        with socket.socket() as probe:
            return probe.connect_ex(self.address) == 0


@pytest.fixture
def app(home, opener, account_server):
    return home.start()


def test_only_the_true_callback_signs_in(app, opener, keyring, account_server):
    page = Page(app, opener, locale="zh-Hans")
    assert page.url.startswith(f"{account_server.api}/auth/browser/start?state=")
    assert list(page.query) == ["state", "challenge", "port", "locale"]
    assert page.query["locale"] == "zh-Hans"
    code, state = account_server.browser_code(page.query["challenge"]), page.query["state"]

    for target, status in [
        (f"/callback?code={code}&state={state[::-1]}", 400),
        (f"/callback/?code={code}&state={state}", 404),
        (f"/callback?state={state}", 404),
        (f"/callback?code={'c' * 513}&state={state}", 404),
    ]:
        assert page.request(target).status == status
    preflight = page.request("/anything", "OPTIONS")
    assert preflight.status == 204
    assert preflight.headers["Access-Control-Allow-Private-Network"] == "true"

    with (
        socket.create_connection(page.address) as oversized,
        socket.create_connection(page.address) as stalled,
    ):
        oversized.sendall(f"GET /callback?x={'x' * 9000}&code={code}&state={state} ".encode())
        stalled.sendall(b"GET /call")
        done = page.call_back(code)
        assert (done.status, len(done.read())) == (200, 223)

    assert app.wait_event("auth://browser") == {"status": "signed_in", "error": None}
    assert len(account_server.calls("POST /auth/browser/exchange")) == 1
    session = json.loads(keyring.read("session"))
    assert (session["email"], session["device_name"]) == (EMAIL, "orv-ik-desktop")
    assert session["email_verified"]
    assert not page.listening()
    assert app.error("auth_browser_reopen") == "no_attempt"


def test_a_typed_code_completes_an_attempt_whose_callback_failed(app, opener, account_server):
    assert app.error("auth_browser_submit_code", code="c") == "no_attempt"
    page = Page(app, opener, locale="ru-RU")
    assert page.query["locale"] == "en"
    page.call_back("wrong")
    assert app.wait_event("auth://browser") == {"status": "failed", "error": "invalid_code"}
    app.call("auth_browser_reopen")
    assert opener.opened(2) == [page.url] * 2

    assert app.error("auth_browser_submit_code", code=" \n") == "invalid_code"
    code = account_server.browser_code(page.query["challenge"])
    app.call("auth_browser_submit_code", code=f" {code}\n")
    assert app.events("auth://browser")[-1]["status"] == "signed_in"
    assert app.call("auth_session_state")["email"] == EMAIL


def test_a_replaced_or_cancelled_attempt_cannot_sign_in(app, opener, account_server):
    first, second = Page(app, opener), Page(app, opener)
    wait_until(lambda: not first.listening(), "the first listener to close")
    first_code = account_server.browser_code(first.query["challenge"])
    assert app.error("auth_browser_submit_code", code=first_code) == "invalid_code"

    gate = account_server.hold("POST /auth/browser/exchange")
    code = account_server.browser_code(second.query["challenge"])
    exchange = app.send("auth_browser_submit_code", code=code)
    gate.wait_for()
    app.call("auth_browser_cancel")
    app.call("auth_browser_cancel")
    gate.open()
    assert app.failure(exchange) == "no_attempt"
    assert not app.call("auth_session_state")["authenticated"]

    Page(app, opener)
    account_server.sign_in(app)
    assert app.error("auth_browser_reopen") == "no_attempt"
    assert app.events("auth://browser") == [{"status": "cancelled", "error": None}]


def test_an_attempt_takes_the_region_and_a_sign_in_the_attempt_sent_before_it(
    home, opener, account_server
):
    with AccountServer() as ru:
        home.deployment["apiUrlRu"] = ru.api
        app = home.start()
        servers = {"global": account_server.api, "ru": ru.api}
        for round in range(20):
            region = ["global", "ru"][round % 2]
            requests = [
                app.send("auth_select_region", region=region),
                app.send("auth_browser_start"),
            ]
            for request in requests:
                app.answer(request)
            assert opener.opened(round + 1)[-1].startswith(f"{servers[region]}/auth/browser/start?")

        app.send("auth_select_region", region="global")
        app.send("auth_browser_start")
        login = app.send("auth_login", email=EMAIL, password=PASSWORD, deviceName="desk")
        assert app.answer(login)["email"] == EMAIL
        assert app.error("auth_browser_reopen") == "no_attempt"
        assert ru.calls() == []
