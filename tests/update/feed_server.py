#!/usr/bin/env python3
"""A scripted HTTP(S) server for the updater's tests.

    feed_server.py SCRIPT PORT_FILE LOG_FILE [CERT KEY]

SCRIPT is a JSON object {"routes": {PATH: [ANSWER, ...]}}: each request for PATH takes the next answer,
and the last one repeats. An ANSWER is an object with
    "status"       the status code (200)
    "headers"      extra headers; "{port}" in a value becomes the server's port
    "body"         the body as text, or "body_file" the path of a file to send
    "stall_after"  send this many bytes of the body, then nothing more
    "hang"         true: answer nothing at all
A path without a route answers 404. Every request is logged to LOG_FILE as one JSON line with its path
and headers. The server listens on every address, so that a request to a non-loopback address of this
machine would show in the log. With CERT and KEY it speaks TLS.
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time

script_path, port_file, log_path = sys.argv[1:4]
tls = sys.argv[4:6]
with open(script_path) as f:
    routes = json.load(f)["routes"]
taken = {}
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with lock:
            with open(log_path, "a") as log:
                log.write(json.dumps({"path": self.path, "headers": dict(self.headers.items())}) + "\n")
            answers = routes.get(self.path)
            if not answers:
                answer = {"status": 404, "body": "not found"}
            else:
                index = taken.get(self.path, 0)
                taken[self.path] = index + 1
                answer = answers[min(index, len(answers) - 1)]
        if answer.get("hang"):
            time.sleep(3600)
        if "body_file" in answer:
            with open(answer["body_file"], "rb") as f:
                body = f.read()
        else:
            body = answer.get("body", "").encode()
        self.send_response(answer.get("status", 200))
        port = str(self.server.server_address[1])
        for name, value in answer.get("headers", {}).items():
            self.send_header(name, value.replace("{port}", port))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        stall = answer.get("stall_after")
        self.wfile.write(body if stall is None else body[:stall])
        self.wfile.flush()
        if stall is not None:
            time.sleep(3600)


server = http.server.ThreadingHTTPServer(("0.0.0.0", 0), Handler)
server.daemon_threads = True
if tls:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(tls[0], tls[1])
    server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_file + ".new", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".new", port_file)
server.serve_forever()
