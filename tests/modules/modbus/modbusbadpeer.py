"""A Modbus TCP server that misbehaves on purpose, written on plain sockets.

It splits the stream into frames by their MBAP header (transaction identifier, protocol
identifier 0, length, unit identifier) and answers the reads of registers and bits (function
codes 1 to 4) with every register holding 7 and every bit set, and the writes of single and
multiple coils and registers (5, 6, 15, 16) with the reply the protocol gives for them. The
first --good requests, and every request after the --bad that follow them, are answered so;
those --bad requests get what --mode says instead:

  wrong-function     the reply of another read function (4 for 3, 3 for 4, 2 for 1, 1 for 2)
  wrong-transaction  the right reply under another transaction identifier
  wrong-unit         the right reply from another unit
  wrong-protocol     the right reply under protocol identifier 1
  wrong-count        a reply of one register (or byte of bits) less than asked for
  bad-length         a header whose length field says 300 bytes follow
  cut                the right reply but its last byte, then silence
  garbage            twelve bytes that are no frame
  flood              valid replies under the transaction identifiers after the request's,
                     without end, as fast as the link takes them
  silent             nothing at all
  die                half the reply, then the connection closed
  exception          an exception reply with code 4 (server device failure)

Prints "PORT <n>" once it listens (--port 0 picks a free port), then reads commands from
standard input, one per line, and answers each with one line:

  connections        the connections accepted so far     -> "connections N"
  requests           the requests read so far            -> "requests N"
  quit               stop                                -> "bye"

End of input stops the server too.
"""

import argparse
import socket
import struct
import sys
import threading

MODES = ("wrong-function", "wrong-transaction", "wrong-unit", "wrong-protocol", "wrong-count",
         "bad-length", "cut", "garbage", "flood", "silent", "die", "exception")
OTHER_READ = {1: 2, 2: 1, 3: 4, 4: 3}


class Counters:
    def __init__(self):
        self.lock = threading.Lock()
        self.connections = 0
        self.requests = 0

    def next_request(self):
        with self.lock:
            self.requests += 1
            return self.requests


def read_exactly(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def frame(transaction, unit, pdu, protocol=0):
    return struct.pack(">HHHB", transaction, protocol, len(pdu) + 1, unit) + pdu


def read_pdu(function, quantity):
    """The data part of a proper reply to a read of `quantity` registers or bits."""
    if function in (1, 2):
        count = (quantity + 7) // 8
        bits = bytearray(b"\xff" * count)
        if quantity % 8:
            bits[-1] = (1 << (quantity % 8)) - 1
        return bytes([count]) + bytes(bits)
    return bytes([2 * quantity]) + b"\x00\x07" * quantity


def proper_pdu(function, data):
    if function in (1, 2, 3, 4):
        _, quantity = struct.unpack(">HH", data[:4])
        return bytes([function]) + read_pdu(function, quantity)
    if function in (5, 6):
        return bytes([function]) + data[:4]
    if function in (15, 16):
        return bytes([function]) + data[:4]
    return bytes([function | 0x80, 1])


def misbehave(mode, conn, transaction, unit, function, data):
    """Sends what `mode` says; False when the connection is to end."""
    proper = frame(transaction, unit, proper_pdu(function, data))
    if mode == "wrong-function":
        other = OTHER_READ.get(function, function)
        _, quantity = struct.unpack(">HH", data[:4])
        conn.sendall(frame(transaction, unit, bytes([other]) + read_pdu(other, quantity)))
    elif mode == "wrong-transaction":
        conn.sendall(frame(transaction ^ 0x5555, unit, proper_pdu(function, data)))
    elif mode == "wrong-unit":
        conn.sendall(frame(transaction, (unit + 1) % 256, proper_pdu(function, data)))
    elif mode == "wrong-protocol":
        conn.sendall(frame(transaction, unit, proper_pdu(function, data), protocol=1))
    elif mode == "wrong-count":
        _, quantity = struct.unpack(">HH", data[:4])
        conn.sendall(frame(transaction, unit, bytes([function]) + read_pdu(function, quantity - 1)))
    elif mode == "bad-length":
        conn.sendall(struct.pack(">HHHB", transaction, 0, 300, unit) + proper[7:])
    elif mode == "cut":
        conn.sendall(proper[:-1])
    elif mode == "garbage":
        conn.sendall(b"\xde\xad\xbe\xef" * 3)
    elif mode == "flood":
        pdu = proper_pdu(function, data)
        following = transaction
        while True:
            burst = b""
            for _ in range(64):
                following = (following + 1) % 65536
                burst += frame(following, unit, pdu)
            conn.sendall(burst)
    elif mode == "die":
        conn.sendall(proper[:len(proper) // 2])
        return False
    elif mode == "exception":
        conn.sendall(frame(transaction, unit, bytes([function | 0x80, 4])))
    return True


def serve(conn, args, counters):
    with conn:
        while True:
            header = read_exactly(conn, 7)
            if header is None:
                return
            transaction, protocol, length, unit = struct.unpack(">HHHB", header)
            if protocol != 0 or length < 2 or length > 254:
                return
            pdu = read_exactly(conn, length - 1)
            if pdu is None:
                return
            n = counters.next_request()
            if n <= args.good or n > args.good + args.bad:
                conn.sendall(frame(transaction, unit, proper_pdu(pdu[0], pdu[1:])))
            elif not misbehave(args.mode, conn, transaction, unit, pdu[0], pdu[1:]):
                return


def accept_forever(listener, args, counters):
    while True:
        conn, _ = listener.accept()
        with counters.lock:
            counters.connections += 1
        threading.Thread(target=guarded, args=(conn, args, counters), daemon=True).start()


def guarded(conn, args, counters):
    try:
        serve(conn, args, counters)
    except OSError:
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--mode", choices=MODES, required=True)
    parser.add_argument("--good", type=int, default=0)
    parser.add_argument("--bad", type=int, default=1 << 30)
    args = parser.parse_args()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(16)
    counters = Counters()
    threading.Thread(target=accept_forever, args=(listener, args, counters), daemon=True).start()
    print("PORT", listener.getsockname()[1], flush=True)
    for line in sys.stdin:
        command = line.strip()
        if command == "quit":
            break
        if command == "connections":
            print("connections", counters.connections, flush=True)
        elif command == "requests":
            print("requests", counters.requests, flush=True)
        else:
            print("error unknown command:", command, flush=True)
    print("bye", flush=True)


if __name__ == "__main__":
    main()
