"""One user's folders and environment, and the programs run in them."""

import json
import os
import subprocess
from pathlib import Path

from assets import whisper
from support import tls
from support.app import App
from support.waiting import PATIENCE

BUILD = Path(os.environ.get("TALLOWICK_BUILD") or Path(__file__).parents[2] / "build")
UNREACHABLE = "https://127.0.0.1:1"
INHERITED = ("PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS")


class Home:
    """Change `env` and `deployment` before starting a program. On leaving, every program that
    was started must exit cleanly, unless the test has ended it."""

    def __init__(self, root: Path):
        self.root = root
        self.data = root / ".local/share/com.tallowick.desktop"
        self.logs = root / ".local/state/com.tallowick.desktop"
        self.program = BUILD / "tallowick-rig"
        self.env = {name: os.environ[name] for name in INHERITED if name in os.environ} | {
            "HOME": str(root),
            "LANG": "C.UTF-8",
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent",
            "PULSE_SERVER": "unix:/nonexistent",
            # Tests share the cores.
            "DORSK_ASR_THREADS": "2",
        }
        self.deployment = {
            "caFile": str(tls.ca_file()),
            "hubUrl": f"{UNREACHABLE}/hub",
            "mirrorUrl": f"{UNREACHABLE}/mirror",
            "releasesUrl": UNREACHABLE,
        }
        self._apps = []

    def __enter__(self):
        return self

    def __exit__(self, *_):
        try:
            for app in self._apps:
                if app.process.returncode is None:
                    app.terminate()
        finally:
            for app in self._apps:
                app.process.kill()

    def environment(self):
        return self.env | {"TALLOWICK_RIG_DEPLOYMENT": json.dumps(self.deployment)}

    def start(self) -> App:
        self._apps.append(App(self.program, self.environment()))
        return self._apps[-1]

    def run(self, *arguments) -> subprocess.CompletedProcess:
        """Runs the program to its end, as from a terminal."""
        return subprocess.run(
            [self.program, *arguments],
            env=self.environment(),
            stdin=subprocess.DEVNULL,
            capture_output=True,
            text=True,
            timeout=PATIENCE,
        )

    def write(self, name: str, text: str) -> Path:
        """Puts a file into the data folder."""
        path = self.data / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return path

    def install_model(self, id: str, files: dict[str, Path]) -> None:
        folder = self.write(f"models/{id}/.dorsk-ok", id).parent
        for name, source in files.items():
            (folder / name).symlink_to(source)

    def install_whisper(self, size="tiny") -> None:
        """The first model installed is the active one at the next start."""
        model = whisper.ggml_model(size)
        self.install_model(f"whisper-{size}", {model.name: model})

    def files_containing(self, secret: str) -> list[Path]:
        """Among the data and the logs."""
        files = [*self.data.rglob("*"), *self.logs.rglob("*")]
        own = (path for path in files if path.is_file() and not path.is_symlink())
        return [path for path in own if secret.encode() in _bytes_if_still_there(path)]


def _bytes_if_still_there(path: Path) -> bytes:
    """A running program may remove a file, SQLite's journal say, after it was listed."""
    try:
        return path.read_bytes()
    except FileNotFoundError:
        return b""
