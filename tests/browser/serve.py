"""A static server for the game's page on 127.0.0.1 for the browser tests: serves one folder
with the .wasm content type and the game server's Content-Security-Policy, on a free port that it
prints as its first line."""

import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".data": "application/octet-stream", ".js": "text/javascript"}

    # What kanafall-server sends with the page: the page must work under it.
    POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; "
              "img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; media-src 'self' blob:; "
              "worker-src 'self'; manifest-src 'self'; object-src 'none'; frame-ancestors 'none'; "
              "base-uri 'none'; form-action 'none'")

    def end_headers(self):
        self.send_header("Content-Security-Policy", self.POLICY)
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    root = sys.argv[1]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=root))
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
