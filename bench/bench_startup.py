"""How soon the headless host answers, and what it costs while nothing happens."""

import re
import time
from pathlib import Path

from measuring import Figure, fastest
from support.home import Home

IDLE_SECONDS = 20  # Long enough for the periodic work to come round.


def first_answer(home) -> float:
    start = time.perf_counter()
    app = home.start()
    app.call("list_models")
    seconds = time.perf_counter() - start
    app.quit()
    return seconds


def cpu_seconds(process: Path) -> float:
    return sum(int(stat.read_text().split()[0]) for stat in process.glob("task/*/schedstat")) / 1e9


def run(context):
    with Home(context.scratch) as home:
        [help] = fastest([home.program, "--help"], env=home.environment(), rounds=10)
        answer = min(first_answer(home) for _ in range(10))
        yield Figure(
            "first answer / (twice --help + 50 ms)", answer / (2 * help.seconds + 0.05), at_most=1
        )

        app = home.start()
        app.call("list_models")
        process = Path(f"/proc/{app.process.pid}")
        time.sleep(1)
        before = cpu_seconds(process)
        time.sleep(IDLE_SECONDS)
        yield Figure(
            "idle: share of a core",
            100 * (cpu_seconds(process) - before) / IDLE_SECONDS,
            "%",
            at_most=0.05,
        )
        private = re.search(r"Private_Dirty:\s+(\d+)", (process / "smaps_rollup").read_text())
        yield Figure("idle: private memory", int(private[1]) / 1024, "MB", at_most=60)
