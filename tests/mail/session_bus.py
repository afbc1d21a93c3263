"""A session bus on a Unix socket that lets the credential store hang.

    session_bus.py silent PATH LOG   takes connections and never says a word
    session_bus.py mute PATH LOG     authenticates, answers Hello, then never
                                     answers again; logs each later message
    session_bus.py full PATH LOG     listens, but its queue of connections is
                                     full: a connect finds no room, ever

Prints "ready" once the socket listens.
"""
import os
import socket
import struct
import sys
import threading

mode, path, log_path = sys.argv[1:4]
log = open(log_path, "a", buffering=1)


def align(offset, to):
    return (offset + to - 1) // to * to


def read_string(data, offset, length_size):
    fmt = "<I" if length_size == 4 else "<B"
    (length,) = struct.unpack_from(fmt, data, offset)
    start = offset + length_size
    return data[start:start + length].decode("utf-8", "replace"), start + length + 1


def header_fields(message):
    """Code -> value of the header fields of one little-endian message."""
    (array_length,) = struct.unpack_from("<I", message, 12)
    offset, end, fields = 16, 16 + array_length, {}
    while offset < end:
        offset = align(offset, 8)
        code = message[offset]
        signature, offset = read_string(message, offset + 1, 1)
        if signature in ("s", "o"):
            offset = align(offset, 4)
            fields[code], offset = read_string(message, offset, 4)
        elif signature == "g":
            fields[code], offset = read_string(message, offset, 1)
        else:  # "u"
            offset = align(offset, 4)
            (fields[code],) = struct.unpack_from("<I", message, offset)
            offset += 4
    return fields


def marshal_string(out, code, signature, value):
    out += b"\0" * (align(len(out), 8) - len(out))
    out += bytes([code, 1]) + signature.encode() + b"\0"
    encoded = value.encode()
    if signature == "g":
        out += bytes([len(encoded)]) + encoded + b"\0"
    else:
        out += b"\0" * (align(len(out), 4) - len(out))
        out += struct.pack("<I", len(encoded)) + encoded + b"\0"


def hello_reply(serial):
    body = struct.pack("<I", 5) + b":1.42\0"
    fields = bytearray(16)
    fields += bytes([5, 1]) + b"u\0" + struct.pack("<I", serial)
    marshal_string(fields, 6, "s", ":1.42")
    marshal_string(fields, 7, "s", "org.freedesktop.DBus")
    marshal_string(fields, 8, "g", "s")
    array_length = len(fields) - 16
    fields[0:16] = b"l\x02\x01\x01" + struct.pack("<III", len(body), 1, array_length)
    fields += b"\0" * (align(len(fields), 8) - len(fields))
    return bytes(fields) + body


def serve_mute(connection):
    data = b""
    while b"BEGIN\r\n" not in data:
        chunk = connection.recv(4096)
        if not chunk:
            return
        data += chunk
        for line in chunk.lstrip(b"\0").split(b"\r\n"):
            words = line.split()
            if words == [b"AUTH"]:
                connection.sendall(b"REJECTED EXTERNAL\r\n")
            elif words == [b"AUTH", b"EXTERNAL"]:
                connection.sendall(b"DATA\r\n")
            elif words[:1] in ([b"AUTH"], [b"DATA"]):
                connection.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
            elif words[:1] == [b"NEGOTIATE_UNIX_FD"]:
                connection.sendall(b"ERROR\r\n")
    data = data.split(b"BEGIN\r\n", 1)[1]
    while True:
        while len(data) >= 16:
            body_length, serial, array_length = struct.unpack_from("<III", data, 4)
            total = align(16 + array_length, 8) + body_length
            if len(data) < total:
                break
            message, data = data[:total], data[total:]
            fields = header_fields(message)
            if fields.get(3) == "Hello":
                connection.sendall(hello_reply(serial))
                continue
            printable = "".join(chr(b) if 32 <= b < 127 else " " for b in message)
            log.write(" ".join(printable.split()) + "\n")
        chunk = connection.recv(65536)
        if not chunk:
            return
        data += chunk


server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(0 if mode == "full" else 16)
held = []
if mode == "full":
    # A queue of no length still takes one; this one is never accepted.
    filler = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    filler.connect(path)
    held.append(filler)
print("ready", flush=True)
while True:
    if mode in ("silent", "full"):
        threading.Event().wait()
    connection, _ = server.accept()
    held.append(connection)
    threading.Thread(target=serve_mute, args=(connection,), daemon=True).start()
