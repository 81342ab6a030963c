"""Includes point one way: no two folders include each other, not even by a detour."""

import graphlib
import re
from pathlib import Path

ROOT = Path(__file__).parents[1]
UPPER_LAYERS = ["commands", "app", "hosts"]


def included_folders(component: Path) -> set[str]:
    sources = (p for p in component.rglob("*") if p.suffix in (".h", ".cpp"))
    text = "".join(p.read_text() for p in sources if "tests" not in p.relative_to(component).parts)
    return set(re.findall(r'^#include "((?:dorsk/)?\w+)/', text, re.MULTILINE))


def test_includes_follow_the_layers():
    folders = {p.name: p for p in (ROOT / "src").iterdir() if p.is_dir()}
    folders |= {f"dorsk/{p.name}": p.parents[2] for p in ROOT.glob("libs/*/include/dorsk/*")}
    uses = {name: included_folders(path) & set(folders) - {name} for name, path in folders.items()}

    graphlib.TopologicalSorter(uses).prepare()  # Raises on a cycle, and names it.
    for name, used in uses.items():
        above = (
            UPPER_LAYERS[UPPER_LAYERS.index(name) + 1 :] if name in UPPER_LAYERS else UPPER_LAYERS
        )
        assert not used & set(above), f"{name} includes a layer above it"
