"""What the server keeps for each user: feature flags and call settings."""

from aiohttp import web

from support.account_server import error


def test_flags_fall_back_to_the_same_accounts_cache(home, account_server):
    app = home.start()
    account_server.sign_in(app)
    account_server.config = config = {"b": [1, 2.0], "a": True}
    account_server.expire_tokens()
    assert app.call("config_flags", locale="a&b") == {"config": config, "source": "server"}
    assert account_server.calls("GET /config")[0].query["locale"] == "a&b"
    cache = home.data / f"flags-{account_server.account_key()}.json"
    assert cache.read_text() == '{"config":{"a":true,"b":[1,2.0]},"configVersion":"1"}'

    for fault in [500, web.json_response({"configVersion": 1, "config": {}})]:
        account_server.fail("GET /config", fault)
        assert app.call("config_flags", locale="en") == {"config": config, "source": "cache"}

    gate = account_server.hold("GET /config")
    request = app.send("config_flags", locale="en")
    gate.wait_for()
    account_server.sign_in(app, "bob@example.com")
    gate.open()
    assert app.answer(request) == {"config": {}, "source": "stale"}
    account_server.offline = True
    assert app.call("config_flags", locale="en") == {"config": {}, "source": "none"}


def test_call_settings_pass_through(home, account_server):
    app = home.start()
    user = account_server.sign_in(app)
    empty = {"directions": [], "lastScenario": None, "onboarded": False, "mode": None}
    assert app.call("call_settings_get") == empty
    settings = {"directions": ["b", "a"], "mode": "psychology"}
    assert app.call("call_settings_put", settings=settings) == user.settings == empty | settings
    assert app.error("call_settings_put", settings={"mode": "x"}).startswith("invalid args")

    for faults, code in [
        ([web.json_response({"mode": "x"})], "bad_response"),
        ([error(403, "forbidden")], "forbidden"),
        ([web.Response(status=403, text="<html>")], "server"),
        ([401, 401], "not_signed_in"),
    ]:
        account_server.fail("GET /me/settings", *faults)
        assert app.error("call_settings_get") == code
    account_server.offline = True
    assert app.error("call_settings_get") == "network"
