"""A Modbus TCP server for the tests, on the system's pymodbus (3.0).

Serves unit 1 (and unit 2) with 1000 coils, discrete inputs, input registers and holding
registers each, zero-based. Prints "PORT <n>" once it listens (--port 0 picks a free port),
then reads commands from standard input, one per line, and answers each with one line:

  set TABLE ADDRESS VALUE...   store values from ADDRESS on    -> "ok"
  get TABLE ADDRESS COUNT      the values from ADDRESS on      -> "values V..."
  quit                         stop                            -> "bye"

TABLE is co, di, ir or hr, optionally followed by ":UNIT". An unknown command answers "error
...". End of input stops the server too.
"""

import argparse
import asyncio
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server.async_io import ModbusTcpServer

SIZE = 1000
TABLES = {"co": 1, "di": 2, "hr": 3, "ir": 4}


def make_unit():
    def block():
        return ModbusSequentialDataBlock(0, [0] * SIZE)
    return ModbusSlaveContext(di=block(), co=block(), hr=block(), ir=block(), zero_mode=True)


def answer(context, line):
    words = line.split()
    if not words:
        return "error empty command"
    if words[0] == "quit":
        return None
    if words[0] not in ("set", "get") or len(words) < 4:
        return "error unknown command: " + line
    table, _, unit = words[1].partition(":")
    if table not in TABLES:
        return "error unknown table: " + table
    slave = context[int(unit) if unit else 1]
    address = int(words[2])
    if words[0] == "set":
        slave.setValues(TABLES[table], address, [int(w) for w in words[3:]])
        return "ok"
    values = slave.getValues(TABLES[table], address, int(words[3]))
    return "values " + " ".join(str(int(v)) for v in values)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    context = ModbusServerContext(slaves={1: make_unit(), 2: make_unit()}, single=False)
    server = ModbusTcpServer(context, address=("127.0.0.1", args.port),
                             allow_reuse_address=True)
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    port = server.server.sockets[0].getsockname()[1]
    print("PORT", port, flush=True)
    loop = asyncio.get_running_loop()
    while True:
        line = await loop.run_in_executor(None, sys.stdin.readline)
        reply = answer(context, line.strip()) if line else None
        if reply is None:
            print("bye", flush=True)
            break
        print(reply, flush=True)
    task.cancel()
    await server.server_close()


if __name__ == "__main__":
    asyncio.run(main())
