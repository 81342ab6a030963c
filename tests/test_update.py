"""Self-update, from a feed on the loopback interface, with releases signed by the real minisign."""

import asyncio
import platform
import shutil
import subprocess

import pytest
from aiohttp import web

from support.server import LoopbackServer

# The "program" that the update installs: it says who it is, as an event, and ends.
NEW_PROGRAM = b"""#!/bin/sh
echo '{"event": "new version", "payload": "'"$*"'"}'
"""


class Publisher:
    def __init__(self, folder):
        folder.mkdir()
        self._folder = folder
        self._minisign("-G", "-W", "-p", "public", "-s", "secret")
        self.public_key = (folder / "public").read_text().splitlines()[-1]

    def sign(self, program: bytes, version: str, comment="version:{}") -> str:
        (self._folder / "release").write_bytes(program)
        self._minisign("-S", "-s", "secret", "-m", "release", "-t", comment.format(version))
        return (self._folder / "release.minisig").read_text()

    def _minisign(self, *arguments):
        subprocess.run(["minisign", *arguments], cwd=self._folder, check=True, capture_output=True)


class Feed(LoopbackServer):
    def __init__(self, publisher):
        super().__init__()
        self.program = NEW_PROGRAM
        self.version = "1.10.0"
        self.mandatory = True
        self.signature = publisher.sign(NEW_PROGRAM, self.version)
        self.download_url = None
        self.chunked = False
        self.announced = None  # A length to announce in place of the program's, before it stalls.
        self.routes = [
            web.get(f"/v1/releases/linux/{platform.machine()}/1.9.0", self._describe),
            web.get("/download", self._download),
        ]

    async def _describe(self, request):
        build = {"url": self.download_url or f"{self.url}/download", "signature": self.signature}
        platforms = {f"linux-{platform.machine()}": build}
        return web.json_response(
            {"version": self.version, "mandatory": self.mandatory, "platforms": platforms}
        )

    async def _download(self, request):
        if self.announced:
            response = web.StreamResponse(headers={"Content-Length": str(self.announced)})
            await response.prepare(request)
            await response.write(self.program)
            await asyncio.Event().wait()
        if not self.chunked:
            return web.Response(body=self.program)
        response = web.StreamResponse()
        response.enable_chunked_encoding()
        await response.prepare(request)
        await response.write(self.program)
        await response.write_eof()
        return response


@pytest.fixture
def feed(home, keyring):
    publisher = Publisher(home.root / "publisher")
    home.program = shutil.copy(home.program, home.root / "tallowick")
    with Feed(publisher) as feed:
        feed.publisher = publisher
        home.deployment |= {
            "version": "1.9.0",
            "apiUrlRu": f"{feed.url}/v1//",
            "updaterPublicKey": publisher.public_key,
        }
        yield feed


def test_an_update_is_installed_and_started(home, feed):
    app = home.start()
    assert app.error("update_download") == "Обновление не найдено"
    assert app.call("update_check") == {"version": "1.10.0", "mandatory": True}
    assert app.call("update_download") == "1.10.0"
    assert app.events("update://progress")[-1] == dict.fromkeys(
        ["downloaded", "total"], len(NEW_PROGRAM)
    )
    assert app.error("update_install", version="1.11.0") == "Обновление не скачано"
    app.call("update_install", version="1.10.0")
    assert app.wait_event("new version") == "--headless"
    app.quit()


def test_a_full_disk_leaves_the_program_whole_and_the_update_waiting(home, feed):
    app = home.start()
    app.call("update_check")
    version = app.call("update_download")
    with app.full_disk():
        assert app.error("update_install", version=version) == "Не удалось установить обновление"
    assert home.program.read_bytes().startswith(b"\x7fELF")
    app.call("update_install", version=version)
    app.wait_event("new version")


def test_two_quits_install_once(home, feed):
    feed.chunked = True
    app = home.start()
    app.call("update_check")
    app.call("update_install_on_exit", version=app.call("update_download"))
    assert app.events("update://progress")[-1] == {"downloaded": len(NEW_PROGRAM), "total": None}
    assert home.program.read_bytes() != NEW_PROGRAM
    app.process.terminate()
    app.quit()
    assert app.events("new version") == ["--headless"]


def test_the_feed_hears_who_is_signed_in_and_offers_only_newer_releases(home, keyring, feed):
    session = (
        '{"access":"A","refresh":"R","expires_at":0,"email":"","device_name":"","region":"ru"}'
    )
    feed.mandatory = "yes"
    app = home.start()
    assert app.call("update_check") == {"version": "1.10.0", "mandatory": False}
    assert "authorization" not in feed.requests[-1].headers

    keyring.write("session", session)
    feed.version = "1.9.0"
    assert app.call("update_check") is None
    assert feed.requests[-1].headers["authorization"] == "Bearer A"
    assert app.call("update_download") == "1.10.0"  # What the first check found stays.


@pytest.mark.parametrize(
    "flaw, logged",
    [
        ("flipped byte", "does not match"),
        ("another key", "another key"),
        ("another version", "not for version 1.10.0"),
        ("edited comment", "does not match"),
        ("version without its name", "not for version 1.10.0"),
        ("plain http", "not https"),
        ("no public key", "no key"),
        ("announced as too large", "larger than"),
    ],
)
def test_a_flawed_release_is_refused(home, feed, flaw, logged):
    old_signature = feed.publisher.sign(NEW_PROGRAM, "1.1.0")
    match flaw:
        case "flipped byte":
            feed.program = NEW_PROGRAM.replace(b"new", b"nfw")
        case "another key":
            feed.signature = Publisher(home.root / "other").sign(NEW_PROGRAM, "1.10.0")
        case "another version":
            feed.signature = old_signature
        case "edited comment":
            feed.signature = old_signature.replace("version:1.1.0", "version:1.10.0")
        case "version without its name":
            feed.signature = feed.publisher.sign(NEW_PROGRAM, "1.10.0", "release {}")
        case "plain http":
            feed.download_url = feed.url.replace("https", "http") + "/download"
        case "no public key":
            home.deployment["updaterPublicKey"] = ""
        case "announced as too large":
            feed.announced = 2**30

    app = home.start()
    app.call("update_check")
    assert app.error("update_download") == "Не удалось скачать обновление"
    assert app.error("update_install", version="1.10.0") == "Обновление не скачано"
    assert home.files_containing(logged)
    assert home.program.read_bytes().startswith(b"\x7fELF")
