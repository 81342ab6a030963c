"""Cloud providers: their realtime sockets, and their endpoints for uploads and chats."""

import asyncio
import base64
import collections
import dataclasses
import json

from aiohttp import web

from support.account_server import Gate
from support.server import LoopbackServer
from support.waiting import wait_until

KEY = "sk-test-0123456789"


class Connection:
    """One realtime socket, as the test's thread sees it."""

    def __init__(self, server, request, socket):
        self.request = request
        self.messages: list[str | bytes] = []  # As they came.
        self.closed = False
        self._server = server
        self._socket = socket

    def setup(self) -> str:
        return wait_until(lambda: self.messages, "the set-up message")[0]

    def events(self, type: str | None = None) -> list[dict]:
        parsed = [
            json.loads(message) for message in list(self.messages) if isinstance(message, str)
        ]
        return [event for event in parsed if type in (None, event.get("type"))]

    def wait_events(self, type: str, count=1) -> list[dict]:
        wait_until(lambda: len(self.events(type)) >= count, type)
        return self.events(type)

    def audio(self) -> bytes:
        """The samples so far, in whichever protocol they came."""
        pieces = [message for message in list(self.messages) if isinstance(message, bytes)]
        for event in self.events():
            if "realtimeInput" in event:
                assert event["realtimeInput"]["audio"]["mimeType"] == "audio/pcm;rate=16000"
                pieces.append(base64.b64decode(event["realtimeInput"]["audio"]["data"]))
            elif "audio" in event:
                pieces.append(base64.b64decode(event["audio"]))
        return b"".join(pieces)

    def say(self, *events: dict, binary=False) -> None:
        for text in map(json.dumps, events):
            self._server.run(
                self._socket.send_bytes(text.encode()) if binary else self._socket.send_str(text)
            )

    def close(self) -> None:
        self._server.run(self._socket.close())

    def break_off(self, last_bytes=b"") -> None:
        """Writes these outside any frame, and hangs up without a closing handshake."""

        async def write():
            self.request.transport.write(last_bytes)
            self.request.transport.close()

        self._server.run(write())


class RealtimeProvider(LoopbackServer):
    """Stands for all three protocols: the test says what the provider would."""

    def __init__(self, home, **options):
        super().__init__(**options)
        self.routes = [web.get("/{path:.*}", self._serve)]
        self.connections: list[Connection] = []
        self.refusals = collections.deque()  # For the next handshakes: a status, or "silence".
        self._env = home.env

    def __enter__(self):
        super().__enter__()
        base = self.url.replace("http", "ws", 1)
        self._env["DORSK_OPENAI_REALTIME_URL"] = f"{base}/openai"
        self._env["DORSK_SPEECHMATICS_RT_URL"] = f"{base}/speechmatics"
        self._env["DORSK_GEMINI_LIVE_URL"] = f"{base}/gemini"
        return self

    def connection(self, index=0) -> Connection:
        return wait_until(lambda: self.connections[index:], "a connection")[0]

    async def _serve(self, request):
        if self.refusals:
            if (refusal := self.refusals.popleft()) == "silence":
                await asyncio.Event().wait()
            return web.Response(status=refusal)
        socket = web.WebSocketResponse()
        await socket.prepare(request)
        self.connections.append(connection := Connection(self, request, socket))
        async for message in socket:
            connection.messages.append(message.data)
        connection.closed = True
        return socket


@dataclasses.dataclass
class Post:
    request: web.Request
    body: dict  # The JSON value, or the form's fields with the file's content as "file".


class HttpProvider(LoopbackServer):
    def __init__(self, **options):
        super().__init__(**options)
        self.routes = [web.post("/{path:.*}", self._serve)]
        self.posts: list[Post] = []
        # For the next requests: a status, a JSON value, a response, or a coroutine function of the
        # request. The last one answers all that follow.
        self.answers = []

    def add_to(self, app, **assist) -> str:
        """As the user's own endpoint, with a key; gives its provider id."""
        input = {"name": "Test", "baseUrl": f"{self.url}/v1", "protocol": "openai", "model": "m"}
        id = app.call("add_cloud_endpoint", input=input | {"assist": assist})
        app.call("set_cloud_key", provider=id, key=KEY)
        return id

    def hold(self, answer) -> Gate:
        """From now on each request waits until the gate opens, and is then given `answer`."""
        gate = Gate(self._loop)

        async def held(request):
            await gate.pass_through()
            return await self._give(answer, request)

        self.answers = [held]
        return gate

    async def _serve(self, request):
        if request.content_type == "application/json":
            body = await request.json()
        else:
            body = dict(await request.post())
            assert (body["file"].filename, body["file"].content_type) == ("audio.wav", "audio/wav")
            with body["file"].file as file:
                body["file"] = file.read()
        self.posts.append(Post(request, body))
        answer = self.answers.pop(0) if len(self.answers) > 1 else self.answers[0]
        return await self._give(answer, request)

    @staticmethod
    async def _give(answer, request):
        if isinstance(answer, int):
            return web.Response(status=answer)
        if isinstance(answer, dict):
            return web.json_response(answer)
        return await answer(request) if callable(answer) else answer


async def silence(_request):
    await asyncio.Event().wait()


def completion(text: str) -> dict:
    return {"choices": [{"message": {"role": "assistant", "content": text}}]}


def server_sent(*events: dict) -> bytes:
    return "".join(
        f"data: {json.dumps(event, ensure_ascii=False)}\n\n" for event in events
    ).encode()
