#!/usr/bin/env python3
"""kelvora-tool color --sql, render --history and kelvora-panel --sql on real databases.

usage: sqlprograms.py GROUP TOOL PANEL DECISION TREND WORKDIR [PGDIR PGPORT]

GROUP is one of
  sqlite           statements that would write, texts of several statements and values
                   that do not convert, on an SQLite file: refused with exit code 1, the
                   file byte for byte as before; missing files are not made; render
                   --history on existing files (minute tables of an earlier version and of
                   this one) leaves them byte for byte as before
  postgres         the same on the PostgreSQL cluster in PGDIR (its table unchanged, and the
                   history tables' columns, indexes and rows unchanged after render
                   --history), and a wrong password that no message shows
  silent           a server that accepts connections and never answers, over TCP and a Unix
                   socket: the programs end within 5 s naming the connect time limit, their
                   own or the one the connection text sets
  memory-sqlite    400 MB of rows colored under a 400 MB address-space limit
  memory-postgres  the same from the PostgreSQL cluster

Each case runs a program and checks its exit code, its output and what it left behind; the
first failing case ends the run with exit code 1. The cluster's password reaches the programs
through PGPASSWORD only and is never printed.
"""

import concurrent.futures
import hashlib
import os
import re
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

GROUP, TOOL, PANEL, DECISION, TREND, WORKDIR = sys.argv[1:7]
PGDIR = sys.argv[7] if len(sys.argv) > 7 else ""
PGPORT = sys.argv[8] if len(sys.argv) > 8 else ""
PSQL = "/usr/lib/postgresql/15/bin/psql"
SECRET = "Wr0ngSecret-5521"
TIME_LIMIT = 5.0

# Statements that would change the table: each is refused and the table stays as it was.
WRITING = [
    ("with_delete", 'WITH x AS (SELECT 1) DELETE FROM tanks'),
    ("with_insert", 'WITH x AS (SELECT 1) INSERT INTO tanks ("Level", "Pressure") VALUES (1, 1)'),
    ("with_update", 'WITH x AS (SELECT 1) UPDATE tanks SET "Level" = 0'),
    ("with_update_returning",
     'WITH x AS (SELECT 1) UPDATE tanks SET "Level" = 0 RETURNING "Level", "Pressure"'),
    ("select_then_drop", 'SELECT "Level" FROM tanks; DROP TABLE tanks'),
    ("select_then_delete_comment", 'SELECT "Level" FROM tanks /* ; */; DELETE FROM tanks'),
    ("select_then_delete_string", "SELECT ';' AS x; DELETE FROM tanks"),
]
# PostgreSQL only: a function that deletes, called from a SELECT.
WRITING_PG = [("function_that_deletes", 'SELECT wipe() AS "Level"')]

# Queries of one statement with ';' where it does not end one: they run.
SINGLE = [
    ("trailing_semicolon", 'SELECT "Level", "Pressure" FROM tanks ORDER BY id;  -- done',
     r"^1: no rule holds\n2: #00ff00\n$"),
    ("semicolon_in_string",
     'SELECT "Level", "Pressure" FROM tanks WHERE \'a;b\' <> \';\' ORDER BY id',
     r"^1: no rule holds\n2: #00ff00\n$"),
]
SINGLE_PG = [("semicolon_in_dollar_quote",
              'SELECT "Level", "Pressure" FROM tanks WHERE $q$;$q$ <> \'\' ORDER BY id',
              r"^1: no rule holds\n2: #00ff00\n$")]

# Cells that do not convert to the decision's integer fields: the rows before are colored,
# then the error names the row and column.
UNCONVERTIBLE = [
    ("text", "'abc'", r"row 2, column 'Level': 'abc' does not convert to int"),
    ("empty_text", "''", r"row 2, column 'Level': '' does not convert to int"),
    ("exponent", "'1e2'", r"row 2, column 'Level': '1e2' does not convert to int"),
    ("fraction", "1.5", r"row 2, column 'Level': '?1\.5'? does not convert to int"),
]


class Failure(Exception):
    pass


def hidden(text):
    password = pg_password()
    return text.replace(password, "***") if password else text


def pg_password():
    if not PGDIR:
        return ""
    try:
        with open(os.path.join(PGDIR, "password"), encoding="ascii") as f:
            return f.read()
    except OSError:
        return ""


