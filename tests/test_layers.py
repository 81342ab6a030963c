"""Includes point one way: no two folders include each other, not even by a detour.

From the top: src/hosts, src/app, src/commands, the features (the other folders of src/), the
libraries of libs/, and last libs/dorsk-base. A folder includes only folders below it, or beside it
when there is no cycle. A component's own tests/ may use more (dorsk-testing), so they are left out.

A third-party header belongs to the one component that wraps it, and never to a library's public
headers: fmt and tl::expected are vocabulary, and GoogleTest is what the tests are written in.
"""

import graphlib
import re
from pathlib import Path

import pytest

ROOT = Path(__file__).parents[1]
TOP = ["src/hosts", "src/app", "src/commands"]
BASE = "libs/dorsk-base"
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(["<])([^">]+)[">]', re.MULTILINE)
VOCABULARY = {"fmt", "tl", "gtest", "gmock"}
SYSTEM_FOLDERS = {"arpa", "linux", "net", "netinet", "sys"}
POSIX = {
    f"{name}.h"
    for name in """aio assert complex cpio ctype dirent dlfcn errno fcntl fenv float fmtmsg fnmatch
    ftw glob grp iconv inttypes iso646 langinfo libgen limits locale math monetary mqueue ndbm netdb
    nl_types poll pthread pwd regex sched search semaphore setjmp signal spawn stdarg stdbool stddef
    stdint stdio stdlib string strings syslog tar termios tgmath time ulimit unistd utime utmpx
    wchar wctype wordexp""".split()
}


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


def third_party(path: str) -> str | None:
    """The library that an include in angle brackets comes from: its folder, or the header's name.
    None for the C++ and POSIX headers, and for the vocabulary."""
    first = path.split("/")[0]
    if "." not in path and "/" not in path:
        return None
    if first in SYSTEM_FOLDERS | VOCABULARY or path in POSIX:
        return None
    return first


def violations(root: Path) -> list[str]:
    found = components(root)
    owner = owners(found)
    problems = [
        f"{name} has no headers in include/dorsk/"
        for name, folder in found.items()
        if name.startswith("libs/") and not any(folder.glob("include/dorsk/*"))
    ]
    uses: dict[str, set[str]] = {name: set() for name in found}
    wrappers: dict[str, set[str]] = {}
    for name, folder in found.items():
        for source in sorted(folder.rglob("*")):
            if source.suffix not in (".h", ".cpp") or "tests" in source.relative_to(folder).parts:
                continue
            public = "include" in source.relative_to(folder).parts
            for quote, path in INCLUDE.findall(source.read_text()):
                first = path.split("/")[0]
                key = "/".join(path.split("/")[:2]) if first == "dorsk" else first
                if any((place / first).is_dir() for place in (source.parent, folder / "src")):
                    continue  # A private folder of its own.
                if quote == "<" and key not in owner and (library := third_party(path)):
                    wrappers.setdefault(library, set()).add(name)
                    if public and name.startswith("libs/"):
                        where = source.relative_to(root)
                        problems.append(f"{where} includes {path} in a public header")
                if "/" not in path:
                    continue
                if key in owner:
                    if owner[key] != name:
                        uses[name].add(owner[key])
                elif quote == '"':
                    problems.append(f"{source.relative_to(root)} includes {path}, of no folder")

    for library, users in sorted(wrappers.items()):
        if len(users) > 1:
            problems.append(f"{library} is included by {', '.join(sorted(users))}: wrap it in one")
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
            {
                "src/notes/notes.cpp": "#include <vector>\n#include <sys/stat.h>\n#include <unistd.h>\n"
                "#include <fmt/format.h>\n",
                "libs/dorsk-net/include/dorsk/net/http.h": "#include <tl/expected.hpp>\n",
                "libs/dorsk-base/tests/result_test.cpp": "#include <curl/curl.h>\n",
            },
            None,
        ),
        (
            {"libs/dorsk-base/src/text.cpp": "#include <curl/curl.h>\n"},
            "curl is included by libs/dorsk-base, libs/dorsk-net",
        ),
        (
            {
                "src/sync/sync.cpp": "#include <sqlite3.h>\n",
                "src/notes/notes.cpp": "#include <sqlite3.h>\n",
            },
            "sqlite3.h is included by src/notes, src/sync",
        ),
        (
            {"libs/dorsk-net/include/dorsk/net/http.h": "#include <curl/curl.h>\n"},
            "libs/dorsk-net/include/dorsk/net/http.h includes curl/curl.h in a public header",
        ),
    ],
)
def test_the_check_sees_each_kind_of_fault(tmp_path, files, problem):
    found = violations(tree(tmp_path, files))
    if problem is None:
        assert found == []
    else:
        assert [text for text in found if problem in text], found
