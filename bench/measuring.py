import os
import subprocess
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

from support.home import BUILD


@dataclass
class Context:
    scratch: Path  # An empty folder, removed afterwards.
    speech: Path | None  # Real recordings, if the caller has any.
    recordings: int | None = None  # How many of them to use, where a benchmark takes a few.
    details: bool = False  # Whether to print where a figure comes from, where that is cheap.
    checks: bool = False  # Whether only the quality checks run, on the smaller sets they name.

    @staticmethod
    def program(name: str) -> Path:
        """What NAME.cpp of this folder was built into."""
        return BUILD / "bench" / name


@dataclass
class Figure:
    what: str
    value: float
    unit: str = "x"
    at_most: float | None = None
    at_least: float | None = None
    over: bool = False  # The run was ended at a cap, which is the value; it misses any bound.

    @property
    def bounded(self) -> bool:
        return self.at_most is not None or self.at_least is not None or self.over

    @property
    def met(self) -> bool:
        too_high = self.at_most is not None and self.value > self.at_most
        too_low = self.at_least is not None and self.value < self.at_least
        return not (too_high or too_low or self.over)

    def __str__(self) -> str:
        bounds = [("at most", self.at_most), ("at least", self.at_least)]
        wanted = ", ".join(f"{word} {bound:.4g}" for word, bound in bounds if bound is not None)
        verdict = f"{'ok' if self.met else 'MISSED'} ({wanted})" if wanted else ""
        value = f"{'over ' if self.over else ''}{self.value:.2f}"
        return f"{self.what:<72} {value:>9} {self.unit:<4} {verdict}"


@dataclass
class Run:
    seconds: float
    peak_mb: float
    output: str


def measure(command, env=None) -> Run:
    with tempfile.NamedTemporaryFile("r") as usage:
        timed = ["/usr/bin/time", "-f", "%M", "-o", usage.name, *map(str, command)]
        start = time.perf_counter()
        done = subprocess.run(timed, env=env, capture_output=True, text=True, errors="replace")
        seconds = time.perf_counter() - start
        assert done.returncode == 0, f"{command} failed: {done.stderr}"
        return Run(seconds, int(usage.read()) / 1024, done.stdout)


def seconds(command, env=None, cap: float | None = None) -> float | None:
    """How long the command took, or None if it was still running after `cap` seconds and was ended."""
    start = time.perf_counter()
    try:
        done = subprocess.run(
            list(map(str, command)),
            env=env,
            capture_output=True,
            text=True,
            errors="replace",
            timeout=cap,
        )
    except subprocess.TimeoutExpired:
        return None
    assert done.returncode == 0, f"{command} failed: {done.stderr}"
    return time.perf_counter() - start


def process_cpu_seconds(pid: int) -> float:
    """User and system time of a whole process, its ended threads included."""
    fields = Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()
    user, system = int(fields[11]), int(fields[12])
    return (user + system) / os.sysconf("SC_CLK_TCK")


def _taking_turns(commands, env, rounds) -> list[tuple[Run, ...]]:
    """Each command's runs. They take turns, so that a noisy moment hits them alike."""
    turns = [[measure(command, env) for command in commands] for _ in range(rounds)]
    return list(zip(*turns, strict=True))


def fastest(*commands, env=None, rounds=3) -> list[Run]:
    """Each command's best run, the commands taking turns."""
    return [min(runs, key=lambda run: run.seconds) for runs in _taking_turns(commands, env, rounds)]


def median(*commands, env=None, rounds=3) -> list[Run]:
    """Each command's middle run, the commands taking turns."""
    by_time = (
        sorted(runs, key=lambda run: run.seconds) for runs in _taking_turns(commands, env, rounds)
    )
    return [runs[len(runs) // 2] for runs in by_time]
