"""A private X display."""

import subprocess

from support.waiting import PATIENCE


class Display:
    def __init__(self, home):
        self._env = home.env

    def __enter__(self):
        command = ["Xvfb", "-displayfd", "1", "-screen", "0", "1280x900x24", "-noreset"]
        self._server = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self._env["DISPLAY"] = f":{int(self._server.stdout.readline())}"
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        self._server.terminate()
        self._server.wait()

    def xdotool(self, *arguments) -> str:
        command = ["xdotool", *map(str, arguments)]
        done = subprocess.run(
            command, env=self._env, stdout=subprocess.PIPE, text=True, timeout=PATIENCE
        )
        return done.stdout.strip()
