"""Runs the benchmarks: every module here whose name starts with `bench_`.

A module's `run(context)` yields `Figure` values, each a ratio or a size measured in this run.
Those in ON_REQUEST take long, and run only when named.
"""

import argparse
import importlib
import sys
import tempfile
from pathlib import Path

from measuring import Context

ON_REQUEST = {"busy"}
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

all_met = True
for name in arguments.names or everyday:
    print(f"# {name}", flush=True)
    with tempfile.TemporaryDirectory(prefix="tallowick-bench-") as scratch:
        context = Context(Path(scratch), arguments.speech, arguments.recordings, arguments.details)
        for figure in importlib.import_module(f"bench_{name}").run(context):
            print(figure, flush=True)
            all_met &= figure.met
sys.exit(0 if all_met else 1)
