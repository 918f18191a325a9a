#!/usr/bin/env python3
"""A GSM modem on a pseudo-terminal, answering the AT commands of a PDU-mode modem, for the tests.

The modem's port is the slave side of a pseudo-terminal. The test drives the simulator through
standard input and reads what happened on standard output, one JSON object per line each way.

Output:
  {"event": "ready", "device": "/dev/pts/N"}            first line, once the port can be opened
  {"event": "stored", "indexes": [3, 4]}                an SMS put into storage by "deliver"
  {"event": "sent", "pdu": ..., "number": ..., "text": ..., "coding": "gsm7"|"ucs2"|"8bit",
   "concat": [ref, parts, seq] or null, "smsc": ..., "reference": N, "report": true|false}
                                                        each SMS-SUBMIT the modem accepted, with the
                                                        message reference it answered and whether a
                                                        delivery report was asked for
  {"event": "report", "reference": N, "number": ..., "status": 0, "index": 5}
                                                        a status report stored for an SMS sent
  {"event": "rejected", "pdu": ...}                     an SMS refused by reject_next_send
  {"event": "deleted", "index": 3}                      each AT+CMGD
  {"event": "swallowed", "pdu": ...} / {"event": "awake"}   see mute_next_send
  {"event": "command", "line": "AT+CMGL=4"}             each command line, when started with --echo-commands
  {"event": "done"}                                     after each input line, once it has taken effect

Input:
  {"cmd": "deliver", "sender": "+628...", "text": "...", "coding": "gsm7"|"ucs2",
   "parts": 0 (as many as the text needs), "notify": true (announce each part with +CMTI),
   "ref": 7 (concatenation reference), "time": "2024-05-02T07:15:30+07:00"}
  {"cmd": "reject_next_send", "error": 500}             the next AT+CMGS ends in +CMS ERROR
  {"cmd": "reports", "mode": "delivered"|"failed"|"off"}
                                                        what the network says of the SMS sent from now
                                                        on that ask for a delivery report: a status
                                                        report stored (announced with +CMTI) saying it
                                                        was delivered (the default) or not, or none
  {"cmd": "mute_next_send", "stage": "prompt"|"result"|"answer", "seconds": 0}
                                                        the next AT+CMGS never gets its prompt, or its
                                                        PDU is taken and never answered (result: the
                                                        SMS never goes; answer: it goes, with its
                                                        report, and only the answer is lost); with seconds
                                                        the modem then ignores everything for that
                                                        long and reports {"event": "awake"} after
  {"cmd": "unplug"}                                     the modem goes away as a pulled USB modem does:
                                                        the pseudo-terminal is closed and --link removed
  {"cmd": "plug"}                                       it comes back on a new pseudo-terminal, --link
                                                        pointing at it, with what it stored before
  {"cmd": "quit"}

With --send-seconds S every accepted SMS is answered S seconds after its PDU came, as a modem on
a network takes its time.

With --link PATH the port is also reachable as PATH (a symbolic link to the pseudo-terminal), a
name that stays the same across unplug and plug as a udev name of a USB modem does.
"""

import argparse
import datetime
import json
import os
import pty
import select
import sys
import time
import tty

GSM7_BASIC = (
    "@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞ\x1bÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?"
    "¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà"
)
GSM7_EXTENSION = {0x0A: "\f", 0x14: "^", 0x28: "{", 0x29: "}", 0x2F: "\\", 0x3C: "[", 0x3D: "~", 0x3E: "]",
                  0x40: "|", 0x65: "€"}
assert len(GSM7_BASIC) == 128

CAPACITY = 30


def out(obj):
    sys.stdout.write(json.dumps(obj, ensure_ascii=False) + "\n")
    sys.stdout.flush()


# --- PDU helpers ---------------------------------------------------------------------------------

def encode_address(number):
    """Address field of a TPDU: digit count, type, swapped semi-octets."""
    international = number.startswith("+")
    digits = number.lstrip("+")
    swapped = semi_octets(digits)
    return bytes([len(digits), 0x91 if international else 0x81]) + swapped


def semi_octets(digits):
    if len(digits) % 2:
        digits += "F"
    return bytes(int(digits[i + 1] + digits[i], 16) for i in range(0, len(digits), 2))


def decode_semi_octets(data, count):
    text = "".join("%X%X" % (b & 0x0F, b >> 4) for b in data)
    return text[:count]


def septets_of(text):
    septets = []
    for ch in text:
        if ch in GSM7_BASIC:
            septets.append(GSM7_BASIC.index(ch))
        else:
            code = next(k for k, v in GSM7_EXTENSION.items() if v == ch)
            septets += [0x1B, code]
    return septets


