#!/usr/bin/env python3
"""Serves a folder on the loopback address, as web.sh does with the built page.

    tools/serve_page.py PORT FOLDER

Says the address once the port is taken for it; a port that is not free, or not a
port, is said in one line (status 1). Ctrl+C stops it (status 0).
"""
import functools
import http.server
import sys


def main():
    if len(sys.argv) != 3:
        print("usage: serve_page.py PORT FOLDER", file=sys.stderr)
        return 2
    text, folder = sys.argv[1], sys.argv[2]
    port = int(text) if text.isdigit() else -1
    if not 0 < port < 65536:
        print(f"POV VESK: {text!r} is no port number; set POVVESK_WEB_PORT to one from 1 to 65535",
              file=sys.stderr)
        return 1
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as e:
        print(f"POV VESK: can't serve on port {port} of 127.0.0.1 ({e.strerror}); "
              f"choose another with POVVESK_WEB_PORT=PORT", file=sys.stderr)
        return 1
    print(f"POV VESK: http://127.0.0.1:{port}/ (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
