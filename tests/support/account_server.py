"""The account server: users, tokens that expire and rotate, and faults that can be switched on.

Other services of the same server add their endpoints with `route`, at any time.
"""

import asyncio
import base64
import collections
import dataclasses
import hashlib
import inspect
import itertools
import json
import re
import secrets

from aiohttp import web

from support.server import LoopbackServer
from support.waiting import wait_until

EMAIL = "ann@example.com"
PASSWORD = "correct horse"
EXPIRES_AT = 1_900_000_000


def error(status: int, type: str, message: str | None = None) -> web.Response:
    details = {"type": type} | ({} if message is None else {"message": message})
    return web.json_response({"error": details}, status=status)


def base64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).decode().rstrip("=")


@dataclasses.dataclass
class User:
    sub: str
    email: str
    password: str
    verified: bool = False
    settings: dict = dataclasses.field(default_factory=dict)


@dataclasses.dataclass
class Call:
    """One request, as a handler gets it and as `AccountServer.calls` keeps it."""

    name: str  # Of its route, such as "GET /notes/{id}".
    params: dict[str, str]
    body: bytes
    request: web.Request
    user: User | None = None

    @property
    def json(self):
        return json.loads(self.body)

    @property
    def query(self) -> dict[str, str]:
        return dict(self.request.query)

    @property
    def token(self) -> str:
        return self.request.headers.get("Authorization", "").removeprefix("Bearer ")


class Gate:
    """Keeps requests waiting, before their token is looked at, until it is opened."""

    def __init__(self, loop):
        self.arrived = 0
        self._loop = loop
        self._open = asyncio.Event()

    def wait_for(self, count=1):
        wait_until(lambda: self.arrived >= count, "requests at the gate")

    def open(self):
        self._loop.call_soon_threadsafe(self._open.set)

    async def pass_through(self):
        self.arrived += 1
        await self._open.wait()


