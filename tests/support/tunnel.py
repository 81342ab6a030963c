"""Lets a loopback server stand for a public service whose address the program has built in."""

import asyncio
import contextlib
from urllib.parse import urlsplit


class Tunnel:
    """The home's HTTPS proxy, which leads every connection to `server`. That needs a certificate
    for the service's name: `tls.server_context(address=NAME)`."""

    def __init__(self, home, server):
        self._env = home.env
        self._server = server

    def __enter__(self):
        self._listener = self._server.run(asyncio.start_server(self._connect, "127.0.0.1", 0))
        self._env["https_proxy"] = f"http://127.0.0.1:{self._listener.sockets[0].getsockname()[1]}"
        return self

    def __exit__(self, *_):
        self._server.run(self._close())

    async def _close(self):
        self._listener.close()

    async def _connect(self, from_client, to_client):
        await from_client.readuntil(b"\r\n\r\n")
        port = urlsplit(self._server.url).port
        from_server, to_server = await asyncio.open_connection("127.0.0.1", port)
        to_client.write(b"HTTP/1.1 200 OK\r\n\r\n")
        with contextlib.suppress(asyncio.CancelledError):
            await asyncio.gather(_copy(from_client, to_server), _copy(from_server, to_client))


async def _copy(reader, writer):
    with contextlib.closing(writer), contextlib.suppress(ConnectionError):
        while data := await reader.read(65536):
            writer.write(data)
            await writer.drain()
