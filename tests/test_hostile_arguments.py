"""Every command answers exactly once, whatever it is given, and the program lives."""

import re
from collections import Counter
from pathlib import Path

import pytest

from support.app import CommandFailed

ROOT = Path(__file__).parents[1]
REGISTRATION = re.compile(
    r'table\.(?:quick|task|staged)\(\s*"(\w+)",\s*(?:Lane::(\w+),\s*)?\{([^}]*)\}'
)
REGISTERED = [
    registration
    for source in sorted((ROOT / "src/commands").glob("*.cpp"))
    for registration in REGISTRATION.findall(source.read_text())
]
COMMANDS = {name: re.findall(r'"(\w+)"', keys) for name, _, keys in REGISTERED}
# These end the state that the other commands are tried in.
LAST = ["auth_delete_account", "auth_logout"]
NOT_TRIED = ["restart_app"]

MISTYPED = [None, True, -1, 2**64, 1e308, "", [], [[]], {}, {"": {}}]
HOSTILE = {
    "empty": ("", 0),
    "path": ("../../../../../canary", -(2**63)),
    "control": ("a\0b\r\nX: y\x1b", 2**63 - 1),
    "markup": ("'; DROP TABLE meetings; -- \" OR * {} %s $(false) <\u202e😀", 2**32 - 1),
    "huge": ("xyz " * 50_000, 1),
}
TEXT_FIELDS = """baseUrl clientCardId cloudModel cloudProvider denoiser diarizeModel displayName
draftId engine meetingId mirrorUrl model name notes outcomeText prompt protocol proxyMode proxyUrl
source summary text title""".split()
NUMBER_FIELDS = "consentAtMs endMs generation idx startMs startedAtMs".split()
FLAG_FIELDS = "accurate add assist gateSpeech timestamps".split()


def values_of_every_type(text, number):
    record = (
        dict.fromkeys(TEXT_FIELDS, text)
        | dict.fromkeys(NUMBER_FIELDS, number)
        | dict.fromkeys(FLAG_FIELDS, True)
    )
    without_assist = {key: value for key, value in record.items() if key != "assist"}
    return [text, number, True, record, without_assist, [text], [record], 1, {}, None]


def refused_key(app, command, args):
    try:
        app.call(command, **args)
    except CommandFailed as failure:
        assert "panicked" not in str(failure.error) and "poisoned" not in str(failure.error)
        if refused := re.match(r"invalid args `(\w+)`", str(failure.error)):
            return refused[1]
    return None


def reach_handler(app, command, values):
    """Tries the values on each argument until the command accepts their types."""
    untried = {key: iter(values) for key in COMMANDS[command]}
    args = {key: next(untried[key]) for key in untried}
    while key := refused_key(app, command, args):
        if (value := next(untried[key], ...)) is ...:
            return  # Only one of a few names will do.
        args[key] = value


@pytest.fixture
def app(home, opener, account_server, monkeypatch):
    """Signed in, with a model, in a folder deep enough for the climbing path."""
    folder = home.root / "a/b/c/d/e"
    folder.mkdir(parents=True)
    monkeypatch.chdir(folder)
    (home.root / "canary").mkdir()
    home.install_whisper()
    home.env["PATH"] = str(home.root / "bin")  # No settings program of the developer's opens.
    app = home.start()
    account_server.sign_in(app)
    yield app
    app.quit()
    answers = Counter(message["id"] for message in app.messages if "id" in message)
    assert answers == Counter(range(1, len(answers) + 1))
    assert (home.root / "canary").is_dir() and not any((home.root / "canary").iterdir())
    assert not home.files_containing("panic at")


def commands_in_order():
    return [name for name in COMMANDS if name not in LAST + NOT_TRIED] + LAST


def test_every_command_is_documented():
    documented = set(re.findall(r"`(\w+)`", (ROOT / "docs/commands.md").read_text()))
    assert len(COMMANDS) == 130
    assert set(COMMANDS) - documented == set()


def test_every_lane_is_documented():
    lanes = {}
    for name, lane, _ in REGISTERED:
        if lane:
            lanes.setdefault(lane, set()).add(name)
    rows = re.findall(
        r"^\| [a-z ]+ \| (`\w+`(?:, `\w+`)*) \|$", (ROOT / "docs/commands.md").read_text(), re.M
    )
    documented = [set(re.findall(r"`(\w+)`", row)) for row in rows]
    assert sorted(map(sorted, documented)) == sorted(map(sorted, lanes.values()))


def test_missing_and_mistyped_arguments(app):
    for command in commands_in_order():
        refused_key(app, command, {})
        for value in MISTYPED if COMMANDS[command] else []:
            refused_key(app, command, dict.fromkeys(COMMANDS[command], value))


@pytest.mark.parametrize("kind", HOSTILE)
def test_hostile_arguments(app, kind):
    text, number = HOSTILE[kind]
    for command in ["kb_upload", "kb_replace"]:
        with pytest.raises(CommandFailed):
            app.upload(command, b"", {"x-file-name": text, "x-document-id": text})
    for command in commands_in_order():
        reach_handler(app, command, values_of_every_type(text, number))
