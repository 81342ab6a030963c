"""Includes point one way: no two folders include each other, not even by a detour.

From the top: src/hosts, src/app, src/commands, the features (the other folders of src/), the
libraries of libs/, and last libs/dorsk-base. A folder includes only folders below it, or beside it
when there is no cycle. A component's own tests/ may use more (dorsk-testing), so they are left out.
"""

import graphlib
import re
from pathlib import Path

import pytest

ROOT = Path(__file__).parents[1]
TOP = ["src/hosts", "src/app", "src/commands"]
BASE = "libs/dorsk-base"
# A third-party library that one component wraps: its headers appear only in that component's src/.
WRAPPED = {
    "spdlog": BASE,
    "nlohmann": BASE,
    "curl": "libs/dorsk-net",
    "boost": "libs/dorsk-net",
    "libavcodec": "libs/dorsk-audio",
    "libavformat": "libs/dorsk-audio",
    "libswresample": "libs/dorsk-audio",
    "sherpa-onnx": "libs/dorsk-engine-sherpa",
    "pulse": "libs/dorsk-platform",
    "libsecret": "libs/dorsk-platform",
    "webkit2": "libs/dorsk-platform",
    "X11": "libs/dorsk-platform",
}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(["<])([^">]+)[">]', re.MULTILINE)


def rank(component: str) -> int:
    if component in TOP:
        return TOP.index(component)
    if component.startswith("src/"):
        return len(TOP)
    return len(TOP) + 1 + (component == BASE)


def components(root: Path) -> dict[str, Path]:
    found = {}
    for top in ("src", "libs"):
        for folder in sorted((root / top).iterdir()):
            if folder.is_dir():
                found[f"{top}/{folder.name}"] = folder
    return found


def owners(found: dict[str, Path]) -> dict[str, str]:
    """The first folder of an include path, for whatever component owns that folder."""
    owner = {}
    for name, folder in found.items():
        if name.startswith("src/"):
            owner[folder.name] = name
        for public in sorted(folder.glob("include/dorsk/*")):
            owner[f"dorsk/{public.name}"] = name
    return owner


def violations(root: Path) -> list[str]:
    found = components(root)
    owner = owners(found)
    problems = [
        f"{name} has no headers in include/dorsk/"
        for name, folder in found.items()
        if name.startswith("libs/") and not any(folder.glob("include/dorsk/*"))
    ]
    uses: dict[str, set[str]] = {name: set() for name in found}
    for name, folder in found.items():
        for source in sorted(folder.rglob("*")):
            if source.suffix not in (".h", ".cpp") or "tests" in source.relative_to(folder).parts:
                continue
            for quote, path in INCLUDE.findall(source.read_text()):
                if "/" not in path:
                    continue
                first = path.split("/")[0]
                if quote == "<" and first in WRAPPED:
                    private = source.relative_to(folder).parts[0] == "src"
                    if WRAPPED[first] != name or not private:
                        where = source.relative_to(root)
                        problems.append(f"{where} includes {path}, which {WRAPPED[first]} wraps")
                key = "/".join(path.split("/")[:2]) if first == "dorsk" else first
                if any((place / first).is_dir() for place in (source.parent, folder / "src")):
                    continue  # A private folder of its own.
                if key in owner:
                    if owner[key] != name:
                        uses[name].add(owner[key])
                elif quote == '"':
                    problems.append(f"{source.relative_to(root)} includes {path}, of no folder")

    for name, used in uses.items():
        for other in sorted(used):
            if rank(other) < rank(name) or (name == BASE and other != BASE):
                problems.append(f"{name} includes {other}, above it")
    try:
        graphlib.TopologicalSorter(uses).prepare()
    except graphlib.CycleError as cycle:
        problems.append(f"cycle: {' → '.join(cycle.args[1])}")
    return problems


def test_includes_follow_the_layers():
    assert violations(ROOT) == []


def tree(root: Path, files: dict[str, str]) -> Path:
    base = {
        "libs/dorsk-base/include/dorsk/base/result.h": "",
        "libs/dorsk-net/include/dorsk/net/http.h": '#include "dorsk/base/result.h"\n',
        "libs/dorsk-net/src/notes/cache.h": "",
        "libs/dorsk-net/src/http.cpp": '#include "notes/cache.h"\n#include <curl/curl.h>\n',
        "libs/dorsk-net/tests/http_test.cpp": '#include "dorsk/testing/fake.h"\n',
        "src/notes/notes.h": '#include "dorsk/net/http.h"\n',
        "src/sync/sync.h": '#include "notes/notes.h"\n',
        "src/commands/table.h": '#include "sync/sync.h"\n',
        "src/app/app.h": '#include "commands/table.h"\n',
        "src/hosts/host.cpp": '#include "app/app.h"\n#include "notes/notes.h"\n',
    }
    for name, text in (base | files).items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text)
    return root


@pytest.mark.parametrize(
    ("files", "problem"),
    [
        ({}, None),
        ({"src/notes/notes.cpp": '#include "sync/sync.h"\n'}, "cycle: "),
        (
            {
                "src/auth/auth.h": '#include "sync/sync.h"\n',
                "src/notes/notes.cpp": '#  include "auth/auth.h"\n',
            },
            "cycle: ",
        ),
        (
            {"src/notes/notes.cpp": '#include "commands/table.h"\n'},
            "src/notes includes src/commands",
        ),
        ({"src/commands/run.cpp": '#include "app/app.h"\n'}, "src/commands includes src/app"),
        (
            {"libs/dorsk-net/src/a.cpp": '#include "sync/sync.h"\n'},
            "libs/dorsk-net includes src/sync",
        ),
        ({"libs/dorsk-base/src/a.cpp": '#include "dorsk/net/http.h"\n'}, "dorsk-base includes"),
        ({"src/notes/notes.cpp": '#include "widgets/w.h"\n'}, "widgets/w.h, of no folder"),
        ({"libs/dorsk-ui/src/ui.cpp": ""}, "libs/dorsk-ui has no headers"),
        (
            {"libs/dorsk-net/include/dorsk/net/http.h": "#include <curl/curl.h>\n"},
            "http.h includes curl/curl.h, which libs/dorsk-net wraps",
        ),
        (
            {"src/notes/notes.cpp": "#include <curl/curl.h>\n"},
            "notes.cpp includes curl/curl.h, which libs/dorsk-net wraps",
        ),
    ],
)
def test_the_check_sees_each_kind_of_fault(tmp_path, files, problem):
    found = violations(tree(tmp_path, files))
    if problem is None:
        assert found == []
    else:
        assert [text for text in found if problem in text], found
