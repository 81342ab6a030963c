"""Signing in with a password, the account's status, and changes to the account."""

import json

from aiohttp import web

from support.account_server import EMAIL, EXPIRES_AT, PASSWORD, AccountServer, error

LOGIN = {"email": EMAIL, "password": PASSWORD, "deviceName": "desk"}
SIGNED_IN = {"authenticated": True, "email": EMAIL, "expires_at": EXPIRES_AT}
SIGNED_OUT = {"authenticated": False, "email": None, "expires_at": None}
UNREADABLE = "Не удалось прочитать системное хранилище учётных данных"


def test_a_session_lasts_until_the_server_confirms_the_sign_out(home, keyring, account_server):
    app = home.start()
    assert app.call("auth_session_state") == SIGNED_OUT
    assert app.error("auth_refresh") == "Требуется вход"
    assert app.call("auth_login", **LOGIN) == SIGNED_IN
    assert app.call("auth_refresh") == SIGNED_IN
    app.quit()
    access, refresh = account_server.secrets[-2:]
    assert list(json.loads(keyring.read("session")).items()) == [
        ("access", access),
        ("refresh", refresh),
        ("expires_at", EXPIRES_AT),
        ("email", EMAIL),
        ("device_name", "desk"),
        ("region", "global"),
        ("email_verified", False),
    ]

    app = home.start()
    account_server.fail("POST /auth/logout", 500)
    assert app.error("auth_logout") == "Не удалось завершить сессию на сервере; повторите выход"
    assert app.call("auth_session_state") == SIGNED_IN
    app.call("auth_logout")
    assert keyring.read("session") is None
    for secret in [*account_server.secrets, PASSWORD]:
        assert home.files_containing(secret) == []


def test_refused_sign_ins_and_registrations_store_nothing(home, keyring, account_server):
    app = home.start()
    for fault, text in [
        (503, "network"),
        (401, "Ошибка запроса авторизации"),
        (429, "Слишком много попыток входа. Подождите несколько минут и попробуйте снова."),
        (web.json_response({"access": "a"}), "Сервер вернул некорректный ответ авторизации"),
    ]:
        account_server.fail("POST /auth/login", fault)
        assert app.error("auth_login", **LOGIN) == text
    taken = app.error("auth_register", **LOGIN, invite="")
    assert taken == "Эл-почта уже зарегистрирована или пароль короче 8 символов"
    account_server.fail("POST /auth/register", 503)
    new = LOGIN | {"email": "bob@example.com", "locale": "ru"}
    assert app.error("auth_register_localized", **new) == "Сервер отклонил регистрацию"
    assert keyring.read("session") is None

    assert app.call("auth_register_localized", **new)["email"] == "bob@example.com"
    locales = [call.json["locale"] for call in account_server.calls("POST /auth/register")]
    assert locales == ["en", "ru", "ru"]


def test_the_region_is_chosen_while_signed_out_and_travels_with_the_session(home, account_server):
    def selected(app):
        return [row["region"] for row in app.call("auth_regions") if row["selected"]]

    with AccountServer() as ru:
        home.deployment["apiUrlRu"] = ru.api
        app = home.start()
        assert selected(app) == ["ru"]
        app.call("auth_select_region", region="global")
        with app.full_disk():
            refusal = app.error("auth_select_region", region="ru")
        assert refusal == "Не удалось сохранить регион: File too large"
        assert selected(app) == ["global"]
        app.call("auth_login", **LOGIN)
        assert app.error("auth_select_region", region="ru") == "Сначала выйдите из аккаунта"
        assert (home.data / "region.json").read_text() == '"global"'
        app.quit()

        home.write("region.json", '"ru"\n')
        app = home.start()
        assert selected(app) == ["global"]
        app.call("auth_forgot_password", email=" x@example.com\n")
        assert ru.calls() == []
    assert account_server.calls("POST /auth/password/forgot")[0].json == {"email": "x@example.com"}
    app.quit()

    home.deployment["apiUrlGlobal"] = ""
    app = home.start()
    assert app.call("auth_account_status")["offline"]
    assert app.error("auth_logout").startswith("Вы вышли на этом устройстве")
    assert selected(app) == ["ru"]
    assert app.error("auth_select_region", region="global") == "Сервер региона недоступен"


def test_a_corrupt_session_blocks_nothing_but_a_locked_keychain_does(home, keyring, account_server):
    keyring.write("session", "{")
    app = home.start()
    assert app.error("auth_session_state") == "Сохранённая сессия повреждена"
    app.call("auth_select_region", region="global")
    app.call("auth_logout")
    assert keyring.read("session") is None
    keyring.write("session", "{")
    assert app.call("auth_login", **LOGIN) == SIGNED_IN

    keyring.lock()
    assert app.error("auth_login", **LOGIN) == UNREADABLE
    assert app.error("auth_logout") == UNREADABLE


