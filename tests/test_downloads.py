import filecmp
import json
import re

import pytest

from assets import whisper
from support import tls
from support.hub import Hub

TINY = "models/whisper-tiny/ggml-tiny-q5_1.bin"
PROXIED = {
    "source": "official",
    "mirrorUrl": " https://mirror.invalid// ",
    "proxyMode": "custom",
}


def test_a_cut_download_resumes(home, hub):
    hub.cut_after = 1_000_000
    app = home.start()
    app.call("download_model", id="whisper-tiny")

    assert [r.headers.get("Range") for r in hub.requests] == [None, "bytes=1000000-"]
    assert filecmp.cmp(home.data / TINY, whisper.ggml_model("tiny"), shallow=False)
    done = [event["downloaded"] for event in app.events("download://progress")]
    assert done == sorted(done) and done[-1] == 32152673


def test_the_mirror_steps_in_for_a_failing_hub(home, hub):
    hub.files.clear()
    with Hub() as mirror:
        home.deployment["mirrorUrl"] = mirror.url
        home.start().call("download_model", id="whisper-tiny")
    assert (len(hub.requests), len(mirror.requests)) == (1, 1)


@pytest.mark.parametrize(
    "command, id, part",
    [
        ("download_model", "denoise-gtcrn", "denoise-gtcrn/gtcrn_simple.onnx.part"),
        ("download_coreml", "whisper-tiny", "whisper-tiny/ggml-tiny-encoder.mlmodelc.zip.part"),
    ],
)
def test_an_answer_without_end_is_refused_and_removed(home, hub, command, id, part):
    home.deployment["releasesUrl"] = hub.url
    home.install_whisper()
    hub.endless = True
    app = home.start()
    error = app.error(command, id=id)
    assert re.fullmatch(
        r"model: download of https://\S+ exceeds its expected size of \d+ bytes", error
    )
    assert len(hub.requests) == 1 and not (home.data / "models" / part).exists()
    assert (home.data / "models/whisper-tiny/.dorsk-ok").exists()
    assert filecmp.cmp(home.data / TINY, whisper.ggml_model("tiny"), shallow=False)


@pytest.mark.parametrize(
    "certificate, error",
    [
        ({"issuer": "stranger"}, "certificate"),
        ({"address": "127.0.0.2"}, "certificate"),
        (None, "insecure address"),
    ],
)
def test_nothing_is_fetched_from_a_server_that_cannot_be_trusted(home, hub, certificate, error):
    with Hub(ssl_context=certificate and tls.server_context(**certificate)) as impostor:
        hub.redirect_to = impostor.url
        assert error in home.start().error("download_model", id="whisper-tiny")
    assert not impostor.requests


def test_the_selection_survives_a_restart_until_its_model_is_removed(home):
    home.install_whisper()
    home.install_model("whisper-small", {})
    app = home.start()
    assert app.error("select_model", id="../x") == "unknown model"
    assert app.error("remove_model", id="apple-speech") == "this model has no files to delete"
    app.call("select_model", id="whisper-small")
    app.quit()

    assert (home.data / "active-model").read_text() == "whisper-small"
    home.start().call("remove_model", id="whisper-small")
    assert not (home.data / "active-model").exists()
    assert [path.name for path in (home.data / "models").iterdir()] == ["whisper-tiny"]


def test_invalid_settings_are_refused_and_an_invalid_file_is_left_alone(home):
    file = home.write("download-settings.json", "{ not json")
    app = home.start()
    defaults = app.call("get_download_settings")
    for change, error in [
        ({"source": "Auto"}, "unknown download source: Auto"),
        ({"mirrorUrl": "http://x"}, "model: model mirror must use an https:// URL"),
        ({"proxyMode": "custom"}, "model: enter an HTTP or SOCKS proxy URL for custom proxy mode"),
    ]:
        assert app.error("set_download_settings", settings=defaults | change) == error
    assert (defaults["source"], file.read_text()) == ("auto", "{ not json")


def test_settings_sent_together_take_effect_in_the_order_sent(home, keyring):
    app = home.start()
    typed = PROXIED | {"proxyUrl": "http://ann:hunter2@proxy.invalid:3128"}
    direct = {"source": "mirror", "mirrorUrl": "https://mirror.invalid", "proxyMode": "direct"}
    for _ in range(20):
        # The first one's password goes to the keychain, and the second one removes it.
        slow = app.send("set_download_settings", settings=typed)
        last = app.send("set_download_settings", settings=direct | {"proxyUrl": ""})
        app.answer(slow)
        settings = app.answer(last)
        assert app.call("get_download_settings") == settings
    app.quit()
    assert home.start().call("get_download_settings")["proxyMode"] == "direct"


class TestProxyPassword:
    @pytest.fixture
    def proxy(self, home):
        """Serves the hub's files itself: a plain request to a proxy is one to a server."""
        with Hub(ssl_context=None) as proxy:
            home.deployment["hubUrl"] = "http://hub.invalid"
            proxy.shown = PROXIED | {"proxyUrl": proxy.url.replace("//", "//ann@")}
            proxy.typed = PROXIED | {"proxyUrl": proxy.url.replace("//", "//ann:hunter2@")}
            yield proxy

    @staticmethod
    def assert_is_used(app, proxy):
        app.call("download_model", id="whisper-tiny")
        assert proxy.requests[-1].headers["Proxy-Authorization"] == "Basic YW5uOmh1bnRlcjI="

    def test_lives_in_the_keychain(self, home, keyring, proxy):
        app = home.start()
        assert app.call("set_download_settings", settings=proxy.typed) == proxy.shown
        app.quit()
        assert not home.files_containing("hunter2")

        app = home.start()
        keyring.stop()  # The service may be restarted under a running program.
        keyring.start()
        app.call("set_download_settings", settings=app.call("get_download_settings"))
        self.assert_is_used(app, proxy)
        app.call("set_download_settings", settings=PROXIED | {"proxyUrl": "other:1"})
        assert keyring.read("download-proxy") is None

    def test_a_locked_keychain_is_not_an_empty_one(self, home, keyring, proxy):
        home.start().call("set_download_settings", settings=proxy.typed)
        keyring.lock()
        home.start().quit()
        assert home.files_containing("could not read the proxy password")

    def test_of_an_old_file_is_still_read_and_without_a_keychain_lasts_the_run(self, home, proxy):
        home.write("download-settings.json", json.dumps(proxy.typed))
        app = home.start()
        assert "hunter2" not in app.call("get_download_settings")["proxyUrl"]
        app.call("set_download_settings", settings=proxy.shown)
        self.assert_is_used(app, proxy)
        assert not home.files_containing("hunter2")
        assert home.files_containing("kept for this run only")
