"""Runs the benchmarks: every module here whose name starts with `bench_`.

A module's `run(context)` yields `Figure` values, each a ratio or a size measured in this run.
Those in ON_REQUEST take long, and run only when named. With `--checks`, only the modules of
QUALITY run, each on the smaller sets that it names for checks, and their bounds decide the exit
status: each is set against whisper-cli in the same run, or asks for none of a fault.
"""

import argparse
import importlib
import sys
import tempfile
import time
import traceback
from pathlib import Path

from measuring import Context

ON_REQUEST = {"busy", "long_cost"}
QUALITY = ["said_twice", "long_speech", "quieter", "quieter_noise", "replies", "noise", "call"]
SPEECH_FOLDERS = [
    "english",
    "words",
    "noise",
    "speakers",
]  # What the quality checks read of `--speech`.
names = sorted(
    path.stem.removeprefix("bench_") for path in Path(__file__).parent.glob("bench_*.py")
)
parser = argparse.ArgumentParser(prog="scripts/bench")
parser.add_argument("--speech", type=Path, metavar="FOLDER", help="real recordings to measure with")
parser.add_argument(
    "--recordings", type=int, metavar="N", help="how many of FOLDER's recordings busy plays live"
)
parser.add_argument(
    "--details",
    action="store_true",
    help="where a benchmark can say cheaply where a figure comes from, print it (long_speech)",
)
parser.add_argument(
    "--checks",
    action="store_true",
    help=f"only the quality checks ({', '.join(QUALITY)}, or the NAMEs of them) on smaller sets",
)
everyday = [name for name in names if name not in ON_REQUEST]
parser.add_argument(
    "names",
    nargs="*",
    metavar="NAME",
    help=f"of {', '.join(names)} (default: all but {', '.join(ON_REQUEST)})",
)
arguments = parser.parse_args()
if unknown := set(arguments.names) - set(names):
    parser.error(f"no benchmark is called {', '.join(unknown)}")
if arguments.checks:
    if others := set(arguments.names) - set(QUALITY):
        parser.error(f"{', '.join(others)} has no quality checks")
    if not arguments.speech:
        parser.error("the quality checks need --speech FOLDER")
    if missing := [f for f in SPEECH_FOLDERS if not (arguments.speech / f).is_dir()]:
        parser.error(f"{arguments.speech} has no {', '.join(missing)} folder")

passed, failed = 0, []
for name in arguments.names or (QUALITY if arguments.checks else everyday):
    print(f"# {name}", flush=True)
    began = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="tallowick-bench-") as scratch:
        context = Context(
            Path(scratch),
            arguments.speech,
            arguments.recordings,
            arguments.details,
            arguments.checks,
        )
        # What the figures below a line that is not indented are measured on, up to its colon.
        heading = ""
        try:
            for figure in importlib.import_module(f"bench_{name}").run(context):
                print(figure, flush=True)
                if not figure.what.startswith(" "):
                    heading = figure.what.partition(": ")[0]
                if figure.met:
                    passed += figure.bounded
                else:
                    failed.append(f"{name}, {heading}:\n{figure}")
        except Exception as error:  # Printed; the other benchmarks still run.
            traceback.print_exc()
            where = f" after {heading}" if heading else ""
            failed.append(f"{name} stopped{where}: {error!r:.300}")
    print(f"# {name} took {time.monotonic() - began:.0f} s", flush=True)
print(f"{passed} bounds met, {len(failed)} missed{':' if failed else ''}")
for miss in failed:
    print(miss)
sys.exit(1 if failed else 0)
