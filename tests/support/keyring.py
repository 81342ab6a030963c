"""A real Secret Service on a session bus of its own."""

import subprocess

from support.waiting import wait_until

# Starts no service on demand, so nothing of the developer's desktop can answer or prompt.
BUS_CONFIG = """<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>
<policy context="default"><allow send_destination="*"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>"""
SERVICE = "org.freedesktop.secrets"


class Keyring:
    def __init__(self, home):
        self._env = home.env
        self._config = home.root / "bus.conf"

    def __enter__(self):
        self._config.write_text(BUS_CONFIG)
        command = ["dbus-daemon", "--nofork", "--print-address", f"--config-file={self._config}"]
        self._bus = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        self._env["DBUS_SESSION_BUS_ADDRESS"] = self._bus.stdout.readline().strip()
        self.start()
        return self

    def __exit__(self, *_):
        self.stop()
        self._bus.terminate()
        self._bus.wait()

    def start(self):
        """Starts the service, unlocked, with whatever it held before."""
        command = ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"]
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        self._daemon = subprocess.Popen(command, env=self._env, stdin=subprocess.PIPE, **quiet)
        self._daemon.stdin.write(b"test password")
        self._daemon.stdin.close()
        wait_until(lambda: "/login" in self._call("ReadAlias", "string:default"), "the keyring")

    def stop(self):
        self._daemon.terminate()
        self._daemon.wait()

    def lock(self):
        """Nobody is there to answer the prompt, so it stays locked until it is started again."""
        self._call("Lock", "array:objpath:/org/freedesktop/secrets/collection/login")

    def read(self, account: str) -> str | None:
        return self._run("secret-tool", "lookup", "service", "orv-ik", "username", account) or None

    def write(self, account: str, secret: str) -> None:
        attributes = ["service", "orv-ik", "username", account]
        self._run("secret-tool", "store", "--label=test", *attributes, input=secret)

    def _call(self, method, argument):
        target = [f"--dest={SERVICE}", "/org/freedesktop/secrets"]
        method = f"org.freedesktop.Secret.Service.{method}"
        return self._run("dbus-send", "--print-reply", *target, method, argument)

    def _run(self, *command, input=""):
        done = subprocess.run(command, env=self._env, input=input, capture_output=True, text=True)
        return done.stdout