def run(name, command, rc, err=None, out=None, env=None, forbidden=()):
    """Runs `command`; fails the case on another exit code, output that does not match,
    a forbidden text in the output, or a run longer than the time limit."""
    started = time.monotonic()
    try:
        p = subprocess.run(command, capture_output=True, text=True, env=env,
                           timeout=TIME_LIMIT + 5, cwd=WORKDIR)
    except subprocess.TimeoutExpired:
        raise Failure(f"{name}: did not end within {TIME_LIMIT + 5} s")
    took = time.monotonic() - started
    shown = f"exit code {p.returncode}\nstdout: {p.stdout}\nstderr: {p.stderr}"
    if p.returncode != rc:
        raise Failure(f"{name}: expected exit code {rc}, got {hidden(shown)}")
    if err is not None and not re.search(err, p.stderr):
        raise Failure(f"{name}: stderr does not match '{err}': {hidden(shown)}")
    if out is not None and not re.search(out, p.stdout):
        raise Failure(f"{name}: stdout does not match '{out}': {hidden(shown)}")
    for text in forbidden:
        if text and (text in p.stdout or text in p.stderr):
            raise Failure(f"{name}: the output shows a password")
    if took > TIME_LIMIT:
        raise Failure(f"{name}: took {took:.1f} s, more than {TIME_LIMIT} s")
    print(f"ok {name} ({took:.2f} s)")


def color(connection, query):
    return [TOOL, "color", DECISION, "--sql", connection, "--query", query]


def history(connection):
    return [TOOL, "render", TREND, "-o", os.path.join(WORKDIR, "history.svg"), "--history",
            connection, "--from", "2024-03-01T08:00:00Z", "--to", "2024-03-01T09:00:00Z"]


def panel(connection, table):
    return [PANEL, "--sql", connection, "--table", table, "--quit-after", "100"]


# SQLite ---------------------------------------------------------------------------------

def sqlite_plant(path):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.executescript("""
        CREATE TABLE tanks (id INTEGER PRIMARY KEY, "Name" VARCHAR(16), "Level" INTEGER,
                            "Pressure" INTEGER);
        INSERT INTO tanks VALUES (1, 'T1', 7, 5), (2, 'T2', 35, 5);
        CREATE TABLE kelvora_history (tag VARCHAR(200) NOT NULL, t BIGINT NOT NULL,
                                      value DOUBLE PRECISION NOT NULL);
        CREATE TABLE kelvora_history_minute (tag VARCHAR(200) NOT NULL, b BIGINT NOT NULL,
            tmin BIGINT NOT NULL, tmax BIGINT NOT NULL, vmin DOUBLE PRECISION NOT NULL,
            vmax DOUBLE PRECISION NOT NULL, PRIMARY KEY (tag, b));
        CREATE TABLE cells (id INTEGER PRIMARY KEY, "Level", "Pressure" INTEGER);
    """)
    db.commit()
    db.close()


# Two hours of one-second samples of two curves of the trend, around the hour that history()
# reads, and the per-minute table in the format of an earlier version (no times of the
# extremes) or in the current one.
HISTORY_START = 1709276400000  # 2024-03-01T07:00:00Z
SAMPLES_SQLITE = f"""
    WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < 7199)
    INSERT INTO kelvora_history SELECT tag, {HISTORY_START} + i * 1000, (i % 97) * 1.5
    FROM s, (SELECT 'Steam flow' AS tag UNION ALL SELECT 'Drum level');
"""
SAMPLES_PG = f"""
    INSERT INTO kelvora_history SELECT tag, {HISTORY_START} + i * 1000, (i % 97) * 1.5
    FROM generate_series(0, 7199) i, (VALUES ('Steam flow'), ('Drum level')) v(tag);
"""
HISTORY_TABLES = """
    CREATE TABLE kelvora_history (tag VARCHAR(200) NOT NULL, t BIGINT NOT NULL,
                                  value DOUBLE PRECISION NOT NULL);
    CREATE INDEX kelvora_history_range ON kelvora_history (tag, t, value);
"""
OLD_MINUTES = """
    CREATE TABLE kelvora_history_minute (tag VARCHAR(200) NOT NULL, b BIGINT NOT NULL,
        tmin BIGINT NOT NULL, tmax BIGINT NOT NULL, vmin DOUBLE PRECISION NOT NULL,
        vmax DOUBLE PRECISION NOT NULL, PRIMARY KEY (tag, b));
    INSERT INTO kelvora_history_minute SELECT tag, t / 60000, MIN(t), MAX(t), MIN(value),
        MAX(value) FROM kelvora_history GROUP BY tag, t / 60000;
"""
CURRENT_MINUTES = """
    CREATE TABLE kelvora_history_minute (tag VARCHAR(200) NOT NULL, b BIGINT NOT NULL,
        tmin BIGINT NOT NULL, tmax BIGINT NOT NULL, vmin DOUBLE PRECISION NOT NULL,
        vmax DOUBLE PRECISION NOT NULL, tlow BIGINT, thigh BIGINT, PRIMARY KEY (tag, b));
    INSERT INTO kelvora_history_minute SELECT tag, b, MIN(t), MAX(t), MIN(value), MAX(value),
        MIN(CASE WHEN low = 1 THEN t END), MIN(CASE WHEN high = 1 THEN t END) FROM
        (SELECT tag, t / 60000 AS b, t, value,
         ROW_NUMBER() OVER (PARTITION BY tag, t / 60000 ORDER BY value, t) AS low,
         ROW_NUMBER() OVER (PARTITION BY tag, t / 60000 ORDER BY value DESC, t) AS high
         FROM kelvora_history) s GROUP BY tag, b;
"""
HISTORY_FORMATS = [("old_minutes", OLD_MINUTES), ("current_minutes", CURRENT_MINUTES)]


