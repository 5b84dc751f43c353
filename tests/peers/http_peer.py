#!/usr/bin/env python3
"""Scripted HTTP/1.1 peer for tests (standard library only).

Usage: http_peer.py --script FILE --record FILE [--bind 127.0.0.1] [--port 0]

Prints "PORT <n>" on stdout once listening. Exits when its standard input
closes (the test that started it went away) or after --lifetime seconds.

The script is a JSON object:
  {"connections": [[A, ...], ...], answers per connection (in accepting order)
                                 and per request on it
   "answers": [A, ...],          answers given in order, one per request
   "routes": {"/path": A, ...},  answers by exact request target (reusable)
   "default": A}                 when none of these matches (else 404)
Precedence: connections, routes, answers, default. A program that embeds the
peer may put a callable under "select": select(target, fields) is asked
first and returns an answer or None (fields: the request's header fields,
lower-case names); such an answer may be {"by_body": f}, f(bytes) giving the
answer once the request's head and body are read.
An answer A (every key optional):
  status (200), reason ("OK"), headers ([[name, value], ...]),
  body (text) or body_repeat ([text, count]) or body_path (a file whose bytes are the body),
  framing: "length" (default) | "chunked" | "close" | "none" (no body, no length)
  chunk_size (default 4096), delay_ms (before answering),
  continue (true: send "100 Continue" when the request expects it),
  continue_delay_ms (before that "100 Continue"; the body is read meanwhile),
  hold_until (a file path: after the request's head, nothing more is read or sent until that
  file exists, at most 30 s),
  answer_before_body (false: answer right after the head, without reading the body),
  stall_after (bytes of the answer after which it stops sending) with stall_ms (then closes),
  reset (true: read the request, then reset the connection),
  no_answer (true: read the request, then close cleanly),
  close_after (false: close the connection after this answer),
  ranges (true: a request with "Range: bytes=N-" or "bytes=N-M" gets 206 with those bytes of
  the body and "Content-Range: bytes N-M/total"; a range past the end gets 416),
  range_shift (added to the first byte that Content-Range states: a server that misstates it),
  transfer_modes (list: a request whose "transferMode.dlna.org" names another mode gets
  406 Not Acceptable instead, as a server that follows the DLNA transfer-mode rules answers),
  range_total (the total that Content-Range states instead of the body's length),
  endless (true: a 200 with a chunked body of chunk_size (65536) blocks that never ends).
Every request is recorded as one JSON line {"conn": n, "index": i, "raw": base64 of
the head and body bytes as received} in the record file.
"""
import argparse
import base64
import json
import os
import socket
import struct
import sys
import threading
import time

lock = threading.Lock()
state = {"next": 0, "conn": 0, "index": 0}


def load_script(path):
    with open(path, "r", encoding="utf-8") as f:
        return json.load(f)


def choose(script, target, conn_no, request_no, fields=None):
    if "select" in script:
        a = script["select"](target, fields or {})
        if a is not None:
            return a
    per_conn = script.get("connections", [])
    if conn_no - 1 < len(per_conn) and request_no < len(per_conn[conn_no - 1]):
        return per_conn[conn_no - 1][request_no]
    routes = script.get("routes", {})
    if target in routes:
        return routes[target]
    with lock:
        answers = script.get("answers", [])
        if state["next"] < len(answers):
            a = answers[state["next"]]
            state["next"] += 1
            return a
    if "default" in script:
        return script["default"]
    return {"status": 404, "reason": "Not Found", "body": ""}


class Conn:
    def __init__(self, sock):
        self.sock = sock
        self.buf = b""

    def fill(self):
        data = self.sock.recv(65536)
        if not data:
            raise EOFError
        self.buf += data

    def read_until(self, marker):
        while marker not in self.buf:
            self.fill()
        at = self.buf.index(marker) + len(marker)
        out, self.buf = self.buf[:at], self.buf[at:]
        return out

    def read_n(self, n):
        while len(self.buf) < n:
            self.fill()
        out, self.buf = self.buf[:n], self.buf[n:]
        return out


def read_body(conn, fields):
    raw = b""
    if "chunked" in fields.get("transfer-encoding", "").lower():
        while True:
            line = conn.read_until(b"\r\n")
            raw += line
            size = int(line.split(b";")[0].strip() or b"0", 16)
            if size == 0:
                while True:
                    t = conn.read_until(b"\r\n")
                    raw += t
                    if t == b"\r\n":
                        return raw
            raw += conn.read_n(size + 2)
    n = int(fields.get("content-length", "0") or "0")
    return conn.read_n(n) if n > 0 else b""


def record(path, conn_no, raw):
    with lock:
        index = state["index"]
        state["index"] += 1
        with open(path, "a", encoding="utf-8") as f:
            f.write(json.dumps({"conn": conn_no, "index": index,
                                "raw": base64.b64encode(raw).decode()}) + "\n")
            f.flush()