def test_without_keychain_and_server_nobody_is_signed_in(home):
    app = home.start()
    assert app.call("config_flags", locale="en") == {"config": {}, "source": "none"}
    assert app.error("call_settings_get") == "not_signed_in"
    assert app.error("auth_session_state") == UNREADABLE


def test_requests_refused_together_share_one_refresh(home, account_server):
    app = home.start()
    account_server.sign_in(app)
    gate = account_server.hold("GET /me/settings")
    requests = [app.send("call_settings_get") for _ in range(3)]
    gate.wait_for(3)
    account_server.expire_tokens()
    gate.open()
    assert [app.answer(request)["directions"] for request in requests] == [[]] * 3
    assert len(account_server.calls("POST /auth/refresh")) == 1


def test_no_request_is_repeated_as_another_account(home, account_server):
    app = home.start()
    for command, arguments, route, failure in [
        ("auth_resend_verification", {}, "POST /auth/verify/resend", "session_expired"),
        ("auth_delete_account", {"password": PASSWORD}, "DELETE /account", "session_expired"),
        ("call_settings_put", {"settings": {}}, "PUT /me/settings", "not_signed_in"),
    ]:
        account_server.sign_in(app)
        gate = account_server.hold(route)
        request = app.send(command, **arguments)
        gate.wait_for()
        account_server.expire_tokens()
        account_server.sign_in(app, "bob@example.com")
        gate.open()
        assert app.failure(request) == failure
        assert len(account_server.calls(route)) == 1


def test_the_status_follows_the_server(home, keyring, account_server):
    app = home.start()
    user = account_server.sign_in(app)
    status = {
        "authenticated": True,
        "email": EMAIL,
        "email_verified": False,
        "offline": False,
        "region": "global",
        "session_expired": False,
    }
    user.verified = True
    assert app.call("auth_account_status", local=True) == status
    account_server.fail("GET /auth/me", 500, web.json_response({}), 401)
    account_server.fail("POST /auth/refresh", 503)
    for _ in range(3):
        assert app.call("auth_account_status") == status | {"offline": True}

    account_server.expire_tokens()
    assert app.call("auth_account_status") == status | {"email_verified": True}
    assert json.loads(keyring.read("session"))["email_verified"]

    account_server.end_sessions()
    gone = {"authenticated": False, "email": None, "email_verified": None}
    assert app.call("auth_account_status") == status | gone | {"session_expired": True}
    assert app.call("auth_account_status") == status | gone


def test_changing_the_address(home, account_server):
    app = home.start()
    change = {"newEmail": " new@example.com ", "password": PASSWORD}
    assert app.error("auth_change_email", **change) == "session_expired"
    user = account_server.sign_in(app)
    assert app.error("auth_change_email", **change | {"password": "x"}) == "invalid_password"
    assert app.error("auth_change_email", **change | {"newEmail": EMAIL}) == "same_email"
    assert app.error("auth_change_email", **change | {"newEmail": "x"}) == "invalid_email"
    account_server.fail("POST /account/email", 429, error(400, "other"), 401)
    account_server.fail("POST /auth/refresh", 503)
    for code in ["rate_limited", "server", "network"]:
        assert app.error("auth_change_email", **change) == code

    account_server.expire_tokens()
    app.call("auth_change_email", **change)
    assert user.email == "new@example.com"


def test_a_refused_deletion_leaves_the_user_signed_in(home, account_server):
    app = home.start()
    account_server.sign_in(app)
    assert app.error("auth_delete_account", password="x") == "invalid_password"
    for fault, code in [
        (error(409, "ownership_transfer_required"), "ownership_transfer_required"),
        (409, "server"),
        (web.Response(status=302, headers={"Location": "/v1/auth/me"}), "server"),
    ]:
        account_server.fail("DELETE /account", fault)
        assert app.error("auth_delete_account", password=PASSWORD) == code
    assert app.call("auth_session_state") == SIGNED_IN


def test_neither_other_commands_nor_the_exit_wait_for_a_silent_server(home, account_server):
    app = home.start()
    gate = account_server.hold("POST /auth/login")
    request = app.send("auth_login", **LOGIN)
    gate.wait_for()
    assert app.call("list_models")
    assert not [message for message in app.messages if message.get("id") == request]
    app.terminate()
    assert app.failure(request) == "network"