def pack_septets(septets, fill_bits):
    bits = 0
    count = fill_bits
    for s in septets:
        bits |= s << count
        count += 7
    return bits.to_bytes((count + 7) // 8, "little")


def unpack_septets(data, fill_bits, count):
    bits = int.from_bytes(data, "little") >> fill_bits
    septets = [(bits >> (7 * i)) & 0x7F for i in range(count)]
    text, escape = [], False
    for s in septets:
        if escape:
            text.append(GSM7_EXTENSION.get(s, "?"))
            escape = False
        elif s == 0x1B:
            escape = True
        else:
            text.append(GSM7_BASIC[s])
    return "".join(text)


def timestamp(when):
    offset = when.utcoffset() or datetime.timedelta(0)
    quarters = int(offset.total_seconds() // 900)
    digits = when.strftime("%y%m%d%H%M%S")
    zone = semi_octets("%02d" % abs(quarters))[0]
    if quarters < 0:
        zone |= 0x08
    return semi_octets(digits) + bytes([zone])


def split_text(text, coding, parts):
    if coding == "ucs2":
        units = text.encode("utf-16-be")
        single, chunk = 140, 134
        pieces = [units[i:i + chunk] for i in range(0, len(units), chunk)]
        if parts == 0 and len(units) <= single:
            return [units]
    else:
        septets = septets_of(text)
        single, chunk = 160, 153
        pieces = [septets[i:i + chunk] for i in range(0, len(septets), chunk)]
        if parts == 0 and len(septets) <= single:
            return [septets]
    if parts and parts != len(pieces):
        # the test asked for a number of parts: cut the text evenly instead
        unit = 2 if coding == "ucs2" else 1
        data = units if coding == "ucs2" else septets
        size = -(-len(data) // (parts * unit)) * unit
        pieces = [data[i:i + size] for i in range(0, len(data), size)]
    return pieces


def deliver_pdus(sender, text, coding, parts, ref, when, smsc):
    pieces = split_text(text, coding, parts)
    concat = len(pieces) > 1
    pdus = []
    for seq, piece in enumerate(pieces, 1):
        first = 0x04 | (0x40 if concat else 0)
        body = bytes([first]) + encode_address(sender) + bytes([0x00, 0x08 if coding == "ucs2" else 0x00])
        body += timestamp(when)
        udh = bytes([0x05, 0x00, 0x03, ref & 0xFF, len(pieces), seq]) if concat else b""
        if coding == "ucs2":
            ud = udh + piece
            udl = len(ud)
        else:
            header_septets = (len(udh) * 8 + 6) // 7
            fill = header_septets * 7 - len(udh) * 8
            ud = udh + pack_septets(piece, fill)
            udl = header_septets + len(piece)
        tpdu = body + bytes([udl]) + ud
        sca = semi_octets(smsc.lstrip("+"))
        pdu = bytes([len(sca) + 1, 0x91]) + sca + tpdu
        pdus.append((pdu.hex().upper(), len(tpdu)))
    return pdus


def decode_submit(hexpdu):
    data = bytes.fromhex(hexpdu)
    pos = 0
    sca_len = data[pos]
    sca = decode_semi_octets(data[pos + 2:pos + 1 + sca_len], 2 * (sca_len - 1)).rstrip("F") if sca_len else ""
    if sca_len and data[pos + 1] == 0x91:
        sca = "+" + sca
    pos += 1 + sca_len
    first = data[pos]
    pos += 1
    if first & 0x03 != 0x01:
        raise ValueError("not an SMS-SUBMIT")
    report = bool(first & 0x20)
    pos += 1  # message reference
    digits = data[pos]
    kind = data[pos + 1]
    number = decode_semi_octets(data[pos + 2:pos + 2 + (digits + 1) // 2], digits)
    if kind & 0x70 == 0x10:
        number = "+" + number
    pos += 2 + (digits + 1) // 2
    pos += 1  # protocol identifier
    dcs = data[pos]
    pos += 1
    vpf = (first >> 3) & 0x03
    pos += {0: 0, 2: 1, 1: 7, 3: 7}[vpf]
    udl = data[pos]
    ud = data[pos + 1:]
    concat = None
    header_len = 0
    if first & 0x40:
        header_len = ud[0] + 1
        i = 1
        while i < header_len:
            iei, length = ud[i], ud[i + 1]
            if iei == 0x00:
                concat = [ud[i + 2], ud[i + 3], ud[i + 4]]
            elif iei == 0x08:
                concat = [ud[i + 2] * 256 + ud[i + 3], ud[i + 4], ud[i + 5]]
            i += 2 + length
    alphabet = (dcs >> 2) & 0x03 if dcs & 0xC0 == 0 else (1 if dcs & 0x04 else 0)
    if alphabet == 2:
        coding, text = "ucs2", ud[header_len:udl].decode("utf-16-be")
    elif alphabet == 1:
        coding, text = "8bit", ud[header_len:udl].hex()
    else:
        header_septets = (header_len * 8 + 6) // 7
        fill = header_septets * 7 - header_len * 8
        coding = "gsm7"
        text = unpack_septets(ud[header_len:], fill, udl - header_septets)
    return {"number": number, "text": text, "coding": coding, "concat": concat, "smsc": sca, "report": report}


def status_report_pdu(reference, number, status, sent, done, smsc):
    tpdu = bytes([0x06, reference & 0xFF]) + encode_address(number) + timestamp(sent) + timestamp(done)
    tpdu += bytes([status & 0xFF])
    sca = semi_octets(smsc.lstrip("+"))
    pdu = bytes([len(sca) + 1, 0x91]) + sca + tpdu
    return pdu.hex().upper(), len(tpdu)


# --- the modem -----------------------------------------------------------------------------------

class Modem:
    def __init__(self, master, slave, args):
        self.master = master
        self.slave = slave
        self.args = args
        self.echo = True
        self.buffer = b""
        self.pdu_length = None  # set while the modem waits for the PDU of AT+CMGS
        self.storage = {}  # index -> (stat, hexpdu, tpdu_length)
        self.unsolicited = []
        self.reject_error = None
        self.mute = None
        self.mute_seconds = 0
        self.silent_until = None
        self.started = time.monotonic()
        self.reference = 0
        self.sms_ref = 1
        self.reports = "delivered"
        self.delayed = None  # (when, reply) of a send answered later

    def write(self, text):
        if isinstance(text, str):
            text = text.encode("latin-1")
        if self.args.transcript:
            self.trace(b"<< " + text)
        try:
            os.write(self.master, text)
        except OSError:
            pass

    def trace(self, line):
        stamp = ("%8.3f " % (time.monotonic() - self.started)).encode()
        with open(self.args.transcript, "ab") as f:
            f.write(stamp + line.replace(b"\r", b"\\r").replace(b"\n", b"\\n") + b"\n")

    def reply(self, *lines, final="OK"):
        text = "".join("\r\n%s\r\n" % line for line in lines)
        self.write(text + "\r\n%s\r\n" % final)

    def idle(self):
        return (self.buffer == b"" and self.pdu_length is None and self.silent_until is None
                and self.delayed is None)

    def answer_delayed(self):
        if self.delayed is not None and time.monotonic() >= self.delayed[0]:
            reply, self.delayed = self.delayed[1], None
            self.reply(reply)
            if self.buffer:
                self.feed(b"")

    def flush_unsolicited(self):
        while self.unsolicited and self.idle():
            self.write("\r\n%s\r\n" % self.unsolicited.pop(0))

    def silence(self):
        if self.mute_seconds:
            self.silent_until = time.monotonic() + self.mute_seconds
        self.mute = None

    def wake_up(self):
        if self.silent_until is not None and time.monotonic() >= self.silent_until:
            self.silent_until = None
            self.buffer = b""
            self.pdu_length = None
            out({"event": "awake"})

    def feed(self, data):
        if self.args.transcript:
            self.trace(b">> " + data + (b" (ignored)" if self.silent_until else b""))
        if self.silent_until is not None:
            return
        self.buffer += data
        if self.delayed is not None:
            return  # the modem is busy with a send
        while True:
            if self.pdu_length is not None:
                for end in (b"\x1a", b"\x1b"):
                    if end in self.buffer:
                        pdu, _, self.buffer = self.buffer.partition(end)
                        self.finish_send(pdu.decode("latin-1").strip(), end == b"\x1a")
                        break
                else:
                    return
                continue
            if b"\r" not in self.buffer:
                return
            line, _, self.buffer = self.buffer.partition(b"\r")
            self.buffer = self.buffer.lstrip(b"\n")
            line = line.decode("latin-1").strip()
            if line.startswith("\x1a") or line.startswith("\x1b"):
                line = line[1:]
            if not line:
                continue
            if self.echo:
                self.write(line + "\r")
            if self.args.echo_commands:
                out({"event": "command", "line": line})
            self.command(line)

    def free_index(self):
        for i in range(1, CAPACITY + 1):
            if i not in self.storage:
                return i
        return None

    def command(self, line):
        upper = line.upper()
        if not upper.startswith("AT"):
            self.reply(final="ERROR")
            return
        cmd = upper[2:]
        if cmd in ("", "Z", "&F", "V1", "Q0", "+CMEE=1", "+CMEE=2", "&C1", "&D2", "+CMGF=0"):
            self.reply()
        elif cmd in ("E0", "E1"):
            self.echo = cmd == "E1"
            self.reply()
        elif cmd == "+CGMI":
            self.reply(self.args.manufacturer)
        elif cmd == "+CGMM":
            self.reply(self.args.model)
        elif cmd == "+CGMR":
            self.reply("1.0.7-sim")
        elif cmd in ("+CGSN", "+GSN"):
            self.reply(self.args.imei)
        elif cmd.startswith("+CFUN"):
            self.reply("+CFUN: 1") if cmd.endswith("?") else self.reply()
        elif cmd == "+CPIN?":
            self.reply("+CPIN: READY")
        elif cmd == "+CSCS=?":
            self.reply('+CSCS: ("GSM","IRA","UCS2")')
        elif cmd == "+CSCS?":
            self.reply('+CSCS: "GSM"')
        elif cmd.startswith("+CSCS="):
            self.reply()
        elif cmd == "+CSCA?":
            self.reply('+CSCA: "%s",%d' % (self.args.smsc, 145 if self.args.smsc.startswith("+") else 129))
        elif cmd == "+CPMS=?":
            self.reply('+CPMS: ("SM"),("SM"),("SM")')
        elif cmd.startswith("+CPMS"):
            used = len(self.storage)
            self.reply('+CPMS: %d,%d,%d,%d,%d,%d' % (used, CAPACITY, used, CAPACITY, used, CAPACITY))
        elif cmd == "+CNMI=?":
            self.reply("+CNMI: (0-2),(0-3),(0,2),(0-2),(0,1)")
        elif cmd.startswith("+CNMI="):
            self.reply()
        elif cmd == "+CMGF=?":
            self.reply("+CMGF: (0,1)")
        elif cmd.startswith("+CMGL="):
            lines = []
            for index in sorted(self.storage):
                stat, pdu, length = self.storage[index]
                lines += ["+CMGL: %d,%d,,%d" % (index, stat, length), pdu]
                self.storage[index] = (1, pdu, length)
            self.write("".join("\r\n%s" % l for l in lines) + ("\r\n" if lines else "") + "\r\nOK\r\n")
        elif cmd.startswith("+CMGR="):
            index = int(cmd[6:])
            if index not in self.storage:
                self.reply(final="+CMS ERROR: 321")
                return
            stat, pdu, length = self.storage[index]
            self.storage[index] = (1, pdu, length)
            self.reply("+CMGR: %d,,%d" % (stat, length), pdu)
        elif cmd.startswith("+CMGD="):
            index = int(cmd[6:].split(",")[0])
            if index in self.storage:
                del self.storage[index]
                out({"event": "deleted", "index": index})
                self.reply()
            else:
                self.reply(final="+CMS ERROR: 321")
        elif cmd.startswith("+CMGS="):
            if self.mute == "prompt":
                self.silence()
                out({"event": "swallowed", "pdu": None})
                return
            self.pdu_length = int(cmd[6:])
            self.write("\r\n> ")
        else:
            self.reply(final="ERROR")

    def finish_send(self, pdu, go):
        self.pdu_length = None
        if not go:
            self.reply()
            return
        if self.mute == "result":
            self.silence()
            out({"event": "swallowed", "pdu": pdu})
            return
        if self.reject_error is not None:
            out({"event": "rejected", "pdu": pdu})
            error, self.reject_error = self.reject_error, None
            self.write("\r\n+CMS ERROR: %d\r\n" % error)
            return
        event = {"event": "sent", "pdu": pdu}
        try:
            event.update(decode_submit(pdu))
        except (ValueError, IndexError, UnicodeDecodeError) as e:
            event["error"] = str(e)
        self.reference = (self.reference + 1) % 256
        event["reference"] = self.reference
        out(event)
        if event.get("report") and self.reports != "off" and "number" in event:
            now = datetime.datetime.now(datetime.timezone(datetime.timedelta(hours=7)))
            status = 0x00 if self.reports == "delivered" else 0x41
            pdu, length = status_report_pdu(self.reference, event["number"], status, now, now, self.args.smsc)
            index = self.free_index()
            if index is not None:
                self.storage[index] = (0, pdu, length)
                self.unsolicited.append('+CMTI: "SM",%d' % index)
                out({"event": "report", "reference": self.reference, "number": event["number"],
                     "status": status, "index": index})
        if self.mute == "answer":
            self.silence()
            out({"event": "swallowed", "pdu": pdu})
            return
        if self.args.send_seconds > 0:
            self.delayed = (time.monotonic() + self.args.send_seconds, "+CMGS: %d" % self.reference)
            return
        self.reply("+CMGS: %d" % self.reference)

    def control(self, request):
        cmd = request.get("cmd")
        if cmd == "deliver":
            when = datetime.datetime.fromisoformat(request.get("time", "2024-05-02T07:15:30+07:00"))
            pdus = deliver_pdus(request["sender"], request["text"], request.get("coding", "gsm7"),
                                request.get("parts", 0), request.get("ref", self.sms_ref), when, self.args.smsc)
            self.sms_ref += 1
            indexes = []
            for pdu, length in pdus:
                index = self.free_index()
                self.storage[index] = (0, pdu, length)
                indexes.append(index)
                if request.get("notify", True):
                    self.unsolicited.append('+CMTI: "SM",%d' % index)
            out({"event": "stored", "indexes": indexes})
        elif cmd == "reports":
            self.reports = request.get("mode", "delivered")
        elif cmd == "reject_next_send":
            self.reject_error = int(request.get("error", 500))
        elif cmd == "mute_next_send":
            self.mute = request.get("stage", "result")
            self.mute_seconds = float(request.get("seconds", 0))
        elif cmd == "unplug":
            self.unplug()
        elif cmd == "plug":
            self.plug()
        elif cmd == "quit":
            return False
        return True

    def unplug(self):
        if self.master is None:
            return
        if self.args.link and os.path.islink(self.args.link):
            os.unlink(self.args.link)
        os.close(self.master)
        os.close(self.slave)
        self.master = self.slave = None
        self.buffer = b""
        self.pdu_length = None
        self.mute = None
        self.silent_until = None
        self.delayed = None
        out({"event": "unplugged"})

    def plug(self):
        if self.master is not None:
            return
        self.master, self.slave = open_port(self.args.link)
        self.echo = True
        out({"event": "plugged", "device": os.ttyname(self.slave)})


def open_port(link):
    try:
        master, slave = pty.openpty()
    except OSError as e:
        # a container without /dev/pts: say what is missing instead of a traceback
        message = ("no pseudo-terminal for the simulated modem (%s): /dev/pts is not mounted; "
                   "mount it with: mount -t devpts devpts /dev/pts" % e.strerror)
        out({"event": "error", "message": message})
        sys.stderr.write("atmodemsim: " + message + "\n")
        sys.exit(2)
    tty.setraw(slave)
    # The slave stays open here too, so the port survives the program closing and reopening it.
    if link:
        if os.path.islink(link):
            os.unlink(link)
        os.symlink(os.ttyname(slave), link)
    return master, slave


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--manufacturer", default="Hadirama Test")
    parser.add_argument("--model", default="SIM-900 Sim")
    parser.add_argument("--imei", default="356938035643809")
    parser.add_argument("--smsc", default="+6281100000")
    parser.add_argument("--transcript", help="append every byte read and written to this file")
    parser.add_argument("--echo-commands", action="store_true", help="report each command line on stdout")
    parser.add_argument("--send-seconds", type=float, default=0.0, help="how long each send takes")
    parser.add_argument("--link", help="a symbolic link to the port that follows it across unplug and plug")
    args = parser.parse_args()

    master, slave = open_port(args.link)
    device = os.ttyname(slave)
    modem = Modem(master, slave, args)
    out({"event": "ready", "device": device})

    stdin = sys.stdin.fileno()
    pending = b""
    running = True
    while running:
        ports = [modem.master] if modem.master is not None else []
        readable, _, _ = select.select(ports + [stdin], [], [], 0.01 if modem.delayed else 0.05)
        if modem.master is not None and modem.master in readable:
            try:
                data = os.read(modem.master, 4096)
            except OSError:
                data = b""
            if data:
                modem.feed(data)
        if stdin in readable:
            data = os.read(stdin, 4096)
            if not data:
                break
            pending += data
            while b"\n" in pending:
                line, _, pending = pending.partition(b"\n")
                if line.strip():
                    running = modem.control(json.loads(line)) and running
                    out({"event": "done"})
        if modem.master is not None:
            modem.answer_delayed()
            modem.wake_up()
            modem.flush_unsolicited()
    modem.unplug()


if __name__ == "__main__":
    main()
