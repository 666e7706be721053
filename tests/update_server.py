#!/usr/bin/env python3
"""The update server of the tests: serves a folder over HTTP on 127.0.0.1.

  update_server.py start <state folder>   serves <state folder>/www on a free port, in the background;
                                          writes the port to <state folder>/port
  update_server.py stop <state folder>    ends the server started there

A file that has a file named <name>.abbrechen beside it is announced with its whole length, but
only half of it is sent before the connection closes (a transfer cut short).
"""
import http.server
import os
import signal
import socketserver
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isfile(path) and os.path.exists(path + ".abbrechen"):
            with open(path, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            return None
        return super().send_head()

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def start(state):
    www = os.path.join(state, "www")
    os.makedirs(www, exist_ok=True)
    for name in ("port", "pid"):
        try:
            os.remove(os.path.join(state, name))
        except FileNotFoundError:
            pass
    if os.fork() > 0:
        # Wait until the child serves.
        for _ in range(100):
            if os.path.exists(os.path.join(state, "port")):
                return 0
            time.sleep(0.1)
        return 1
    os.setsid()
    devnull = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(devnull, fd)
    os.chdir(www)
    server = Server(("127.0.0.1", 0), lambda *a: Handler(*a, directory=www))
    with open(os.path.join(state, "pid"), "w") as f:
        f.write(str(os.getpid()))
    with open(os.path.join(state, "port.tmp"), "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(os.path.join(state, "port.tmp"), os.path.join(state, "port"))
    server.serve_forever()
    return 0


def stop(state):
    try:
        with open(os.path.join(state, "pid")) as f:
            pid = int(f.read())
    except (FileNotFoundError, ValueError):
        return 0
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    os.remove(os.path.join(state, "pid"))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(start(sys.argv[2]) if sys.argv[1] == "start" else stop(sys.argv[2]))