def sqlite_history(path, minutes):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.executescript(HISTORY_TABLES + SAMPLES_SQLITE + minutes)
    db.commit()
    db.close()


def check_history_sqlite():
    """render --history on an existing database reads it and leaves every byte as it was,
    with no journal beside it."""
    for name, minutes in HISTORY_FORMATS:
        db = os.path.join(WORKDIR, f"history_{name}.db")
        sqlite_history(db, minutes)
        before = file_digest(db)
        run(f"history.existing.{name}", history(db), 0)
        check_unchanged_file(f"history.existing.{name}", db, before)
        for suffix in ["-journal", "-wal", "-shm"]:
            check_not_made(f"history.existing.{name}", db + suffix)


def file_digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def check_unchanged_file(name, path, before):
    if file_digest(path) != before:
        raise Failure(f"{name}: the database file changed")


def check_not_made(name, path):
    if os.path.exists(path):
        raise Failure(f"{name}: the program made '{path}'")


def group_sqlite():
    db = os.path.join(WORKDIR, "plant.db")
    sqlite_plant(db)
    before = file_digest(db)
    for name, query in WRITING:
        run(f"color.{name}", color(db, query), 1, err=r"^kelvora-tool color: the query")
        check_unchanged_file(name, db, before)
        run(f"panel.{name}", panel(db, query), 1, err=r"kelvora-panel: .*the query")
        check_unchanged_file(f"panel.{name}", db, before)
    for name, query, out in SINGLE:
        run(f"color.{name}", color(db, query), 0, out=out)
        check_unchanged_file(name, db, before)
    for name, cell, err in UNCONVERTIBLE:
        con = sqlite3.connect(db)
        con.execute("DELETE FROM cells")
        con.execute(f"INSERT INTO cells VALUES (1, 35, 5), (2, {cell}, 5)")
        con.commit()
        con.close()
        before_cells = file_digest(db)
        run(f"color.unconvertible.{name}",
            color(db, 'SELECT "Level", "Pressure" FROM cells ORDER BY id'), 1,
            err=err, out=r"^1: #00ff00\n$")
        check_unchanged_file(name, db, before_cells)
    check_history_sqlite()
    for name in ["missing.db", "postgresfoo", "sub/missing.db"]:
        path = os.path.join(WORKDIR, name)
        run(f"color.missing.{name}", color(name, "SELECT 1"), 1,
            err=f"no SQLite database file '{re.escape(name)}'")
        check_not_made(name, path)
        run(f"history.missing.{name}", history(name), 1,
            err=f"no SQLite database file '{re.escape(name)}'")
        check_not_made(name, path)
        run(f"panel.missing.{name}", panel(name, "tanks"), 1,
            err=f"no SQLite database file '{re.escape(name)}'")
        check_not_made(name, path)


# PostgreSQL -----------------------------------------------------------------------------

PGDATABASE = "kelvora_programs"


def pg_text(database=PGDATABASE):
    return f"postgresql://kelvora@/{database}?host={PGDIR}&port={PGPORT}"


def pg_env():
    env = dict(os.environ)
    env["PGPASSWORD"] = pg_password()
    return env


def psql(sql, user="kelvora", database=PGDATABASE):
    p = subprocess.run([PSQL, "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", PGDIR,
                        "-p", PGPORT, "-U", user, "-d", database, "-c", sql],
                       capture_output=True, text=True, env=pg_env(), timeout=30)
    if p.returncode != 0:
        raise Failure(f"psql failed: {hidden(p.stderr)}")
    return p.stdout


