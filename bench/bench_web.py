#!/usr/bin/env python3
"""The teachers' web page under a school day's load: PHONES teachers' phones refreshing "Hari ini"
of their class (each every REFRESH seconds, as the page itself does, staggered) while two stations
mark flat out, on a school of STUDENTS students, on SQLite and (with --postgres, a server's
maintenance database) on PostgreSQL. Reported: the page's p50/p95/max, and the markings' p50/p95
with the web page and its phones against the same two stations without them.

usage: bench_web.py --bin BUILD [--students 10000] [--phones 50] [--seconds 30] [--refresh 3]
                    [--postgres URI]
"""
import argparse
import http.client
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

parser = argparse.ArgumentParser()
parser.add_argument("--bin", required=True)
parser.add_argument("--students", type=int, default=10000)
parser.add_argument("--phones", type=int, default=50)
parser.add_argument("--seconds", type=int, default=30)
parser.add_argument("--refresh", type=float, default=3.0)
parser.add_argument("--postgres", default=os.environ.get("HADIRAMA_BENCH_POSTGRES", ""))
args = parser.parse_args()
admin = os.path.join(args.bin, "admin", "hadirama-admin")
web = os.path.join(args.bin, "web", "hadirama-web")
loadclient = os.path.join(args.bin, "tools", "hadirama-loadclient")
work = tempfile.mkdtemp(prefix="hadirama-bench-web-")
env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=work)
PASSWORD = "sandi-bench-1"
servers = []  # the web servers started, stopped at the end also when a run fails
CLASS_SIZE = 36


