#!/usr/bin/env python3
"""lexd and clients that do not behave: an over-long line, binary bytes, a
client that never reads, many idle connections, pipelined commands and
STATUS, through raw sockets on 127.0.0.1. Each gets its protocol code or is
closed, and a well-behaved client is served all along. Every wait is bounded.

Usage: raw_clients_test.py LEXD LEXBUILD"""
import os
import socket
import subprocess
import sys
import tempfile
import time

IDLE_SECONDS = 2
MAX_CONNECTIONS = 12
failures = []


def check(name, condition, detail=""):
    if not condition:
        failures.append(name)
        print(f"FAIL {name} {detail}")


def connect(port):
    client = socket.create_connection(("127.0.0.1", port), timeout=10)
    client.settimeout(10)
    return client


def read_until(client, ending, limit=1 << 20):
    data = b""
    while not data.endswith(ending) and len(data) < limit:
        chunk = client.recv(65536)
        if not chunk:
            break
        data += chunk
    return data


def read_to_end(client):
    """Everything until the server closes, and whether it did (a reset is a
    close too); bounded by the socket's timeout."""
    data = b""
    try:
        while True:
            chunk = client.recv(65536)
            if not chunk:
                return data, True
            data += chunk
    except ConnectionResetError:
        return data, True
    except socket.timeout:
        return data, False


def served(port):
    """Whether a fresh, well-behaved client gets its definition."""
    with connect(port) as client:
        greeting = read_until(client, b"\r\n")
        client.sendall(b"DEFINE * apple\r\n")
        answer = read_until(client, b"250 ok\r\n")
        return greeting.startswith(b"220 ") and b"a fruit" in answer


def main():
    lexd, lexbuild = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        dictionary = os.path.join(work, "words.dic")
        with open(os.path.join(work, "words.tsv"), "w") as out:
            out.write("apple\t0\ta fruit\nbanana\t0\ta long fruit\n")
        subprocess.run([lexbuild, os.path.join(work, "words.tsv"), "-o", dictionary],
                       check=True, stdout=subprocess.DEVNULL, timeout=60)
        config = os.path.join(work, "lexd.conf")
        with open(config, "w") as out:
            out.write(f"listen 127.0.0.1:0\nthreads 2\nmax-connections {MAX_CONNECTIONS}\n"
                      f"idle-timeout {IDLE_SECONDS}\nmax-answer-octets 100000\ndictionary {dictionary}\n")
        log = open(os.path.join(work, "log"), "w+")
        server = subprocess.Popen([lexd, "--config", config], stderr=log)
        try:
            port = None
            for _ in range(100):
                log.seek(0)
                for line in log.read().splitlines():
                    if line.startswith("lexd: serving"):
                        port = int(line.rsplit(":", 1)[1])
                if port or server.poll() is not None:
                    break
                time.sleep(0.1)
            if not port:
                log.seek(0)
                print("lexd did not start:", log.read())
                return 1
            run(port)
            check("still-running", server.poll() is None)
        finally:
            server.terminate()
            server.wait(timeout=10)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


def run(port):
    # Pipelined commands are answered in order; STATUS has its code.
    with connect(port) as client:
        read_until(client, b"\r\n")
        client.sendall(b"STATUS\r\nMATCH * exact apple\r\nQUIT\r\n")
        answer, closed = read_to_end(client)
        check("pipelined", answer.startswith(b"210 status [") and b"152 1 matches found" in answer
              and answer.endswith(b"221 bye\r\n") and closed, answer)

    # A line over 1024 octets: 500, and the connection ends.
    with connect(port) as client:
        read_until(client, b"\r\n")
        client.sendall(b"DEFINE * " + b"a" * 2000 + b"\r\n")
        answer, closed = read_to_end(client)
        check("long-line", answer == b"500 line too long\r\n" and closed, answer)
    # Exactly 1024 octets with the CR LF is still a line.
    with connect(port) as client:
        read_until(client, b"\r\n")
        client.sendall(b"CLIENT " + b"x" * (1024 - 9) + b"\r\n")
        check("line-at-the-limit", read_until(client, b"\r\n") == b"250 ok\r\n")

    # Binary bytes: 500, and the connection goes on.
    with connect(port) as client:
        read_until(client, b"\r\n")
        client.sendall(b"\x00\xff\xfe\x01binary\r\nDEFINE * \xc3\r\nDEFINE * apple\r\n")
        answer = read_until(client, b"250 ok\r\n")
        check("binary", answer.startswith(b"500 syntax error, command not recognized\r\n" * 2 + b"150 ")
              and b"a fruit" in answer, answer)

    # A client that asks and never reads: closed after the idle time, while
    # another client is served.
    greedy = connect(port)
    greedy.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    read_until(greedy, b"\r\n")
    try:
        greedy.settimeout(1)
        for _ in range(2000):
            greedy.sendall(b"HELP\r\n")
    except (socket.timeout, BrokenPipeError, ConnectionResetError):
        pass
    started = time.monotonic()
    check("served-beside-a-greedy-client", served(port))
    check("served-quickly", time.monotonic() - started < 1.5)
    # Past the idle time without reading: the server has given up on it.
    time.sleep(IDLE_SECONDS * 2 + 1)
    greedy.settimeout(IDLE_SECONDS * 5)
    check("greedy-client-closed", read_to_end(greedy)[1])
    greedy.close()

    # Idle connections up to the limit leave room for one more, which is
    # served; the one past the limit gets 420; the idle ones are closed
    # after the idle time.
    time.sleep(0.5)
    idle = [connect(port) for _ in range(MAX_CONNECTIONS - 1)]
    for client in idle:
        read_until(client, b"\r\n")
    check("served-beside-idle-clients", served(port))
    extra = [connect(port) for _ in range(2)]
    greetings = [read_until(client, b"\r\n") for client in extra]
    check("over-the-limit", b"420 server temporarily unavailable\r\n" in greetings, greetings)
    for client in idle:
        client.settimeout(IDLE_SECONDS * 5)
    closed = [read_to_end(client)[1] for client in idle]
    check("idle-clients-closed", all(closed), closed)
    for client in idle + extra:
        client.close()
    time.sleep(0.5)
    check("served-after-the-idle-ones", served(port))


if __name__ == "__main__":
    sys.exit(main())