def pg_plant():
    """A database of its own on the cluster, so that the other tests' tables stay apart."""
    psql(f"DROP DATABASE IF EXISTS {PGDATABASE} WITH (FORCE)", "postgres", "postgres")
    psql(f"CREATE DATABASE {PGDATABASE} OWNER kelvora", "postgres", "postgres")
    psql("""
        CREATE TABLE tanks (id INTEGER PRIMARY KEY, "Name" VARCHAR(16), "Level" INTEGER,
                            "Pressure" INTEGER);
        INSERT INTO tanks VALUES (1, 'T1', 7, 5), (2, 'T2', 35, 5);
        CREATE TABLE cells (id INTEGER PRIMARY KEY, "Level" TEXT, "Pressure" INTEGER);
        CREATE FUNCTION wipe() RETURNS INTEGER LANGUAGE sql
            AS $$ DELETE FROM tanks; SELECT 1 $$;
    """)


def pg_digest():
    return psql("SELECT count(*) || ':' || md5(string_agg(t::text, ',' ORDER BY id)) "
                "FROM tanks t")


def pg_history_digest():
    """The columns and indexes of the history tables and a digest of each one's rows."""
    return psql("""
        SELECT string_agg(table_name || '.' || column_name || ':' || data_type, ','
                          ORDER BY table_name, ordinal_position)
        FROM information_schema.columns WHERE table_name LIKE 'kelvora_history%';
        SELECT string_agg(indexdef, ',' ORDER BY indexname) FROM pg_indexes
        WHERE tablename LIKE 'kelvora_history%';
        SELECT count(*) || ':' || md5(string_agg(h::text, ',' ORDER BY tag, t))
        FROM kelvora_history h;
        SELECT count(*) || ':' || md5(string_agg(m::text, ',' ORDER BY tag, b))
        FROM kelvora_history_minute m;
    """)


def check_history_pg(text, env):
    """render --history on existing history tables leaves them as they were."""
    for name, minutes in HISTORY_FORMATS:
        psql("DROP TABLE IF EXISTS kelvora_history, kelvora_history_minute;" +
             HISTORY_TABLES + SAMPLES_PG + minutes)
        before = pg_history_digest()
        run(f"history.existing.{name}", history(text), 0, env=env)
        if pg_history_digest() != before:
            raise Failure(f"history.existing.{name}: the history tables changed")


def check_unchanged_pg(name, before):
    if pg_digest() != before:
        raise Failure(f"{name}: the table changed")


def group_postgres():
    if not PGDIR or not os.path.exists(os.path.join(PGDIR, "password")):
        raise Failure("no PostgreSQL cluster: the test needs the one ctest starts")
    pg_plant()
    text = pg_text()
    env = pg_env()
    before = pg_digest()
    for name, query in WRITING + WRITING_PG:
        run(f"color.{name}", color(text, query), 1, err=r"^kelvora-tool color: the query",
            env=env)
        check_unchanged_pg(name, before)
        run(f"panel.{name}", panel(text, query), 1, err=r"kelvora-panel: .*the query", env=env)
        check_unchanged_pg(f"panel.{name}", before)
    for name, query, out in SINGLE + SINGLE_PG:
        run(f"color.{name}", color(text, query), 0, out=out, env=env)
        check_unchanged_pg(name, before)
    for name, cell, err in UNCONVERTIBLE:
        psql(f"DELETE FROM cells; INSERT INTO cells VALUES "
             f"(1, '35', 5), (2, {cell}::text, 5)")
        run(f"color.unconvertible.{name}",
            color(text, 'SELECT "Level", "Pressure" FROM cells ORDER BY id'), 1,
            err=err, out=r"^1: #00ff00\n$", env=env)
    check_history_pg(text, env)
    wrong = f"postgresql://kelvora:{SECRET}@/{PGDATABASE}?host={PGDIR}&port={PGPORT}"
    run("color.wrong_password", color(wrong, "SELECT 1"), 1,
        err="password authentication failed", forbidden=[SECRET])
    run("history.wrong_password", history(wrong), 1,
        err="password authentication failed", forbidden=[SECRET])


# A server that never answers ------------------------------------------------------------

def silent_listener(family, address):
    """Accepts connections and keeps them open without a word."""
    server = socket.socket(family, socket.SOCK_STREAM)
    server.bind(address)
    server.listen(16)
    held = []

    def serve():
        while True:
            try:
                held.append(server.accept()[0])
            except OSError:
                return

    threading.Thread(target=serve, daemon=True).start()
    return server


