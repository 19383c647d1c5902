#!/usr/bin/env python3
"""A stand-in for SteamGridDB's API v2 over HTTPS on loopback, for tests and
for trying the cover-art lookup without the internet.

It serves /search/autocomplete/<term>, /grids/game/<id> and /icons/game/<id>
from a small table, asks for the bearer key given with --key, and logs each
request as one JSON line to --log. --mode makes every request fail in one
way (401, 429, 500, slow, huge, garbage) or every picture's link unusable
(long-link, http-link). Point the program at it with
ORVANTEL_ART_URL=https://127.0.0.1:<port>/api/v2 and ORVANTEL_ART_CA=<cert>.
"""

import argparse
import json
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CDN = "https://cdn.stand-in.test"

# name, id, square grids, icons, other grids; each picture (link, tags).
GAMES = [
    # Listed before the exact name, so a search for it shows the best match
    # is not merely the first.
    ("Persona 4 Golden Arena", 5010, [f"{CDN}/grid/p4a-square.png"], [], []),
    ("Persona 4 Golden", 5001,
     [(f"{CDN}/grid/p4g-nsfw.png", {"nsfw": True}),
      (f"{CDN}/grid/p4g-humor.png", {"humor": True}),
      (f"{CDN}/grid/p4g-animated.gif", {"mime": "image/gif"}),
      f"{CDN}/grid/p4g-square.png"],
     [f"{CDN}/icon/p4g.png"], [f"{CDN}/grid/p4g-tall.png"]),
    ("Gravity Rush", 5002, [], [f"{CDN}/icon/gravity-rush.png"], [f"{CDN}/grid/gravity-rush-tall.png"]),
    ("Tearaway", 5003, [], [], [f"{CDN}/grid/tearaway-tall.png"]),
    ("Lumines", 5004, [], [], []),
]


def picture(entry, number, mode):
    link, tags = (entry, {}) if isinstance(entry, str) else entry
    if mode == "long-link":
        link = link + "?" + "x" * 300
    elif mode == "http-link":
        link = "http://" + link[len("https://"):]
    return {
        "id": number,
        "score": 0,
        "style": "alternate",
        "url": link,
        "thumb": link,
        "mime": tags.get("mime", "image/png"),
        "nsfw": tags.get("nsfw", False),
        "humor": tags.get("humor", False),
    }


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="application/json"):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_request_line(self, authorized):
        with self.server.log_lock:
            with open(self.server.options.log, "a", encoding="utf-8") as log:
                log.write(json.dumps({"path": self.path, "authorized": authorized,
                                      "time": time.time()}) + "\n")

    def do_GET(self):
        options = self.server.options
        authorized = self.headers.get("Authorization", "") == "Bearer " + options.key
        self.log_request_line(authorized)
        mode = options.mode
        if mode == "slow":
            time.sleep(120)
            return
        if mode in ("401", "429", "500"):
            self.answer(int(mode), json.dumps({"success": False, "errors": ["stand-in " + mode]}))
            return
        if not authorized:
            self.answer(401, json.dumps({"success": False, "errors": ["Invalid API key"]}))
            return
        if mode == "garbage":
            self.answer(200, "{\"success\": true, \"data\": [ this is not JSON")
            return
        if mode == "huge":
            self.answer(200, "{\"success\":true,\"data\":[" + " " * (2 * 1024 * 1024) + "]}")
            return
        parsed = urllib.parse.urlsplit(self.path)
        parts = [urllib.parse.unquote(p) for p in parsed.path.split("/") if p]
        query = urllib.parse.parse_qs(parsed.query)
        if parts[:2] == ["api", "v2"]:
            parts = parts[2:]
        if parts[:2] == ["search", "autocomplete"] and len(parts) == 3:
            term = parts[2].lower()
            found = [{"id": i, "name": n, "types": ["steam"], "verified": True}
                     for n, i, *_ in GAMES if term in n.lower()]
            self.answer(200, json.dumps({"success": True, "data": found}))
            return
        if len(parts) == 3 and parts[0] in ("grids", "icons") and parts[1] == "game":
            game = next((g for g in GAMES if str(g[1]) == parts[2]), None)
            if game is None:
                self.answer(404, json.dumps({"success": False, "errors": ["Game not found"]}))
                return
            if parts[0] == "icons":
                entries = game[3]
            elif "dimensions" in query:
                entries = game[2]
            else:
                entries = game[2] + game[4]
            data = [picture(e, n, mode) for n, e in enumerate(entries)]
            self.answer(200, json.dumps({"success": True, "data": data}))
            return
        self.answer(404, json.dumps({"success": False, "errors": ["no such endpoint"]}))


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that refused the certificate or hung up: one line, no trace.
        print(f"request from {client_address[0]} ended: {sys.exc_info()[1]}", file=sys.stderr, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0: any free port, printed on start")
    parser.add_argument("--cert", required=True, help="PEM certificate chain")
    parser.add_argument("--cert-key", required=True, help="PEM private key")
    parser.add_argument("--key", default="stand-in-key-0123456789abcdef", help="the API key it accepts")
    parser.add_argument("--mode", default="ok",
                        choices=["ok", "401", "429", "500", "slow", "huge", "garbage", "long-link", "http-link"])
    parser.add_argument("--log", default="/dev/null", help="one JSON line per request")
    options = parser.parse_args()

    server = Server((options.address, options.port), Handler)
    server.options = options
    server.log_lock = threading.Lock()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.cert_key)
    # The handshake happens in the request's own thread, so a stalled client
    # holds up no other.
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    print(f"listening on {options.address}:{server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
