#!/usr/bin/env python3
"""A school day at speed, with the real programs, and an audit of what it left.

Two attendance stations (`hadirama --kiosk`, each on an X server of its own with openbox, fed by a
scanner that types through the X server), the SMS centre service with simulated modems (two by
default) and live arrival notices, the office's `hadirama-admin`, all on one database, on the last
school day of a month (Thursday 31 December 2026) after five school days already marked. The clock
each program sees is set with libfaketime; the day jumps from the morning to the broadcast and to
the evening, the programs restarted at each jump. Faults at moments of the harness's choosing (a
seed): kill -9 of each program and its restart, every program killed at once, the SMS centre
frozen (SIGSTOP) for 20 s, a send refused by each modem (+CMS ERROR), the first station's home disk
full for a while and read-only for a while, a modem unplugged and back, parents texting during the
daily broadcast, and with --postgresql a database server restarted (fast and immediate) and down for
minutes.

Then the audit, from the database and the modems' own logs:
  every scan marked once with its own time (within a second); every SMS the modems received
  logged once and answered once; every marked student's parent told of the arrival exactly once,
  and a parent never told is always a violation; no parent of a child without an arrival told an
  arrival; every excuse recorded and confirmed once; the month's summaries equal to the day rows
  of every day; every backup restores to a database that passes integrity_check and holds every
  arrival marked before it began and none marked after it ended.
A second copy of a text passes only when a kill cut the first copy's send inside the modem's own
send (the modem had the text, its answer was not yet written), by the moments of the kill and of
the send: those are counted apart and shown.

Usage: soak.py --bin BUILD_DIR [--students N] [--postgresql] [--seed S] [--keep] [--modems N] [--send-seconds S]
Exit status: 0 with no violation, 1 with any, 2 when the day could not be set up.
"""

import argparse
import collections
import datetime
import glob
import json
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MODEMSIM = os.path.join(TOP, "tools", "modemsim", "atmodemsim.py")
PG_CLUSTER = os.path.join(TOP, "scripts", "pg-cluster")
DAY = datetime.date(2026, 12, 31)  # a Thursday, the month's last school day
FAKETIME_LIBS = glob.glob("/usr/lib/*/faketime/libfaketimeMT.so.1")
# how long a modem waits for delivery reports before an SMS that may have gone goes again: the
# simulated network answers at once
REPORT_WAIT = 10


def say(text):
    print("soak: " + text, flush=True)


class Clock:
    """The school's clock: a moment of the day, running at real speed from when it was set."""

    def __init__(self):
        self.set(datetime.datetime.combine(DAY, datetime.time(6, 0)))

    def set(self, moment):
        self.base = moment
        self.started = time.monotonic()

    def now(self):
        return self.base + datetime.timedelta(seconds=time.monotonic() - self.started)

    def env(self):
        env = dict(os.environ)
        env.update({"LD_PRELOAD": FAKETIME_LIBS[0], "FAKETIME": "@" + self.now().strftime("%Y-%m-%d %H:%M:%S"),
                    "FAKETIME_DONT_FAKE_MONOTONIC": "1", "FAKETIME_NO_CACHE": "1", "LANG": "C.UTF-8",
                    # programs built with the address sanitizer accept a library loaded before theirs
                    "ASAN_OPTIONS": "detect_leaks=0:verify_asan_link_order=0"})
        return env


class Faults(collections.Counter):
    """How often each fault was injected, and when (real moments), for the violations' context."""

    def __init__(self):
        super().__init__()
        self.moments = []  # (monotonic, fault)

    def __setitem__(self, key, value):
        if value > self.get(key, 0):
            self.moments.append((time.monotonic(), key))
        super().__setitem__(key, value)

    def near(self, moment):
        """The fault nearest to a moment, as "fault at +/-N s"."""
        if not self.moments:
            return "no fault"
        at, what = min(self.moments, key=lambda m: abs(m[0] - moment))
        return "%s at %+.1f s" % (what, at - moment)


def dumped_arrivals(text):
    """(kodeperiode, jam_masuk) of day 31's arrivals in pg_restore's COPY of tabsenharian."""
    held, columns = set(), None
    for line in text.splitlines():
        if line.startswith("COPY ") and "tabsenharian" in line:
            columns = [c.strip() for c in line[line.index("(") + 1:line.index(")")].split(",")]
            continue
        if columns is None:
            continue
        if line == "\\.":
            break
        row = dict(zip(columns, line.split("\t")))
        jam = row.get("jam_masuk", "\\N")
        if row.get("tgl") == "31" and jam not in ("\\N", ""):
            held.add((row["kodeperiode"], jam))
    return held


def digits(number):
    """A phone number in one form: digits, +62 / 62 written as 0."""
    d = re.sub(r"\D", "", number or "")
    return "0" + d[2:] if d.startswith("62") else d


