"""How the programs are linked."""

import subprocess

from support.home import BUILD


def test_the_programs_lend_no_code_to_the_libraries_that_they_load():
    # A library that finds a function of the program's by name calls it in place of its own copy.
    for program in ("tallowick", "tallowick-rig"):
        symbols = subprocess.run(
            ["nm", "--dynamic", "--defined-only", "--demangle", BUILD / program],
            capture_output=True,
            text=True,
            check=True,
        ).stdout.splitlines()
        assert symbols, program
        code = [line for line in symbols if line.split(" ", 2)[1] in "TtWwi"]
        assert code == [], program
