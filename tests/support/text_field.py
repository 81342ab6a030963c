"""Another X program: a GTK text field that has the focus and owns the clipboard."""

import ctypes
import subprocess
import sys
from pathlib import Path


class TextField:
    def __init__(self, home, display, copied: str):
        self._display = display
        self._content = home.root / "text-field"
        self._command = [sys.executable, __file__, self._content]
        self._env = home.env | {"NO_AT_BRIDGE": "1"}
        self._copied = copied

    def __enter__(self):
        self._process = subprocess.Popen(self._command, env=self._env, stdin=subprocess.PIPE)
        with self._process.stdin as copied:
            copied.write(self._copied.encode())
        window = self._display.xdotool("search", "--sync", "--onlyvisible", "--name", "Text field")
        self._display.xdotool("windowfocus", "--sync", window)
        return self

    def __exit__(self, *_):
        self._process.kill()
        self._process.wait()

    def text(self) -> str:
        return self._content.read_text() if self._content.exists() else ""


def show(content: Path, copied: bytes) -> None:
    library = ctypes.CDLL("libgtk-3.so.0")

    def gtk(function, *arguments):
        getattr(library, function).restype = ctypes.c_void_p
        return ctypes.c_void_p(getattr(library, function)(*arguments))

    @ctypes.CFUNCTYPE(None)
    def changed():
        content.with_suffix(".new").write_bytes(ctypes.string_at(gtk("gtk_entry_get_text", entry)))
        content.with_suffix(".new").replace(content)

    gtk("gtk_init", None, None)
    clipboard = gtk("gtk_clipboard_get", gtk("gdk_atom_intern", b"CLIPBOARD", 0))
    gtk("gtk_clipboard_set_text", clipboard, copied, -1)
    window, entry = gtk("gtk_window_new", 0), gtk("gtk_entry_new")
    gtk("g_signal_connect_data", entry, b"changed", changed, None, None, 0)
    gtk("gtk_window_set_title", window, b"Text field")
    gtk("gtk_container_add", window, entry)
    gtk("gtk_widget_show_all", window)
    gtk("gtk_main")


if __name__ == "__main__":
    show(Path(sys.argv[1]), sys.stdin.buffer.read())
