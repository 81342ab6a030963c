"""Stands in for the user's browser and file manager."""

from support.waiting import wait_until


class Opener:
    def __init__(self, home):
        self._record = home.root / "opened"
        self._record.touch()
        script = home.root / "bin/xdg-open"
        script.parent.mkdir(exist_ok=True)
        script.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$*\" >>'{self._record}'\n")
        script.chmod(0o755)
        home.env["PATH"] = f"{script.parent}:{home.env['PATH']}"

    def opened(self, at_least=0) -> list[str]:
        """What has been opened, once it is that much."""
        wait_until(lambda: self._record.read_text().count("\n") >= at_least, "xdg-open")
        return self._record.read_text().splitlines()
