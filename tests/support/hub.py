"""A model hub that serves the cache's files under the catalogue's paths."""

import asyncio
from pathlib import Path

from aiohttp import web

from assets import whisper
from support.server import LoopbackServer


class Hub(LoopbackServer):
    def __init__(self, **options):
        super().__init__(**options)
        self.files: dict[str, Path] = {}
        self.redirect_to = None  # Another server's address.
        self.cut_after = None  # The next answer breaks off after this many bytes,
        self.stall = False  # or falls silent there.
        self.endless = False  # Every answer goes on without end, and without a length.
        self.routes = [web.get("/{path:.*}", self._serve)]
        model = whisper.ggml_model("tiny")
        self.publish("ggerganov/whisper.cpp", model.name, model)

    def publish(self, repository: str, name: str, file: Path) -> None:
        self.files[f"/{repository}/resolve/main/{name}"] = file

    async def _serve(self, request):
        if self.endless:
            return await _without_end(request)
        if self.redirect_to:
            raise web.HTTPFound(self.redirect_to + request.path)
        if request.path not in self.files:
            raise web.HTTPForbidden()
        if self.cut_after is None:
            return web.FileResponse(self.files[request.path])
        data, size, self.cut_after = self.files[request.path].read_bytes(), self.cut_after, None
        response = web.StreamResponse(headers={"Content-Length": str(len(data))})
        await response.prepare(request)
        await response.write(data[:size])
        if self.stall:
            await asyncio.Event().wait()
        request.transport.close()
        return response


async def _without_end(request):
    """Chunks until the client goes, or until far past any bound of the program's."""
    response = web.StreamResponse()
    response.enable_chunked_encoding()
    await response.prepare(request)
    for _ in range(4096):  # 256 MiB
        transport = request.transport
        if transport is None or transport.is_closing():
            break
        try:
            await response.write(bytes(65536))
        except ConnectionError:
            break
        # A write to a client that has gone may return at once: the loop must get its turn.
        await asyncio.sleep(0)
    return response
