"""A real sound server of the test's own, with loudspeakers and a microphone to play into."""

import contextlib
import json
import os
import shutil
import signal
import subprocess
import tempfile
from pathlib import Path

from support.waiting import PATIENCE, wait_until

MICROPHONE = "Test microphone"  # As the program lists it; the default input.

# Without rewinds a null sink works 50 ms ahead instead of 2 s, so a new recording starts at once.
SINK = "module-null-sink norewinds=1 rate=48000"
SETUP = f"""
load-module module-native-protocol-unix auth-anonymous=1 socket={{socket}}
load-module {SINK} sink_name=speakers
load-module {SINK} sink_name=room
load-module module-remap-source master=room.monitor source_name=mic \
source_properties="device.description='{MICROPHONE}'"
set-default-sink speakers
set-default-source mic
"""


def raise_priority():
    """As a desktop's sound server runs: ahead of other programs, or else beside busy ones it
    falls minutes behind the speech and the program hears it only after the stop. Where that is
    not allowed, at the usual priority."""
    with contextlib.suppress(OSError):
        os.nice(-15)


class SoundServer:
    """The `play` methods return at once; `wait()` on their result waits for the sound's end."""

    def __init__(self, home):
        self._env = home.env
        self._players = []

    def __enter__(self):
        # A socket's path must be short, and the test's own folder may not be.
        self._folder = Path(tempfile.mkdtemp(prefix="sound-"))
        self._env["PULSE_SERVER"] = f"unix:{self._folder}/socket"
        (self._folder / "setup.pa").write_text(SETUP.format(socket=self._folder / "socket"))
        self.start()
        return self

    def __exit__(self, *_):
        for player in self._players:
            player.kill()
            player.wait()
        self.kill()
        shutil.rmtree(self._folder)

    def start(self):
        options = ["-n", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm"]
        self._server = subprocess.Popen(
            ["pulseaudio", *options, "-F", self._folder / "setup.pa"],
            env=self._env | {"XDG_RUNTIME_DIR": str(self._folder)},
            stderr=subprocess.DEVNULL,
            preexec_fn=raise_priority,
        )
        wait_until(lambda: self.pactl("get-default-source") == "mic", "the sound server")

    def kill(self):
        self._server.kill()
        self._server.wait()

    def freeze(self):
        """The server stays connected but delivers and answers nothing, until `thaw`."""
        self._server.send_signal(signal.SIGSTOP)

    def thaw(self):
        self._server.send_signal(signal.SIGCONT)

    def pactl(self, *arguments) -> str:
        done = subprocess.run(
            ["pactl", *arguments], env=self._env, capture_output=True, text=True, timeout=PATIENCE
        )
        return done.stdout.strip()

    def recordings(self) -> int:
        """How many streams the program holds open."""
        return len(self.recorded_sources())

    def recorded_sources(self) -> list[str]:
        """The server's names of what the program records."""
        sources = json.loads(self.pactl("--format=json", "list", "sources") or "[]")
        streams = json.loads(self.pactl("--format=json", "list", "source-outputs") or "[]")
        names = {source["index"]: source["name"] for source in sources}
        own = (s for s in streams if s["properties"].get("application.name") == "Tallowick")
        return [names.get(stream["source"], "") for stream in own]

    def play_into_microphone(self, recording: Path) -> subprocess.Popen:
        return self.play(recording, "room")

    def play_into_speakers(self, recording: Path) -> subprocess.Popen:
        return self.play(recording, "speakers")

    def play_with_echo(self, recording: Path, delay_ms=60, gain=0.3) -> subprocess.Popen:
        """Into the loudspeakers and, later and quieter, into the microphone."""
        echo = self._folder / f"echo-{len(self._players)}.wav"
        effect = f"adelay={delay_ms}:all=1,volume={gain}"
        subprocess.run(["ffmpeg", "-v", "error", "-i", recording, "-af", effect, echo], check=True)
        self.play_into_speakers(recording)
        return self.play_into_microphone(echo)

    def play(self, recording: Path, sink: str) -> subprocess.Popen:
        self._players.append(subprocess.Popen(["paplay", "-d", sink, recording], env=self._env))
        return self._players[-1]