class AccountServer(LoopbackServer):
    """Knows one user from the start: `EMAIL`, whose subject is "user-1"."""

    def __init__(self, **options):
        super().__init__(**options)
        self.routes = [web.route("*", "/v1/{path:.*}", self._serve)]
        self.users: dict[str, User] = {}
        self.secrets: list[str] = []  # Every token ever issued.
        self.config = {}
        self.offline = False  # Drops every connection without an answer.
        self._calls: list[Call] = []
        self._endpoints = {}
        self._faults = collections.defaultdict(collections.deque)
        self._gates = {}
        self._subjects = itertools.count(1)
        self._access, self._refresh = {}, {}  # Token: (user, family).
        self._codes = {}  # Code: (user, challenge).
        self.add_user(EMAIL)

        self.route("POST /auth/register", self._register, authorised=False)
        self.route("POST /auth/login", self._login, authorised=False)
        self.route("POST /auth/refresh", self._rotate, authorised=False)
        self.route("POST /auth/browser/exchange", self._exchange, authorised=False)
        self.route("POST /auth/password/forgot", lambda call: None, authorised=False)
        self.route("POST /auth/logout", self._logout)
        self.route("POST /auth/verify/resend", lambda call: None)
        self.route("GET /auth/me", lambda call: {"email_verified": call.user.verified})
        self.route("POST /account/email", self._change_email)
        self.route("DELETE /account", self._delete_account)
        self.route("GET /config", lambda call: {"configVersion": "1", "config": self.config})
        self.route("GET /me/settings", lambda call: call.user.settings)
        self.route("PUT /me/settings", self._put_settings)

    @property
    def api(self) -> str:
        return f"{self.url}/v1"

    def route(self, name: str, handler, authorised=True) -> None:
        """Adds or replaces an endpoint, named like "GET /notes/{id}". `handler` takes a `Call`,
        may be a coroutine, and returns a response, a JSON value, or None for a 204."""
        pattern = re.compile(re.sub(r"\{(\w+)\}", r"(?P<\1>[^/]+)", name))
        self._endpoints[name] = (pattern, handler, authorised)

    def add_user(self, email: str, password=PASSWORD) -> User:
        self.users[email] = User(f"user-{next(self._subjects)}", email, password)
        return self.users[email]

    def sign_in(self, app, email=EMAIL) -> User:
        """Through the program; an unknown address gets an account first."""
        user = self.users.get(email) or self.add_user(email)
        app.call("auth_login", email=email, password=user.password, deviceName="test")
        return user

    def new_session(self, email=EMAIL) -> str:
        """What a sign-in would put into the keychain under "session"."""
        tokens = self._issue(self.users.get(email) or self.add_user(email))
        return json.dumps(tokens | {"email": email, "device_name": "test", "region": "global"})

    def account_key(self, email=EMAIL) -> str:
        return hashlib.sha256(f"{self.api}\n{self.users[email].sub}".encode()).hexdigest()[:16]

    def browser_code(self, challenge: str, email=EMAIL) -> str:
        """The code that the sign-in page would hand out."""
        code = secrets.token_urlsafe()
        self._codes[code] = (self.users[email], challenge)
        return code

    def expire_tokens(self) -> None:
        """Access tokens only: a refresh cures it."""
        self._access.clear()

    def end_sessions(self) -> None:
        self._access.clear()
        self._refresh.clear()

    def fail(self, name: str, *faults) -> None:
        """Answers the route's next requests, one for each fault: a status, a response, "drop" to
        cut the connection (a client tries again if it was a reused one), or None for no fault."""
        self._faults[name].extend(faults)

    def clear_faults(self) -> None:
        self._faults.clear()

    def hold(self, name: str) -> Gate:
        self._gates[name] = Gate(self._loop)
        return self._gates[name]

    def calls(self, name: str | None = None) -> list[Call]:
        return [call for call in list(self._calls) if name in (None, call.name)]

    async def _serve(self, request):
        asked = f"{request.method} /{request.match_info['path']}"
        for name, (pattern, handler, authorised) in list(self._endpoints.items()):
            if match := pattern.fullmatch(asked):
                call = Call(name, match.groupdict(), await request.read(), request)
                return await self._answer(call, handler, authorised)
        return error(404, "not_found")

    async def _answer(self, call, handler, authorised):
        self._calls.append(call)
        if call.name in self._gates:
            await self._gates[call.name].pass_through()
        faults = self._faults[call.name]
        fault = "drop" if self.offline else faults.popleft() if faults else None
        if fault == "drop":
            call.request.transport.abort()
            return web.Response()
        if fault is not None:
            return web.Response(status=fault) if isinstance(fault, int) else fault
        if authorised:
            if call.token not in self._access:
                return error(401, "invalid_token", "The token has expired")
            call.user = self._access[call.token][0]
        else:
            assert not call.token, f"{call.name} was sent a token"
        answer = handler(call)
        answer = await answer if inspect.isawaitable(answer) else answer
        if isinstance(answer, web.StreamResponse):
            return answer
        return web.Response(status=204) if answer is None else web.json_response(answer)

    def _issue(self, user, family=None):
        family = family or secrets.token_hex(8)
        claims = json.dumps({"sub": user.sub, "family_id": family}).encode()
        access = f"e30.{base64url(claims)}.{secrets.token_urlsafe()}"
        refresh = secrets.token_urlsafe()
        self._access[access] = self._refresh[refresh] = (user, family)
        self.secrets += [access, refresh]
        return {"access": access, "refresh": refresh, "expires_at": EXPIRES_AT}

    def _revoke(self, matches):
        for tokens in (self._access, self._refresh):
            for token in [token for token, owner in tokens.items() if matches(*owner)]:
                del tokens[token]

    def _register(self, call):
        if call.json["email"] in self.users or len(call.json["password"]) < 8:
            return error(400, "invalid_registration")
        self.add_user(call.json["email"], call.json["password"])
        return web.Response(status=201)

    def _login(self, call):
        user = self.users.get(call.json["email"])
        if not user or user.password != call.json["password"]:
            return error(401, "invalid_credentials")
        return self._issue(user)

    def _rotate(self, call):
        owner = self._refresh.pop(call.json["refresh"], None)
        return self._issue(*owner) if owner else error(401, "invalid_refresh")

    def _exchange(self, call):
        user, challenge = self._codes.pop(call.json["code"], (None, None))
        if base64url(hashlib.sha256(call.json["code_verifier"].encode()).digest()) != challenge:
            return error(400, "invalid_code")
        return self._issue(user) | {"email": user.email}

    def _logout(self, call):
        ended = self._access[call.token][1]
        self._revoke(lambda user, family: family == ended)

    def _change_email(self, call):
        if call.json["password"] != call.user.password:
            return error(403, "invalid_password")
        if call.json["new_email"] == call.user.email:
            return error(400, "same_email")
        if "@" not in call.json["new_email"]:
            return error(400, "invalid_email")
        self.users[call.json["new_email"]] = self.users.pop(call.user.email)
        call.user.email = call.json["new_email"]

    def _delete_account(self, call):
        if call.json["password"] != call.user.password:
            return error(403, "invalid_password")
        del self.users[call.user.email]
        self._revoke(lambda user, family: user is call.user)

    def _put_settings(self, call):
        call.user.settings = call.json
        return call.json
