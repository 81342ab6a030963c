"""The account server's note store: a document and a revision for each note, and a change feed."""

import collections
import itertools

from aiohttp import web

from support.account_server import AccountServer, error

CHANGES = "GET /conversations/changes"
GET = "GET /conversations/{id}"
PUT = "PUT /conversations/{id}"
DELETE = "DELETE /conversations/{id}"


def note_body(*texts: str, title="From elsewhere") -> dict:
    segments = [
        {"idx": i, "start_ms": 1000 * i, "end_ms": 1000 * i + 900, "source": "mic", "text": text}
        for i, text in enumerate(texts)
    ]
    times = {"started_at_ms": 1, "duration_ms": 1000 * len(texts)}
    return {"title": title, "segments": segments} | times


class NoteStore:
    """The last write wins, and a deleted note stays deleted. Faults are switched on at `server`."""

    def __init__(self, server: AccountServer):
        self.server = server
        self.page_size = 200
        self._revisions = itertools.count(1)
        self._accounts = collections.defaultdict(dict)  # Subject: {id: (revision, body or None)}.
        server.route(CHANGES, self._changes)
        server.route(GET, self._get)
        server.route(PUT, self._put)
        server.route(DELETE, self._delete)

    def write(self, id: str, body: dict | None, sub="user-1") -> int:
        """What another machine's push does; with None, its deletion."""
        revision = next(self._revisions)
        self._accounts[sub][id] = (revision, body)
        return revision

    def notes(self, sub="user-1") -> dict[str, dict]:
        return {id: body for id, (_, body) in list(self._accounts[sub].items()) if body}

    def _find(self, call):
        return self._accounts[call.user.sub].get(call.params["id"], (0, None))

    def _changes(self, call):
        since, limit = int(call.query["since"]), min(int(call.query["limit"]), self.page_size)
        changes = [
            {"id": id, "revision": revision, "deleted": body is None}
            for id, (revision, body) in list(self._accounts[call.user.sub].items())
            if revision > since
        ]
        page = sorted(changes, key=lambda change: change["revision"])[:limit]
        next_since = page[-1]["revision"] if page else since
        return {"items": page, "next_since": next_since, "has_more": len(changes) > limit}

    def _get(self, call):
        revision, body = self._find(call)
        return body | {"revision": revision} if body else error(404, "not_found")

    def _put(self, call):
        assert "revision" not in call.json
        known, body = self._find(call)
        if known and not body:
            return error(410, "deleted")
        revision = self.write(call.params["id"], call.json, call.user.sub)
        return web.json_response({"revision": revision}, status=200 if known else 201)

    def _delete(self, call):
        if not self._find(call)[1]:
            return error(404, "not_found")
        self.write(call.params["id"], None, call.user.sub)
