import pytest

from support.account_server import AccountServer
from support.display import Display
from support.home import Home
from support.hub import Hub
from support.keyring import Keyring
from support.opener import Opener
from support.practice import Practice
from support.providers import RealtimeProvider
from support.sound import SoundServer


@pytest.fixture
def home(tmp_path):
    """A new user's machine, without network, sound server, display or keychain."""
    with Home(tmp_path) as home:
        yield home


@pytest.fixture
def hub(home):
    with Hub() as hub:
        home.deployment["hubUrl"] = hub.url
        yield hub


@pytest.fixture
def keyring(home):
    with Keyring(home) as keyring:
        yield keyring


@pytest.fixture
def display(home):
    with Display(home) as display:
        yield display


@pytest.fixture
def opener(home):
    return Opener(home)


@pytest.fixture
def sound(home):
    with SoundServer(home) as sound:
        yield sound


@pytest.fixture
def account_server(home, keyring):
    """The global region's server, and a keychain for the session."""
    with AccountServer() as server:
        home.deployment["apiUrlGlobal"] = server.api
        yield server


@pytest.fixture
def practice(home, keyring, account_server):
    return Practice(home, keyring, account_server)


@pytest.fixture
def realtime(home):
    with RealtimeProvider(home) as provider:
        yield provider