class Modem:
    """A simulated modem (tools/modemsim) and what it saw."""

    def __init__(self, work, name, seconds):
        self.link = os.path.join(work, name)
        self.lock = threading.Lock()
        self.sent = []  # (real time, number, text)
        self.parts = {}
        self.done = threading.Event()
        self.proc = subprocess.Popen([sys.executable, MODEMSIM, "--link", self.link, "--send-seconds", str(seconds)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.ready = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        if not self.ready.wait(20):
            raise RuntimeError("the modem simulator did not start (is /dev/pts there?)")

    def _read(self):
        for line in self.proc.stdout:
            event = json.loads(line)
            kind = event.get("event")
            if kind == "ready":
                self.ready.set()
            elif kind == "sent":
                number, text, concat = event.get("number", ""), event.get("text", ""), event.get("concat")
                if concat:  # a part of a long SMS: the whole once every part came
                    ref, parts, seq = concat
                    got = self.parts.setdefault((number, ref, parts), {})
                    got[seq] = text
                    if len(got) < parts:
                        continue
                    text = "".join(got[k] for k in sorted(got))
                    del self.parts[(number, ref, parts)]
                with self.lock:
                    self.sent.append((time.monotonic(), number, text))
            elif kind == "done":
                self.done.set()

    def command(self, **cmd):
        self.done.clear()
        self.proc.stdin.write(json.dumps(cmd) + "\n")
        self.proc.stdin.flush()
        self.done.wait(10)

    def deliver(self, sender, text, when):
        # the network's timestamp of each SMS: two alike from one parent are two SMS
        self.command(cmd="deliver", sender=sender, text=text, notify=True,
                     time=when.replace(microsecond=0).isoformat() + "+07:00")

    def stop(self):
        try:
            self.command(cmd="quit")
        except (BrokenPipeError, OSError):
            pass
        self.proc.wait(5)


def forget_faketime(pid):
    """libfaketime's shared memory of a process that did not end on its own (killed) stays in
    /dev/shm under the process's number."""
    for name in ("faketime_shm_%d" % pid, "sem.faketime_sem_%d" % pid):
        try:
            os.unlink(os.path.join("/dev/shm", name))
        except FileNotFoundError:
            pass


class Program:
    """One long-running program, restarted with the clock as it is then."""

    def __init__(self, name, args, clock, log, env=None):
        self.name, self.args, self.clock, self.log, self.extra = name, args, clock, log, env or {}
        self.proc = None
        self.kills = 0

    def start(self):
        env = self.clock.env()
        env.update(self.extra)
        with open(self.log, "a") as out:
            out.write("=== started at %s\n" % self.clock.now())
            out.flush()
            self.proc = subprocess.Popen(self.args, env=env, stdout=out, stderr=subprocess.STDOUT)

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
            forget_faketime(self.proc.pid)
            self.kills += 1

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
            forget_faketime(self.proc.pid)

    def text(self):
        with open(self.log, errors="replace") as f:
            return f.read()


class Database:
    """The school's database, read for the audit: a file, or a server through psql."""

    def __init__(self, location):
        self.location = location

    def rows(self, sql):
        if self.location.startswith("postgresql:"):
            # separators no text holds: an SMS has line breaks and tabs
            out = subprocess.run(["psql", "-At", "-F", "\x1f", "-R", "\x1e", "-d", self.location, "-c", sql],
                                 capture_output=True, check=True).stdout.decode()  # its line breaks as stored
            return [tuple(record.split("\x1f")) for record in out.rstrip("\n").split("\x1e") if record]
        with sqlite3.connect(self.location, timeout=30) as c:
            return [tuple("" if v is None else str(v) for v in row) for row in c.execute(sql).fetchall()]


class Day:
    def __init__(self, a):
        self.a = a
        self.rng = random.Random(a.seed)
        self.work = tempfile.mkdtemp(prefix="hadirama-soak-")
        # the programs' runtime folder inside the day's own: one killed with -9 leaves nothing behind
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(runtime, mode=0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        self.clock = Clock()
        self.bin = a.bin
        self.faults = Faults()
        self.kill_times = []  # real moments a send could be cut: the service killed, a modem unplugged
        self.scans = []  # (noinduk, fake moment of Enter, station)
        self.inbound = []  # (sender, text, kind, noinduk)
        self.excused = {}  # noinduk -> "Sakit" / "Izin"
        self.backups = []
        self.started = {}  # broadcast kind -> real moment it began
        self.partials = 0  # unfinished files a killed backup left, hidden and never named as backups
        self.moments = {}  # backup -> the day's arrivals just before and just after it was made
        self.stations, self.displays, self.mounted, self.others = [], [], [], []
        self.server = None

    # -- set-up -------------------------------------------------------------------------------
    def admin(self, *args, check=True):
        done = subprocess.run([os.path.join(self.bin, "admin", "hadirama-admin")] + list(args), env=self.clock.env(),
                              capture_output=True, text=True)
        if check and done.returncode != 0:
            raise RuntimeError("hadirama-admin %s: exit %d: %s" % (args[0], done.returncode, done.stderr.strip()))
        return done

    def setup(self):
        if self.a.postgresql:
            self.server = "/tmp/hadirama-soak-pg-%d" % os.getpid()  # a folder the server's user reaches
            subprocess.run([PG_CLUSTER, "start", self.server, "54339", "durable"], check=True, capture_output=True)
            self.location = "postgresql:///postgres?host=%s&port=54339&user=hadirama_test" % self.server
        else:
            os.makedirs(os.path.join(self.work, "db"))
            self.location = os.path.join(self.work, "db", "Hadirama.mdb")
        self.db = Database(self.location)
        # the month's earlier school days marked too: the summaries count several days
        self.admin("demo", self.location, "--students", str(self.a.students), "--history", "5")
        self.roster = []
        for line in self.admin("students", self.location).stdout.splitlines():
            f = line.split("\t")
            if len(f) >= 4 and f[3].strip():
                self.roster.append({"noinduk": f[0], "nama": f[1], "phone": f[3]})
        by_phone = collections.Counter(digits(s["phone"]) for s in self.roster)
        self.roster = [s for s in self.roster if by_phone[digits(s["phone"])] == 1]  # one child a number
        for home in ("s1", "s2", "centre"):
            os.makedirs(os.path.join(self.work, home, "Config"))
            with open(os.path.join(self.work, home, "Config", "inifile.ini" if home != "centre" else "Config.ini"),
                      "w") as f:
                if home == "centre":
                    f.write("[SMS]\nNotifikasiLangsung=1\n[Lokasi]\nDBFile=%s\n" % self.location)
                else:
                    f.write("[Lokasi]\nDBFile=%s\n" % self.location)
        # the first station's home on a small disk of its own, to be filled (a tmpfs: root only)
        antrian = os.path.join(self.work, "s1", "Antrian")
        os.makedirs(antrian)
        if os.geteuid() == 0 and subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", antrian]).returncode == 0:
            self.mounted.append(antrian)
        self.modems = [Modem(self.work, "modem%d" % (n + 1), self.a.send_seconds) for n in range(self.a.modems)]
        for n, m in enumerate(self.modems):
            name = "CModem.ini" if n == 0 else "CModem%d.ini" % (n + 1)
            with open(os.path.join(self.work, "centre", "Config", name), "w") as f:
                f.write("[Config]\nMode=1\nProtocol=1\nCom=%s\nParameter=%s, 115200\nLaporanTungguDetik=%d\n"
                        % (m.link, m.link, REPORT_WAIT))
        for n in (0, 1):
            display = self.own_display()
            # openbox keeps its cache under XDG_CACHE_HOME: the run's folder, not the home
            env = dict(os.environ, DISPLAY=display, XDG_CACHE_HOME=os.path.join(self.work, "cache"))
            for _ in range(100):
                if subprocess.run(["xdotool", "getmouselocation"], env=env, capture_output=True).returncode == 0:
                    break
                time.sleep(0.1)
            else:
                raise SystemExit("soak: the X server %s does not answer" % display)
            self.others.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            self.displays.append(display)
        time.sleep(1)
        self.centre = Program("pesanara", [os.path.join(self.bin, "smscentre", "pesanara"), "--headless", "--home",
                                           os.path.join(self.work, "centre")], self.clock,
                              os.path.join(self.work, "centre.log"))
        for n in (0, 1):
            self.stations.append(Program("hadirama", [os.path.join(self.bin, "station", "hadirama"), "--kiosk", "--home",
                                                      os.path.join(self.work, "s%d" % (n + 1))], self.clock,
                                         os.path.join(self.work, "s%d.log" % (n + 1)),
                                         {"DISPLAY": self.displays[n], "QT_QPA_PLATFORM": "xcb",
                                          "HADIRAMA_HELD_FOLDER": os.path.join(self.work, "held")}))

    def own_display(self):
        """An X server of the run's own: Xvfb picks a free display number and says it."""
        read, write = os.pipe()
        x = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                             pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        self.others.append(x)
        with os.fdopen(read) as said:
            number = said.readline().strip()
        if not number.isdigit():
            raise SystemExit("soak: Xvfb did not start")
        return ":" + number

    def start_all(self):
        self.centre.start()
        for s in self.stations:
            s.start()
        self.wait_centre()
        for n, s in enumerate(self.stations):
            env = dict(os.environ, DISPLAY=self.displays[n])
            self.wait_for(lambda: subprocess.run(["xdotool", "search", "--name", "Presensi Siswa"], env=env,
                                                 capture_output=True).returncode == 0, 60, "station %d's window" % (n + 1))
        time.sleep(2)

    def stop_all(self):
        for p in [self.centre] + self.stations:
            p.stop()

    def wait_for(self, condition, seconds, what):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if condition():
                return True
            time.sleep(0.2)
        raise RuntimeError("waited %d s for %s" % (seconds, what))

    def jump(self, moment):
        """The day jumps to another moment: every program restarted with that clock."""
        self.stop_all()
        self.clock.set(datetime.datetime.combine(DAY, moment))
        self.start_all()

    # -- the morning --------------------------------------------------------------------------
    def scanner(self, n, students, pause, paused):
        env = dict(os.environ, DISPLAY=self.displays[n])
        for s in students:
            while paused[n].is_set():
                time.sleep(0.05)
            subprocess.run(["xdotool", "type", "--delay", "3", s["noinduk"]], env=env)
            at = self.clock.now().replace(microsecond=0)
            subprocess.run(["xdotool", "key", "Return"], env=env)
            self.scans.append((s["noinduk"], at, n))
            time.sleep(pause)

    def morning(self):
        self.rng.shuffle(self.roster)
        cut = int(len(self.roster) * 0.85)
        present, absent = self.roster[:cut], self.roster[cut:]
        self.absent = absent
        self.jump(datetime.time(6, 50))
        self.make_sheets()
        paused = [threading.Event(), threading.Event()]
        threads = [threading.Thread(target=self.scanner, args=(n, present[n::2], 0.35, paused)) for n in (0, 1)]
        for t in threads:
            t.start()
        total = len(present)
        # parents text meanwhile: the keyword (their child's number) and excuses, some for a coming day
        messages = []
        for s in absent[: len(absent) // 3]:
            messages.append((s, s["noinduk"], "keyword"))
        for s in absent[len(absent) // 3: len(absent) // 2]:
            kind = self.rng.choice(["SAKIT", "IZIN"])
            messages.append((s, "%s %s demam" % (kind, s["noinduk"]), kind.capitalize()))
            self.excused[s["noinduk"]] = kind.capitalize()
        for s in present[: max(2, len(present) // 100)]:
            messages.append((s, "IZIN %s 04/01 acara keluarga" % s["noinduk"], "coming"))
        for s in present[max(2, len(present) // 100): 2 * max(2, len(present) // 100)]:
            messages.append((s, "REKAP %s" % s["noinduk"], "rekap"))
        self.rng.shuffle(messages)
        staff = absent[len(absent) // 2: len(absent) // 2 + max(2, len(absent) // 10)]
        faults = [(0.15, self.kill_centre), (0.2, self.freeze_centre), (0.25, self.backup), (0.3, self.disk_full),
                  (0.35, self.refuse_sends), (0.45, self.kill_station), (0.5, self.kill_backup),
                  (0.55, self.unplug_modem), (0.6, self.read_only_disk), (0.65, self.kill_everything),
                  (0.7, self.kill_centre), (0.8, self.backup)]
        if self.a.postgresql:
            faults += [(0.4, lambda: self.restart_server("fast")), (0.75, self.server_down),
                       (0.85, lambda: self.restart_server("immediate"))]
        faults.sort(key=lambda f: f[0])
        self.paused = paused
        sent = 0
        while any(t.is_alive() for t in threads):
            done = len(self.scans) / max(1, total)
            while faults and done >= faults[0][0]:
                faults.pop(0)[1]()
            if messages and sent / max(1, len(messages) + sent) <= done:
                s, text, kind = messages.pop()
                self.modems[sent % len(self.modems)].deliver(s["phone"], text, self.clock.now())
                self.inbound.append((digits(s["phone"]), text, kind, s["noinduk"]))
                sent += 1
            if staff and done > 0.6:
                s = staff.pop()
                self.admin("excuse", self.location, "--number", s["noinduk"], "--izin", "--note", "surat orang tua")
                self.excused[s["noinduk"]] = "Izin"
            time.sleep(0.05)
        for s, text, kind in messages:
            self.modems[sent % len(self.modems)].deliver(s["phone"], text, self.clock.now())
            self.inbound.append((digits(s["phone"]), text, kind, s["noinduk"]))
            sent += 1
        for f in faults:
            f[1]()
        for s in staff:
            self.admin("excuse", self.location, "--number", s["noinduk"], "--izin", "--note", "surat orang tua")
            self.excused[s["noinduk"]] = "Izin"
        marked = lambda: int(self.db.rows(
            "select count(*) from tabsenharian where tgl = 31 and jam_masuk is not null and jam_masuk <> ''")[0][0])
        self.wait_for(lambda: marked() >= len({s[0] for s in self.scans}), 300, "every scan in the database")
        say("morning: %d scans on two stations, %d SMS from parents" % (len(self.scans), len(self.inbound)))

    def make_sheets(self):
        """The first one at the gate presses "Absensi" on the first station: the day's sheets."""
        env = dict(os.environ, DISPLAY=self.displays[0])
        # the button in the middle of the kiosk's window, which is centred on the 1024x768 screen
        x, y = (1024 - 389) // 2 + 12 + 192 + 45, (768 - 417) // 2 + 11 + 88 + 30
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env)
        rows = lambda: int(self.db.rows("select count(*) from tabsenharian where tgl = 31")[0][0])
        self.wait_for(lambda: rows() >= self.a.students, 60, "the day's sheets")
        subprocess.run(["xdotool", "mousemove", "0", "0"], env=env)

    # -- faults -------------------------------------------------------------------------------
    def kill_centre(self):
        self.centre.kill()
        self.kill_times.append(time.monotonic())
        self.faults["kill -9 SMS centre"] += 1
        time.sleep(1)
        self.centre.start()  # as its service unit restarts it
        self.wait_centre()

    def wait_centre(self):
        last_start = lambda: self.centre.text().rsplit("=== started", 1)[-1]
        self.wait_for(lambda: all("Modem %d modem connected" % (n + 1) in last_start() for n in range(len(self.modems))),
                      60, "the SMS centre's modems")

    def freeze_centre(self):
        """The service stopped as a paused virtual machine, a swap storm or a suspend stops it, with
        a send in hand, and running on."""
        os.kill(self.centre.proc.pid, signal.SIGSTOP)
        self.faults["SMS centre frozen 20 s"] += 1
        time.sleep(20)
        os.kill(self.centre.proc.pid, signal.SIGCONT)

    def refuse_sends(self):
        """Each modem answers its next send with +CMS ERROR (the network refused it)."""
        for m in self.modems:
            m.command(cmd="reject_next_send", error=500)
            self.faults["a send refused with +CMS ERROR"] += 1

    def kill_everything(self):
        """A power cut: every program killed at once, all started again as the box comes back."""
        for n in (0, 1):
            self.paused[n].set()
        time.sleep(0.3)  # the last scans' Enter taken, their markings perhaps not
        for p in [self.centre] + self.stations:
            p.kill()
        self.kill_times.append(time.monotonic())
        self.faults["every program killed at once"] += 1
        time.sleep(1)
        self.start_all()
        for n in (0, 1):
            self.paused[n].clear()

    def kill_station(self):
        n = 1
        self.paused[n].set()
        time.sleep(0.3)  # the last scan's Enter taken, its marking perhaps not
        self.stations[n].kill()
        self.faults["kill -9 station"] += 1
        time.sleep(1)
        self.stations[n].start()
        env = dict(os.environ, DISPLAY=self.displays[n])
        self.wait_for(lambda: subprocess.run(["xdotool", "search", "--name", "Presensi Siswa"], env=env,
                                             capture_output=True).returncode == 0, 60, "the station back")
        time.sleep(2)
        self.paused[n].clear()

    def disk_full(self):
        if not self.mounted:
            return
        filler = os.path.join(self.mounted[0], ".filler")
        try:
            with open(filler, "wb", buffering=0) as f:
                while True:
                    f.write(b"x" * 4096)
        except OSError:
            pass  # full
        self.faults["home disk full"] += 1
        time.sleep(4)
        os.remove(filler)

    def read_only_disk(self):
        """The first station's home disk read-only for a while, as a failing card remounts it."""
        if not self.mounted:
            return
        # a read-only view over it: what the station opens from now on cannot be written (a disk in
        # use cannot be remounted read-only as a whole)
        disk = self.mounted[0]
        if subprocess.run(["mount", "--bind", disk, disk]).returncode != 0:
            return
        if subprocess.run(["mount", "-o", "remount,bind,ro", disk]).returncode == 0:
            self.faults["home disk read-only"] += 1
            time.sleep(4)
        subprocess.run(["umount", disk], check=True)

    def server_down(self):
        """The database server stopped for minutes while the stations scan and parents text."""
        seconds = 120 if self.a.students >= 1000 else 30
        pg_ctl = sorted(glob.glob("/usr/lib/postgresql/*/bin/pg_ctl"))[-1]
        as_server = ["runuser", "-u", "postgres", "--"] if os.geteuid() == 0 else []
        data = os.path.join(self.server, "data")
        subprocess.run(as_server + [pg_ctl, "-D", data, "-m", "fast", "-w", "stop"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        settings = "-c listen_addresses='' -c unix_socket_directories='%s' -c port=54339 -c max_connections=200" % (
            self.server)
        subprocess.run(as_server + [pg_ctl, "-D", data, "-l", os.path.join(self.server, "server.log"), "-w", "-o",
                                    settings, "start"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        self.faults["database server down %d s" % seconds] += 1

    def unplug_modem(self):
        self.modems[0].command(cmd="unplug")
        self.kill_times.append(time.monotonic())  # a send it had in hand is cut as by a kill
        self.faults["modem unplugged"] += 1
        time.sleep(4)
        self.modems[0].command(cmd="plug")

    def restart_server(self, mode):
        pg_ctl = sorted(glob.glob("/usr/lib/postgresql/*/bin/pg_ctl"))[-1]
        as_server = ["runuser", "-u", "postgres", "--"] if os.geteuid() == 0 else []
        # the server's own output to its log: a pipe would be held open by the server
        subprocess.run(as_server + [pg_ctl, "-D", os.path.join(self.server, "data"), "-l",
                                    os.path.join(self.server, "server.log"), "-m", mode, "-w", "restart"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.faults["database server restarted (%s)" % mode] += 1

    def marked(self):
        """The day's arrivals as the database holds them now: (kodeperiode, jam_masuk)."""
        return set(self.db.rows("select kodeperiode, jam_masuk from tabsenharian where tgl = 31 and jam_masuk is "
                                "not null and jam_masuk <> ''"))

    def backup(self):
        folder = os.path.join(self.work, "backups")
        os.makedirs(folder, exist_ok=True)
        before = set(os.listdir(folder))
        marked_before = self.marked()
        self.admin("backup", self.location, folder, "--keep", "100")
        marked_after = self.marked()
        for f in set(os.listdir(folder)) - before:
            self.moments[os.path.join(folder, f)] = (marked_before, marked_after)

    def kill_backup(self):
        """A backup killed half-way leaves no file named as a backup; the next one is whole."""
        folder = os.path.join(self.work, "backups")
        os.makedirs(folder, exist_ok=True)
        p = subprocess.Popen([os.path.join(self.bin, "admin", "hadirama-admin"), "backup", self.location, folder,
                              "--keep", "100"], env=self.clock.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.15)
        p.kill()
        p.wait()
        forget_faketime(p.pid)
        self.faults["kill -9 backup"] += 1
        time.sleep(1.1)  # a name of its own (backups are named to the second)
        self.backup()

    # -- the rest of the day ------------------------------------------------------------------
    def broadcast(self, kind, moment):
        self.jump(moment)
        self.backup()  # the hour's backup
        self.started[kind] = time.monotonic()
        command = [os.path.join(self.bin, "smscentre", "pesanara"), "--headless", "--broadcast", kind, "--home",
                   os.path.join(self.work, "centre")]
        log = open(os.path.join(self.work, "broadcast-%s.log" % kind), "a")
        if kind == "daily":  # killed once on its way, and run again, as an operator would
            first = subprocess.Popen(command, env=self.clock.env(), stdout=log, stderr=subprocess.STDOUT)
            time.sleep(1.5)
            first.kill()
            first.wait()
            forget_faketime(first.pid)
            self.kill_times.append(time.monotonic())
            self.faults["kill -9 broadcast"] += 1
        log.write("=== run again\n")
        log.flush()
        again = subprocess.Popen(command, env=self.clock.env(), stdout=log, stderr=subprocess.STDOUT)
        if kind == "daily":
            # parents text their child's number while the notices go: each is answered at once
            time.sleep(2)
            burst = [x for x in self.absent if x["noinduk"] not in self.excused][: max(5, len(self.absent) // 15)]
            for n, x in enumerate(burst):
                self.modems[n % len(self.modems)].deliver(x["phone"], x["noinduk"], self.clock.now())
                self.inbound.append((digits(x["phone"]), x["noinduk"], "keyword", x["noinduk"]))
            self.faults["parents' SMS during the broadcast"] += len(burst)
        try:
            again.wait(1800)
        except subprocess.TimeoutExpired:
            again.kill()
            again.wait()
            raise
        out = again
        log.close()
        # the service sends what the broadcast queued for it
        time.sleep(3)
        say("%s broadcast: exit %d" % (kind, out.returncode))

    def settle(self):
        waiting = lambda: int(self.db.rows("select count(*) from tsmskeluar where status in ('menunggu', 'mengirim')")[0][0])
        try:
            self.wait_for(lambda: waiting() == 0, 600, "the outbox to empty")
        except RuntimeError as e:
            say(str(e))

    # -- the audit ----------------------------------------------------------------------------
    def audit(self):
        v = []  # violations
        sent = collections.defaultdict(list)  # number -> [(real time, text)]
        for m in self.modems:
            for t, number, text in m.sent:
                sent[digits(number)].append((t, text))
        doubles_window = 0

        # scans: marked once, with their own time
        rows = {r[0]: r[1] for r in self.db.rows(
            "select noinduk, jam_masuk from qrabsenharian where tgl = 31 and jam_masuk is not null and jam_masuk <> ''")}
        last = {}
        for noinduk, at, _ in self.scans:
            last[noinduk] = at
        for noinduk, at in last.items():
            got = rows.get(noinduk)
            if not got:
                v.append("scan of %s at %s not marked" % (noinduk, at.time()))
                continue
            h, m_, s = (int(x) for x in re.split(r"[.:]", got))
            delta = abs((datetime.datetime.combine(DAY, datetime.time(h, m_, s)) - at).total_seconds())
            if delta > 1:
                v.append("scan of %s at %s marked at %s" % (noinduk, at.time(), got))
        for noinduk in set(rows) - set(last):
            v.append("%s marked without a scan" % noinduk)

        # what parents were told
        by_phone = {digits(s["phone"]): s for s in self.roster}

        def texts_to(s, needle):
            return [(t, x) for t, x in sent.get(digits(s["phone"]), []) if needle in x and s["nama"] in x]

        recorded_sms = collections.Counter()
        for number, text in self.db.rows(
                "select nohp, pesan from tsmskeluar "
                "where status in ('terkirim', 'diterima', 'tidak diterima', 'tidak pasti')"):
            recorded_sms[(digits(number), text)] += 1
        counted = set()
        window = self.a.send_seconds + 1.0  # the modem's own send, and the answer's way to the database

        def once(told, s):
            """The texts told, each as often as the service recorded it; a second copy passes only
            when a kill cut the first copy's send inside the modem's own send (the modem had the
            text, its answer was not yet written), by the moments of the kill and of the send."""
            nonlocal doubles_window
            kept, alike = [], collections.defaultdict(list)
            for t, x in sorted(told):  # the modems' logs one after the other: in time order
                alike[x].append(t)
            number = digits(s["phone"])
            for x, times in alike.items():
                rows = max(1, recorded_sms[(number, x)])
                cut = any(any(t - 0.1 <= k <= t + window for k in self.kill_times) for t in times[:-1])
                if len(times) > rows and cut:
                    if (number, x) not in counted:
                        doubles_window += len(times) - rows
                        counted.add((number, x))
                    times = times[:rows]
                kept += [(t, x) for t in times]
            return kept

        def count(told, what, s):
            told = once(told, s)
            if len(told) != 1:
                # when each copy went, against the nearest fault: what a double is to be traced by
                copies = "; ".join("copy %d: %s" % (n + 1, self.faults.near(t)) for n, (t, _) in enumerate(told))
                v.append("%s's parent told %s %d times (%s)" % (s["noinduk"], what, len(told), copies))

        present = {s["noinduk"] for s in self.roster if s["noinduk"] in last}
        for s in self.roster:
            arrival = texts_to(s, "Masuk Pukul")
            if s["noinduk"] in present:
                count(arrival, "the arrival", s)
            elif arrival:
                v.append("%s's parent told an arrival of a child who did not come" % s["noinduk"])

        # the SMS received: logged once, answered once
        logged = collections.Counter((digits(r[0]), r[1]) for r in self.db.rows("select nohp, pesan from tisipesan"))
        texted = collections.Counter((sender, text) for sender, text, _, _ in self.inbound)
        for (sender, text), times in texted.items():  # a parent may text the same twice
            if logged[(sender, text)] != times:
                v.append("SMS %r from %s logged %d times, sent %d" % (text, sender, logged[(sender, text)], times))
        for sender, text, kind, noinduk in self.inbound:
            if kind == "coming":  # today's excuses and keywords: checked below with the day's notice
                told = [x for x in texts_to(by_phone[sender], "tercatat") if "31/12/2026" not in x[1]]
                count(told, "the excuse for a coming day recorded", by_phone[sender])
        # the absent: a keyword answer each, and the day's notice from the broadcast
        for s in self.absent:
            needle = "tercatat" if s["noinduk"] in self.excused else "Belum melakukan Absensi"
            told = once([x for x in texts_to(s, needle) if "31/12/2026" in x[1] or needle != "tercatat"], s)
            asked = sum(1 for i in self.inbound if i[3] == s["noinduk"] and i[2] == "keyword")
            sms_excuse = sum(1 for i in self.inbound if i[3] == s["noinduk"] and i[2] in ("Sakit", "Izin"))
            want = 1 + asked + sms_excuse
            if len(told) != want:
                v.append("%s's parent told %r %d times, not %d" % (s["noinduk"], needle, len(told), want))
        # excuses recorded in the day rows
        recorded = {r[0]: r for r in self.db.rows("select noinduk, sakit, izin from qrabsenharian where tgl = 31")}
        for noinduk, kind in self.excused.items():
            r = recorded.get(noinduk)
            if not r or r[1 if kind == "Sakit" else 2] not in ("1", "t", "true"):
                v.append("excuse %s of %s not recorded" % (kind, noinduk))

        # the month's summaries, against the day rows
        totals = {r[0]: r[1:] for r in self.db.rows(
            "select noinduk, sum(masuk), sum(sakit), sum(izin), sum(alpha) from qrabsenharian group by noinduk")}
        monthly_from = self.started.get("monthly", float("inf"))
        for sender, text, kind, noinduk in self.inbound:
            if kind == "rekap":
                s = by_phone[sender]
                asked = [x for x in texts_to(s, "Periode Bulan") if x[0] < monthly_from]
                count(asked, "the month's totals asked with REKAP", s)
        for s in self.roster:
            summary = once([x for x in texts_to(s, "Periode Bulan") if x[0] >= monthly_from], s)
            if len(summary) != 1:
                v.append("%s's parent got %d monthly summaries" % (s["noinduk"], len(summary)))
                continue
            got = dict(re.findall(r"(Masuk|Sakit|Izin|Alpha)=(\d+)", summary[0][1]))
            want = dict(zip(("Masuk", "Sakit", "Izin", "Alpha"),
                            (str(int(float(x or 0))) for x in totals.get(s["noinduk"], ("0",) * 4))))
            if got != want:
                v.append("%s's monthly summary says %s, the day rows %s" % (s["noinduk"], got, want))

        # backups
        folder = os.path.join(self.work, "backups")
        self.backups = sorted(os.path.join(folder, f) for f in os.listdir(folder)
                              if re.fullmatch(r"Hadirama-[0-9-]+\.(mdb|dump)", f))
        for n, b in enumerate(self.backups):
            held = None  # the day's arrivals the backup holds
            if b.endswith(".mdb"):  # put back as a database of its own, and checked
                restored = os.path.join(self.work, "restored-%d.mdb" % n)
                put = self.admin("restore", b, restored, check=False)
                check = "not restored: " + put.stderr.strip() if put.returncode != 0 else ""
                if not check:
                    with sqlite3.connect(restored) as c:
                        check = c.execute("pragma integrity_check").fetchone()[0]
                        held = {tuple(str(x) for x in r) for r in c.execute(
                            "select kodeperiode, jam_masuk from tabsenharian where tgl = 31 and jam_masuk is not "
                            "null and jam_masuk <> ''")}
            else:  # a server's dump: its rows of the day sheets, as pg_restore writes them
                listed = subprocess.run(["pg_restore", "-a", "-t", "tabsenharian", "-f", "-", b], capture_output=True,
                                        text=True)
                check = "ok" if listed.returncode == 0 else listed.stderr.strip()
                held = dumped_arrivals(listed.stdout) if check == "ok" else None
            if check != "ok":
                v.append("backup %s: %s" % (os.path.basename(b), check))
            elif b in self.moments:
                # everything marked before it began, nothing marked after it ended
                before, after = self.moments[b]
                if not before <= held <= after:
                    v.append("backup %s: %d arrivals of before it missing, %d from after it" % (
                        os.path.basename(b), len(before - held), len(held - after)))
        for name in os.listdir(folder):
            if os.path.join(folder, name) in self.backups:
                continue
            if re.fullmatch(r"\.Hadirama-[0-9-]+\.(mdb|dump)\.partial", name):
                self.partials += 1  # what the killed backup was writing, never named as a backup
            else:
                v.append("a file %s left in the backups' folder" % name)
        unsettled = int(self.db.rows("select count(*) from tsmskeluar where status = 'tidak pasti'")[0][0])
        return v, doubles_window, unsettled

    def cleanup(self):
        for p in [self.centre] + self.stations if hasattr(self, "centre") else []:
            p.kill()
        for m in getattr(self, "modems", []):
            m.stop()
        for p in self.others:  # terminated, so that the X servers remove their lock files
            p.terminate()
        for p in self.others:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        for mount in self.mounted:
            subprocess.run(["umount", "-l", mount])
        if self.server and self.a.keep:  # stopped, its data kept for a look
            pg_ctl = sorted(glob.glob("/usr/lib/postgresql/*/bin/pg_ctl"))[-1]
            as_server = ["runuser", "-u", "postgres", "--"] if os.geteuid() == 0 else []
            subprocess.run(as_server + [pg_ctl, "-D", os.path.join(self.server, "data"), "-m", "fast", "stop"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            say("the server's data kept in " + self.server)
        elif self.server:
            subprocess.run([PG_CLUSTER, "stop", self.server], capture_output=True)
        if not self.a.keep:
            shutil.rmtree(self.work, ignore_errors=True)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--bin", required=True, help="the build folder with station/, smscentre/ and admin/")
    p.add_argument("--students", type=int, default=2000)
    p.add_argument("--postgresql", action="store_true")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--keep", action="store_true", help="keep the day's folder (logs, database) for a look")
    p.add_argument("--modems", type=int, default=2, help="simulated modems of the SMS centre (1 to 9)")
    p.add_argument("--send-seconds", type=float, default=0.3, help="how long a simulated modem takes over a send")
    a = p.parse_args()
    for tool in ("Xvfb", "openbox", "xdotool"):
        if not shutil.which(tool):
            say("%s is missing (scripts/setup installs it)" % tool)
            return 2
    if not FAKETIME_LIBS:
        say("libfaketime is missing (Debian's faketime package; scripts/setup installs it)")
        return 2
    day = Day(a)
    started = time.monotonic()
    try:
        day.setup()
        day.morning()
        day.broadcast("daily", datetime.time(10, 0))
        day.settle()
        day.broadcast("monthly", datetime.time(20, 0))
        day.settle()
        day.stop_all()
        violations, doubles, cut = day.audit()
    except (RuntimeError, subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        say("the day could not be played: %s (folder %s)" % (e, day.work))
        day.a.keep = True
        day.cleanup()
        return 2
    sms_out = sum(len(m.sent) for m in day.modems)
    engine = "PostgreSQL" if a.postgresql else "SQLite"
    rows = [("engine", engine), ("students", len(day.roster)),
            ("programs", "2 stations (kiosk, Xvfb + openbox), SMS centre + %d modems (%.1f s a send), admin"
             % (len(day.modems), a.send_seconds)),
            ("faults injected", ", ".join("%s x%d" % kv for kv in sorted(day.faults.items())) or "none"),
            ("station restarts", sum(s.kills for s in day.stations)), ("scans", len(day.scans)),
            ("SMS received", len(day.inbound)), ("SMS sent by the modems", sms_out),
            ("backups checked", len(day.backups)), ("a killed backup's unfinished file left", day.partials),
            ("doubles inside the modem's window", doubles),
            ("SMS that may have gone left unsettled", cut),
            ("violations", len(violations)), ("minutes", "%.1f" % ((time.monotonic() - started) / 60))]
    print()
    for k, val in rows:
        print("| %-36s | %s |" % (k, val))
    for x in violations[:50]:
        print("VIOLATION: " + x)
    if violations:
        day.a.keep = True
        say("folder kept: " + day.work)
    day.cleanup()
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main())
