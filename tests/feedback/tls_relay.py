#!/usr/bin/env python3
"""TLS front for the tests' loopback HTTP server.

Usage: tls_relay.py CERT KEY BACKEND_PORT
Accepts TLS on 127.0.0.1 (port printed on the first line of output) and relays the decrypted
bytes to 127.0.0.1:BACKEND_PORT. A client that does not trust the certificate ends its
handshake and never reaches the backend. Stops by itself after two minutes.
"""
import select
import socket
import ssl
import sys
import threading
import time

LIFETIME_S = 120


def relay(context, raw, backend_port):
    try:
        tls = context.wrap_socket(raw, server_side=True)
    except (ssl.SSLError, OSError):
        raw.close()
        return
    try:
        with tls, socket.create_connection(("127.0.0.1", backend_port)) as plain:
            other = {tls: plain, plain: tls}
            while True:
                ready = [tls] if tls.pending() else select.select([tls, plain], [], [], 30)[0]
                if not ready:
                    return
                for source in ready:
                    data = source.recv(65536)
                    if not data:
                        return
                    other[source].sendall(data)
    except OSError:
        return


def main():
    cert, key, backend_port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    listener.settimeout(0.2)
    print(listener.getsockname()[1], flush=True)
    deadline = time.monotonic() + LIFETIME_S
    while time.monotonic() < deadline:
        try:
            raw, _ = listener.accept()
        except socket.timeout:
            continue
        raw.settimeout(None)
        threading.Thread(target=relay, args=(context, raw, backend_port), daemon=True).start()


if __name__ == "__main__":
    main()
