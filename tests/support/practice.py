"""A psychologist's records on the account server, and the drafts on the machine."""

import base64
import json
import os
import time

from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305

from support.account_server import EMAIL, error

CARD = "GET /psychology/clients/{client}"
PUT_SESSION = "PUT /psychology/clients/{client}/sessions/{session}"
KEY_ITEM = "psychology-draft-aead"
DAY_MS = 86_400_000
SEGMENTS = [
    {"idx": 0, "startMs": 0, "endMs": 9000, "speaker": 1, "source": "mic", "text": "Привет"},
    {"idx": 1, "startMs": 100, "endMs": 5000, "speaker": None, "source": "system", "text": "Hi"},
]


class Practice:
    """Has the card "c1". Drafts are read and written without any of the program's code."""

    def __init__(self, home, keyring, server):
        self.cards = {"c1": {"id": "c1", "companyId": "acme", "region": " ru "}}
        self.sessions = {}  # (client, session): body.
        self.folder = home.data / "psychology-drafts"
        self._keyring, self._server = keyring, server
        server.route(CARD, self._card)
        server.route(PUT_SESSION, self._put_session)

    def drafts(self) -> list[str]:
        return sorted(path.stem for path in self.folder.glob("*.psy1"))

    def read_draft(self, id: str) -> dict:
        sealed = (self.folder / f"{id}.psy1").read_bytes()
        assert sealed[:4] == b"PSY1"
        return json.loads(self._cipher().decrypt(sealed[4:16], sealed[16:], None))

    def write_draft(self, id: str, email=EMAIL, age_ms=0) -> dict:
        if not self._keyring.read(KEY_ITEM):
            self._keyring.write(KEY_ITEM, base64.b64encode(os.urandom(32)).decode())
        draft = {
            "binding": {
                "accountKey": self._server.account_key(email),
                "clientCardId": "c1",
                "regionId": "ru",
                "companyId": "acme",
                "consentAtMs": 1,
            },
            "draftId": id,
            "createdAtMs": int(time.time() * 1000) - age_ms,
            "meetingId": id,
            "startedAtMs": 7,
            "meta": {"language": "ru"},
            "segments": SEGMENTS,
        }
        nonce = os.urandom(12)
        sealed = self._cipher().encrypt(nonce, json.dumps(draft).encode(), None)
        self.folder.mkdir(parents=True, exist_ok=True)
        (self.folder / f"{id}.psy1").write_bytes(b"PSY1" + nonce + sealed)
        return draft

    def _cipher(self):
        return ChaCha20Poly1305(base64.b64decode(self._keyring.read(KEY_ITEM)))

    def _card(self, call):
        return self.cards.get(call.params["client"]) or error(404, "client_not_found")

    def _put_session(self, call):
        self.sessions[call.params["client"], call.params["session"]] = call.json
