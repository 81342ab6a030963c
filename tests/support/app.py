"""Drives the program through its headless host."""

import base64
import contextlib
import itertools
import json
import resource
import signal
import subprocess
import threading
import time

from support.waiting import PATIENCE


class CommandFailed(Exception):
    def __init__(self, error):
        super().__init__(error)
        self.error = error


class App:
    def __init__(self, program, env):
        self.process = subprocess.Popen(
            [program, "--headless"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE
        )
        self.messages = []  # Answers and events, in the order they came.
        self.arrivals = []  # When each of them came, by `time.monotonic`.
        self._ids = itertools.count(1)
        self._changed = threading.Condition()
        self._ended = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        try:
            for line in self.process.stdout:
                with self._changed:
                    self.messages.append(json.loads(line))
                    self.arrivals.append(time.monotonic())
                    self._changed.notify_all()
        finally:
            with self._changed:
                self._ended = True
                self._changed.notify_all()

    def wait_for(self, find, what):
        """Waits until `find` gives something true from the messages so far, and returns that."""
        with self._changed:
            self._changed.wait_for(lambda: find() or self._ended, PATIENCE)
            found = find()
        assert found, f"no {what}; the last messages were {self.messages[-8:]}"
        return found

    def send_line(self, line: bytes):
        self.process.stdin.write(line + b"\n")
        self.process.stdin.flush()

    def _request(self, **request) -> int:
        request["id"] = next(self._ids)
        self.send_line(json.dumps(request, default=str).encode())
        return request["id"]

    def send(self, command, /, **args) -> int:
        """Starts a command; `answer` takes the id that this returns."""
        return self._request(cmd=command, args=args)

    def upload(self, command, body: bytes, headers):
        encoded = base64.b64encode(body).decode()
        return self.answer(self._request(cmd=command, headers=headers, body=encoded))

    def answer(self, id):
        message = self.wait_for(
            lambda: next((m for m in reversed(self.messages) if m.get("id", 0) == id), None),
            f"answer to request {id}",
        )
        if "error" in message:
            raise CommandFailed(message["error"])
        return message["ok"]

    def call(self, command, /, **args):
        return self.answer(self.send(command, **args))

    def failure(self, id):
        """The error of a request that must fail."""
        try:
            value = self.answer(id)
        except CommandFailed as failure:
            return failure.error
        raise AssertionError(f"request {id} answered {value!r}")

    def error(self, command, /, **args):
        return self.failure(self.send(command, **args))

    def events(self, name):
        """The payloads so far."""
        return [m["payload"] for m in list(self.messages) if m.get("event") == name]

    def timed_events(self, name) -> list[tuple[float, dict]]:
        """The payloads so far, each with the `time.monotonic` at which it came."""
        with self._changed:
            timed = list(zip(self.arrivals, self.messages, strict=True))
        return [(at, m["payload"]) for at, m in timed if m.get("event") == name]

    def wait_event(self, name, matches=lambda payload: True):
        """The first such payload, be it already here or still to come."""
        return self.wait_for(lambda: [p for p in self.events(name) if matches(p)], name)[0]

    @contextlib.contextmanager
    def full_disk(self, room=2):
        """Meanwhile, the program can write no file beyond its first `room` bytes."""
        limits = resource.prlimit(self.process.pid, resource.RLIMIT_FSIZE)
        resource.prlimit(self.process.pid, resource.RLIMIT_FSIZE, (room, limits[1]))
        yield
        resource.prlimit(self.process.pid, resource.RLIMIT_FSIZE, limits)

    def quit(self):
        """Ends the input, as a front end does, and expects a clean exit."""
        self.process.stdin.close()
        self._expect_exit(0)

    def terminate(self):
        self.process.terminate()
        self._expect_exit(0)

    def kill(self):
        self.process.kill()
        self._expect_exit(-signal.SIGKILL)

    def _expect_exit(self, status):
        try:
            assert self.process.wait(PATIENCE) == status
        finally:
            self.process.kill()
            self._reader.join()
