"""The base of every fake remote service."""

import asyncio
import threading

from aiohttp import web

from support import tls


class LoopbackServer:
    """Serves `self.routes` on a thread of its own while entered. An exception in a handler, such
    as a failed assertion on what it received, fails the test when the server is left."""

    def __init__(self, ssl_context=..., port=0):
        """With `ssl_context=None` it speaks plain HTTP."""
        self.routes: list[web.RouteDef] = []
        self.requests: list[web.Request] = []
        self._ssl_context = tls.server_context() if ssl_context is ... else ssl_context
        self._port = port
        self._failures = []
        self._loop = asyncio.new_event_loop()
        self._thread = threading.Thread(target=self._loop.run_forever, daemon=True)

    def __enter__(self):
        self._thread.start()
        self.run(self._start())
        return self

    def __exit__(self, *_):
        self.run(self._stop())
        self._loop.call_soon_threadsafe(self._loop.stop)
        self._thread.join()
        self._loop.close()
        if self._failures:
            raise self._failures[0]

    def run(self, coroutine):
        """Runs a coroutine on the server's thread and waits for it."""
        return asyncio.run_coroutine_threadsafe(coroutine, self._loop).result()

    async def _start(self):
        application = web.Application(middlewares=[self._observe], client_max_size=2**30)
        application.add_routes(self.routes)
        self._runner = web.AppRunner(application, shutdown_timeout=0.05)
        await self._runner.setup()
        site = web.TCPSite(self._runner, "127.0.0.1", self._port, ssl_context=self._ssl_context)
        await site.start()
        scheme = "https" if self._ssl_context else "http"
        self.url = f"{scheme}://127.0.0.1:{self._runner.addresses[0][1]}"

    async def _stop(self):
        await self._runner.cleanup()
        # Such as a stalled answer whose client has gone.
        left = asyncio.all_tasks() - {asyncio.current_task()}
        for task in left:
            task.cancel()
        await asyncio.gather(*left, return_exceptions=True)

    @web.middleware
    async def _observe(self, request, handler):
        self.requests.append(request)
        try:
            return await handler(request)
        except (web.HTTPException, ConnectionError):
            raise
        except Exception as failure:
            self._failures.append(failure)
            raise