def sql(location, statements):
    if location.startswith("postgresql:"):
        subprocess.run(["psql", location, "-q", "-v", "ON_ERROR_STOP=1", "-c", "; ".join(statements)], check=True,
                       capture_output=True)
    else:
        import sqlite3
        with sqlite3.connect(location) as c:
            for s in statements:
                c.execute(s)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True, env=env).stdout


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def school(engine):
    """A demo school of the engine with a wali account per class; its location and its classes."""
    if engine == "SQLite":
        location = os.path.join(work, "school.mdb")
    else:
        name = f"bench_web_{os.getpid()}"
        subprocess.run(["psql", args.postgres, "-q", "-c", f"drop database if exists {name}", "-c",
                        f"create database {name}"], check=True, capture_output=True)
        # postgresql:///postgres?host=... : the database named after the third slash
        head, _, query = args.postgres.partition("?")
        location = head[:head.rindex("/") + 1] + name + ("?" + query if query else "")
    run(admin, "demo", location, "--students", str(args.students), "--history", "0")
    # a school of this size has classes of about 36, not the demo's six large ones
    count = max(1, (args.students + CLASS_SIZE - 1) // CLASS_SIZE)
    statements = [f"insert into tkelas (kodekelas, namakelas) values ({1000 + i}, 'Kelas {i + 1:03d}')"
                  for i in range(count)]
    statements.append(f"update tperiode set kodekelas = 1000 + ((kodeperiode - 1) / {CLASS_SIZE}) % {count}")
    statements.append("delete from tkelas where kodekelas < 1000")
    sql(location, statements)
    classes = sorted({line.split("\t")[0] for line in run(admin, "class", location).splitlines() if line})
    with open(os.path.join(work, "sandi"), "w") as f:
        f.write(PASSWORD + "\n")
    for i, c in enumerate(classes):
        run(admin, "user", location, "add", f"wali{i}", "--role", "wali", "--class", c,
            "--password-file", os.path.join(work, "sandi"))
    return location, classes


def stations(location, seconds):
    """Two stations marking flat out for seconds: each marking's time in ms."""
    # all on today, the day the page shows: the sheets made once, then markings alone
    today = time.strftime("%Y-%m-%d")
    procs = [subprocess.Popen([loadclient, "station", location, "--students", str(args.students),
                               "--seconds", str(seconds), "--seed", str(7 + k), "--date", today,
                               "--day-every", "1000000000"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
             for k in range(2)]
    times = []
    for p in procs:
        out, _ = p.communicate()
        times += [int(line.split()[3]) / 1000 for line in out.splitlines() if line.startswith("MARK ")]
    return times


class Phone(threading.Thread):
    """A teacher's phone: logs in, then asks for its class's table every refresh seconds."""

    def __init__(self, port, account, kelas, until, delay):
        super().__init__(daemon=True)
        self.port, self.account, self.kelas, self.until, self.delay = port, account, kelas, until, delay
        self.times, self.errors, self.statuses = [], 0, {}

    def request(self, conn, method, path, body=None, cookies=""):
        headers = {"Cookie": cookies}
        if body is not None:
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        conn.request(method, path, body=body, headers=headers)
        r = conn.getresponse()
        data = r.read()
        return r.status, r.getheaders(), data

    def run(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        _, headers, page = self.request(conn, "GET", "/masuk")
        token = re.search(rb'name="csrf" value="([0-9a-f]+)"', page).group(1).decode()
        jar = "hadirama_masuk=" + token
        body = urllib.parse.urlencode({"csrf": token, "nama": self.account, "sandi": PASSWORD})
        status, headers, _ = self.request(conn, "POST", "/masuk", body, jar)
        session = [v.split(";")[0] for k, v in headers if k.lower() == "set-cookie" and v.startswith("hadirama_sesi=")]
        if status != 303 or not session:
            self.errors += 1
            return
        path = "/hari-ini?kelas=" + urllib.parse.quote(self.kelas) + "&bagian=tabel"
        time.sleep(self.delay)
        while time.monotonic() < self.until:
            began = time.monotonic()
            try:
                try:
                    status, _, _ = self.request(conn, "GET", path, cookies=session[0])
                except (http.client.RemoteDisconnected, ConnectionResetError, BrokenPipeError):
                    # the server closed the idle connection; a browser opens another and asks again
                    conn.close()
                    conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
                    status, _, _ = self.request(conn, "GET", path, cookies=session[0])
                if status != 200:
                    self.errors += 1
                    self.statuses[status] = self.statuses.get(status, 0) + 1
                self.times.append((time.monotonic() - began) * 1000)
            except (OSError, http.client.HTTPException):
                self.errors += 1
                conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
            time.sleep(max(0.0, args.refresh - (time.monotonic() - began)))


def measure(engine):
    location, classes = school(engine)
    # the stations alone, then the same with the web page and its phones
    alone = stations(location, args.seconds)
    server = subprocess.Popen([web, "--database", location, "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, env=env)
    servers.append(server)
    port = int(re.search(r":(\d+),", server.stdout.readline()).group(1))
    logins_until = time.monotonic() + 60
    phones = [Phone(port, f"wali{i % len(classes)}", classes[i % len(classes)], 0, args.refresh * i / args.phones)
              for i in range(args.phones)]
    for p in phones:
        p.until = logins_until + args.seconds + 3600  # set properly below, once all are in
        p.start()
    # every phone logged in (Argon2id takes its time) before the stations start
    while any(p.is_alive() and not p.times for p in phones) and time.monotonic() < logins_until:
        time.sleep(0.2)
    end = time.monotonic() + args.seconds
    for p in phones:
        p.until = end
        p.times = []  # what the logins' wait saw is no part of the day
    busy = stations(location, args.seconds)
    for p in phones:
        p.join(timeout=args.refresh + 30)
    server.terminate()
    server.wait(timeout=30)
    pages = [t for p in phones for t in p.times]
    errors = sum(p.errors for p in phones)
    statuses = {}
    for p in phones:
        for k, v in p.statuses.items():
            statuses[k] = statuses.get(k, 0) + v
    if statuses:
        print(f"  {engine}: answers other than 200: {statuses}", file=sys.stderr)
    if engine != "SQLite":
        name = location.partition("?")[0].rsplit("/", 1)[1]
        subprocess.run(["psql", args.postgres, "-q", "-c", f"drop database if exists {name}"], capture_output=True)
    return {
        "engine": engine, "pages": len(pages), "errors": errors,
        "page50": percentile(pages, 50), "page95": percentile(pages, 95), "pagemax": max(pages) if pages else 0,
        "alone50": percentile(alone, 50), "alone95": percentile(alone, 95), "alone_n": len(alone),
        "busy50": percentile(busy, 50), "busy95": percentile(busy, 95), "busy_n": len(busy),
    }


try:
    engines = ["SQLite"] + (["PostgreSQL"] if args.postgres else [])
    print(f"{args.students} students, {args.phones} phones refreshing Hari ini every {args.refresh:g} s, two "
          f"stations marking flat out, {args.seconds} s a run; load average {os.getloadavg()[0]:.2f}\n")
    print("| engine     | pages | errors | page p50 ms | page p95 ms | page max ms | marking p50 ms alone / with web "
          "| marking p95 ms alone / with web | markings alone / with web |")
    print("|------------|------:|-------:|------------:|------------:|------------:|-------------------------------:"
          "|-------------------------------:|--------------------------:|")
    for engine in engines:
        r = measure(engine)
        print(f"| {r['engine']:<10} | {r['pages']:5d} | {r['errors']:6d} | {r['page50']:11.2f} | {r['page95']:11.2f} "
              f"| {r['pagemax']:11.2f} | {r['alone50']:13.2f} / {r['busy50']:<15.2f} "
              f"| {r['alone95']:13.2f} / {r['busy95']:<15.2f} | {r['alone_n']:11d} / {r['busy_n']:<11d} |",
              flush=True)
finally:
    for s in servers:
        if s.poll() is None:
            s.kill()
            s.wait()
    shutil.rmtree(work, ignore_errors=True)