def group_silent():
    tcp = silent_listener(socket.AF_INET, ("127.0.0.1", 0))
    port = tcp.getsockname()[1]
    folder = tempfile.mkdtemp(dir=WORKDIR)
    unix_port = 5432
    silent_listener(socket.AF_UNIX, os.path.join(folder, f".s.PGSQL.{unix_port}"))
    # The connection text, and the limit the error names: the programs' own, or the text's
    # connect_timeout (libpq takes 1 as 2).
    tcp_text = f"postgresql://kelvora:{SECRET}@127.0.0.1:{port}/kelvora"
    texts = [
        ("tcp", tcp_text, 3),
        ("unix", f"postgresql://kelvora@/kelvora?host={folder}&port={unix_port}"
                 f"&password={SECRET}", 3),
        ("tcp_own_limit", f"{tcp_text}?connect_timeout=2", 2),
        ("tcp_own_limit_one", f"{tcp_text}?connect_timeout=1", 2),
    ]
    cases = []
    for name, text, seconds in texts:
        limit = rf"connect time limit {seconds} s\): .*timeout expired"
        cases += [(f"color.silent.{name}", color(text, "SELECT 1"), limit),
                  (f"history.silent.{name}", history(text), limit),
                  (f"panel.silent.{name}", panel(text, "tanks"), limit)]
    # Side by side: each waits out its own time limit.
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(cases)) as pool:
        runs = [pool.submit(run, name, command, 1, err=limit, forbidden=[SECRET])
                for name, command, limit in cases]
        for done in runs:
            done.result()


# Memory ---------------------------------------------------------------------------------

MEMORY_ROWS = 400000
WIDE = 1000


def bounded(command):
    return ["/bin/sh", "-c", 'ulimit -v 400000 && exec "$@"', "sh"] + command


def check_memory_output(name, path):
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    if len(lines) != MEMORY_ROWS + 1 or lines[-2] != f"{MEMORY_ROWS}: #00ff00".encode():
        raise Failure(f"{name}: {len(lines) - 1} lines, the last '{lines[-2][:40]}'")


def group_memory(backend):
    out = os.path.join(WORKDIR, "rows.txt")
    wide_level = f"'35' || printf('%{WIDE}s', '')" if backend == "sqlite" else \
        f"'35' || repeat(' ', {WIDE})"
    if backend == "sqlite":
        db = os.path.join(WORKDIR, "big.db")
        if os.path.exists(db):
            os.remove(db)
        con = sqlite3.connect(db)
        con.execute('CREATE TABLE rows ("Level" TEXT, "Pressure" INTEGER)')
        con.execute(f"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                    f"WHERE i < {MEMORY_ROWS}) INSERT INTO rows SELECT {wide_level}, 5 FROM n")
        con.commit()
        con.close()
        connection, env, query = db, None, 'SELECT "Level", "Pressure" FROM rows'
    else:
        if not PGDIR:
            raise Failure("no PostgreSQL cluster: the test needs the one ctest starts")
        connection, env = pg_text("kelvora"), pg_env()
        query = (f'SELECT {wide_level} AS "Level", 5 AS "Pressure" '
                 f"FROM generate_series(1, {MEMORY_ROWS})")
    command = bounded(color(connection, query))
    started = time.monotonic()
    with open(out, "wb") as f:
        p = subprocess.run(command, stdout=f, stderr=subprocess.PIPE, text=False, env=env,
                           timeout=60, cwd=WORKDIR)
    took = time.monotonic() - started
    if p.returncode != 0:
        raise Failure(f"memory.{backend}: exit code {p.returncode}: "
                      f"{hidden(p.stderr.decode(errors='replace'))}")
    check_memory_output(f"memory.{backend}", out)
    os.remove(out)
    if backend == "sqlite":
        os.remove(connection)
    print(f"ok memory.{backend}: {MEMORY_ROWS} rows of {WIDE} bytes ({took:.2f} s)")


def main():
    os.makedirs(WORKDIR, exist_ok=True)
    groups = {
        "sqlite": group_sqlite,
        "postgres": group_postgres,
        "silent": group_silent,
        "memory-sqlite": lambda: group_memory("sqlite"),
        "memory-postgres": lambda: group_memory("postgres"),
    }
    if GROUP not in groups:
        print(f"sqlprograms.py: unknown group '{GROUP}'", file=sys.stderr)
        return 2
    try:
        groups[GROUP]()
    except Failure as failure:
        print(f"FAILED {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
