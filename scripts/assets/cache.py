"""Where assets live, and how one is made exactly once."""

import fcntl
import hashlib
import os
import subprocess
import sys
from collections.abc import Callable
from pathlib import Path

CACHE = Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "tallowick"
ASSETS = CACHE / "assets"
WHISPER_CPP = CACHE / "native/whisper.cpp-1.8.5"


def cached(name: str, make: Callable[[Path], object]) -> Path:
    """The asset file `name`. If it is missing, `make` writes it to the path it is given.

    The name is the whole key: an asset whose recipe changes needs a new name.
    """
    path = ASSETS / name
    if path.exists():
        return path
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path.with_name(f".{path.name}.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not path.exists():
            print(f"==> Preparing {name}", file=sys.stderr)
            unfinished = path.with_name(f".unfinished-{path.name}")
            make(unfinished)
            unfinished.rename(path)
    return path


def hub_file(repository: str, name: str, sha256: str) -> Path:
    """A file of the model hub, checked against its digest."""

    def download(target: Path) -> None:
        url = f"https://huggingface.co/{repository}/resolve/main/{name}"
        subprocess.run(["curl", "-fsSL", "--retry", "3", "-o", target, url], check=True)
        with open(target, "rb") as file:
            actual = hashlib.file_digest(file, "sha256").hexdigest()
        if actual != sha256:
            raise SystemExit(f"{url}: expected SHA-256 {sha256}, got {actual}")

    return cached(f"hub/{repository}/{name}", download)