def answer_bytes(a, fields=None):
    status = a.get("status", 200)
    reason = a.get("reason", "OK")
    if "body_repeat" in a:
        text, count = a["body_repeat"]
        body = (text * count).encode()
    elif "body_path" in a:
        with open(a["body_path"], "rb") as f:
            body = f.read()
    else:
        body = a.get("body", "").encode()
    headers = list(a.get("headers", []))
    wanted = (fields or {}).get("range", "")
    if a.get("ranges") and wanted.startswith("bytes="):
        first_text, _, last_text = wanted[6:].partition("-")
        total = len(body)
        first = int(first_text)
        last = int(last_text) if last_text else total - 1
        if first >= total:
            status, reason, body = 416, "Requested Range Not Satisfiable", b""
            headers.append(["Content-Range", "bytes */%d" % total])
        else:
            last = min(last, total - 1)
            body = body[first:last + 1]
            status, reason = 206, "Partial Content"
            headers.append(["Content-Range", "bytes %d-%d/%d" % (first + a.get("range_shift", 0), last,
                                                                 a.get("range_total", total))])
    framing = a.get("framing", "length")
    head = "HTTP/1.1 %d %s\r\n" % (status, reason)
    for name, value in headers:
        head += "%s: %s\r\n" % (name, value)
    if framing == "length":
        head += "Content-Length: %d\r\n" % len(body)
    elif framing == "chunked":
        head += "Transfer-Encoding: chunked\r\n"
        size = a.get("chunk_size", 4096)
        out = b""
        for i in range(0, len(body), size):
            part = body[i:i + size]
            out += b"%x\r\n" % len(part) + part + b"\r\n"
        body = out + b"0\r\n\r\n"
    elif framing == "none":
        body = b""
    head += "\r\n"
    return head.encode() + body


def serve(sock, script, record_path):
    with lock:
        state["conn"] += 1
        conn_no = state["conn"]
    conn = Conn(sock)
    request_no = 0
    try:
        while True:
            head = conn.read_until(b"\r\n\r\n")
            lines = head.decode("latin-1").split("\r\n")
            target = lines[0].split(" ")[1] if len(lines[0].split(" ")) > 1 else "/"
            fields = {}
            for line in lines[1:]:
                if ":" in line:
                    k, v = line.split(":", 1)
                    fields[k.strip().lower()] = v.strip()
            a = choose(script, target, conn_no, request_no, fields)
            modes = a.get("transfer_modes")
            if modes is not None and fields.get("transfermode.dlna.org", modes[0] if modes else "") not in modes:
                a = {"status": 406, "reason": "Not Acceptable", "body": ""}
            request_no += 1
            if a.get("hold_until"):
                deadline = time.monotonic() + 30
                while not os.path.exists(a["hold_until"]) and time.monotonic() < deadline:
                    time.sleep(0.005)
            raw = head
            if a.get("answer_before_body"):
                record(record_path, conn_no, raw)
            else:
                if "100-continue" in fields.get("expect", "").lower() and a.get("continue", True):
                    if a.get("continue_delay_ms"):
                        threading.Timer(a["continue_delay_ms"] / 1000.0, lambda: sock.sendall(
                            b"HTTP/1.1 100 Continue\r\n\r\n")).start()
                    else:
                        sock.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
                raw += read_body(conn, fields)
                record(record_path, conn_no, raw)
                if callable(a.get("by_body")):
                    # An embedding program's answer chosen from the request's bytes.
                    a = a["by_body"](raw)
            if a.get("delay_ms"):
                time.sleep(a["delay_ms"] / 1000.0)
            if a.get("reset"):
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                sock.close()
                return
            if a.get("no_answer"):
                sock.close()
                return
            if a.get("endless"):
                # A chunked body that never ends, until the client goes.
                sock.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
                size = a.get("chunk_size", 65536)
                chunk = b"%x\r\n" % size + b"x" * size + b"\r\n"
                while True:
                    sock.sendall(chunk)
            data = answer_bytes(a, fields)
            if "stall_after" in a:
                sock.sendall(data[:a["stall_after"]])
                time.sleep(a.get("stall_ms", 1000) / 1000.0)
                sock.close()
                return
            sock.sendall(data)
            if a.get("framing") == "close" or a.get("close_after"):
                sock.shutdown(socket.SHUT_WR)
                time.sleep(0.05)
                sock.close()
                return
    except (EOFError, ConnectionError, OSError):
        try:
            sock.close()
        except OSError:
            pass


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--script", required=True)
    p.add_argument("--record", required=True)
    p.add_argument("--bind", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--lifetime", type=float, default=120)
    args = p.parse_args()
    script = load_script(args.script)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.bind, args.port))
    listener.listen(64)
    sys.stdout.write("PORT %d\n" % listener.getsockname()[1])
    sys.stdout.flush()

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(1):
                pass
        finally:
            os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    while True:
        sock, _ = listener.accept()
        threading.Thread(target=serve, args=(sock, script, args.record), daemon=True).start()


if __name__ == "__main__":
    main()
