"""Runs the program's real window, with a script of the test's inside its page."""

import json
import re
import subprocess

from support.waiting import PATIENCE, wait_until

# What a test's script may use: `report(name, value)`, `until(condition)`, `$(selector)`.
PRELUDE = """
const report = (name, value) => console.log("REPORT " + JSON.stringify([name, value ?? null]) + " END");
const $ = (selector) => document.querySelector(selector);
const until = async (condition) => {
  while (!(await condition())) await new Promise((resume) => setTimeout(resume, 20));
};
const click = async (selector) => {
  await until(() => !$(selector).disabled && !$(selector).hidden);
  $(selector).click();
};
await until(() => $("#model option") && !$("#model").disabled);
"""


class Window:
    def __init__(self, home, display, script="", links=()):
        home.env |= {"DORSK_SMOKE_TEST": "", "NO_AT_BRIDGE": "1", "GSETTINGS_BACKEND": "memory"}
        home.deployment["pageScript"] = f"(async () => {{ {PRELUDE} {script} }})()"
        self._display = display
        self._console = home.root / "console"
        with open(self._console, "w") as console:
            self.process = subprocess.Popen(
                [home.program, *links], env=home.environment(), stdout=console, stderr=console
            )

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.process.terminate()
        try:
            assert self.process.wait(PATIENCE) == 0
        finally:
            self.process.kill()
            print(self._console.read_text())

    def report(self, name):
        """Waits for what the script has reported under that name."""

        def find():
            assert self.process.poll() is None, "the program has ended"
            reports = map(json.loads, re.findall("REPORT (.*) END", self._console.read_text()))
            return [value for key, value in reports if key == name]

        return wait_until(find, f"the report {name}")[0]

    def find(self, title_pattern: str) -> str:
        search = ["search", "--onlyvisible", "--name", title_pattern]
        return wait_until(lambda: self._display.xdotool(*search), title_pattern)

    def choose_file(self, dialog_title: str, path) -> None:
        """Types the path into the file dialog."""
        dialog = self.find(dialog_title)
        self._focus(dialog, dialog_title)
        self._display.xdotool("key", "ctrl+l", "ctrl+a")
        self._display.xdotool("type", path)

        def confirmed():  # The dialog ignores Return while it still looks the name up.
            self._display.xdotool("key", "Return")
            return not self._display.xdotool("search", "--onlyvisible", "--name", dialog_title)

        wait_until(confirmed, "the dialog to close")

    def _focus(self, window: str, title: str) -> None:
        """Returns once the window holds the keyboard focus, so that no key goes elsewhere."""

        def focused():
            self._display.xdotool("windowfocus", "--sync", window)
            return self._display.xdotool("getwindowfocus") == window

        wait_until(focused, f"{title} to have the focus")
