"""Deleting an account removes what it owns on this machine, and nothing else."""

import json
import time

from support.account_server import EMAIL, PASSWORD
from support.waiting import wait_until

BOB = "bob@example.com"


def test_only_the_deleted_accounts_data_goes(home, keyring, account_server, practice):
    app = home.start()
    keys = {}
    for name, email in [("bob", BOB), ("ann", EMAIL)]:
        account_server.sign_in(app, email)
        keys[name] = key = account_server.account_key(email)
        wait_until((home.data / f"library-{key}.db").exists, "the account's library")
        practice.write_draft(name, email)
        manifest = {"recording_id": name, "account_key": key, "audio_gaps": 0, "note_id": None}
        now = {"started_at_ms": int(time.time() * 1000)}
        home.write(f"audio-buffer/{name}/00000001-mic-0-1.pcm", "\0\0" * 16_000)
        home.write(f"audio-buffer/{name}/recording.json", json.dumps(manifest | now))
    account_server.route("POST /audio/transcriptions", lambda call: {"text": "Words"})
    outside = home.write("elsewhere/keep.txt", "kept")
    (home.data / "audio-buffer/ann/link").symlink_to(outside.parent)
    home.write(f"library-{keys['ann']}.db-journal", "")

    account_server.expire_tokens()
    assert app.call("auth_delete_account", password=PASSWORD) == {"local_data_left": False}
    app.quit()

    assert list(account_server.users) == [BOB]
    assert keyring.read("session") is None
    assert list(home.data.glob(f"library-{keys['ann']}*")) == []
    assert (home.data / f"library-{keys['bob']}.db").exists()
    spool = sorted(str(p.relative_to(home.data)) for p in home.data.glob("audio-buffer/*/*"))
    assert spool == ["audio-buffer/bob/00000001-mic-0-1.pcm", "audio-buffer/bob/recording.json"]
    assert not (home.data / "audio-buffer/ann").exists()
    assert practice.drafts() == ["bob"]
    assert practice.read_draft("bob")
    assert outside.read_text() == "kept"
    assert not any(home.files_containing(secret) for secret in account_server.secrets)
