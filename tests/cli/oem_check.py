#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""veldarin-flight's OEM files read by a reader of their own, written from CCSDS 502.0-B-2
(Orbit Data Messages, OEM version 2.0, KVN) and not from the program's code: the header,
the metadata block and the data lines in their order, each keyword's value, the epochs'
format and their order, the line lengths; then every state against the CSV of the same
flight, to the last digit, after m -> km. The reader is shown to refuse broken files too.

Usage: oem_check.py VELDARIN_FLIGHT"""

import csv
import datetime
import decimal
import os
import re
import subprocess
import sys
import tempfile
import time

decimal.getcontext().prec = 60
D = decimal.Decimal

EPOCH = re.compile(r"^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?Z?$")
EPOCH_DOY = re.compile(r"^(\d{4})-(\d{3})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?Z?$")
REAL = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$")
KVN = re.compile(r"^([A-Z][A-Z0-9_]*)\s*=\s*(\S(?:.*\S)?)$")

# The values 502.0-B-2 (Annex A) names for these keywords.
REF_FRAMES = {"EME2000", "GCRF", "GRC", "ICRF", "ITRF2000", "ITRF-93", "ITRF-97", "MCI", "TDR", "TEME", "TOD"}
TIME_SYSTEMS = {"GMST", "GPS", "MET", "MRT", "SCLK", "TAI", "TCB", "TDB", "TCG", "TT", "UT1", "UTC"}
# The metadata's keywords in their fixed order, and whether each must be there.
METADATA = [("OBJECT_NAME", True), ("OBJECT_ID", True), ("CENTER_NAME", True), ("REF_FRAME", True),
            ("REF_FRAME_EPOCH", False), ("TIME_SYSTEM", True), ("START_TIME", True),
            ("USEABLE_START_TIME", False), ("USEABLE_STOP_TIME", False), ("STOP_TIME", True),
            ("INTERPOLATION", False), ("INTERPOLATION_DEGREE", False)]


class Broken(Exception):
    pass


def moment(text):
    """An epoch as (whole seconds since 1970 with every day 86400 s, the exact fraction)."""
    m = EPOCH.match(text)
    if m:
        y, mo, d, h, mi, s, f = m.groups()
        try:
            day = datetime.date(int(y), int(mo), int(d))
        except ValueError as e:
            raise Broken(f"epoch {text!r}: {e}")
    else:
        m = EPOCH_DOY.match(text)
        if not m:
            raise Broken(f"epoch {text!r} is neither YYYY-MM-DDThh:mm:ss[.d] nor YYYY-DDDThh:mm:ss[.d]")
        y, doy, h, mi, s, f = m.groups()
        day = datetime.date(int(y), 1, 1) + datetime.timedelta(days=int(doy) - 1)
    if int(h) > 23 or int(mi) > 59 or int(s) > 60:
        raise Broken(f"epoch {text!r}: no such time of day")
    days = (day - datetime.date(1970, 1, 1)).days
    return days * 86400 + int(h) * 3600 + int(mi) * 60 + int(s), D("0." + (f or "0"))


def seconds_between(start, later):
    (a, af), (b, bf) = moment(start), moment(later)
    return D(b - a) + bf - af


def real(text, what):
    if not REAL.match(text):
        raise Broken(f"{what}: {text!r} is not a number of KVN")
    return D(text)


def read_oem(text):
    """The OEM's keywords and data lines; raises Broken at the first fault of its grammar."""
    if not text.endswith(("\n", "\r")):
        raise Broken("the last line has no end")
    lines = []
    for number, line in enumerate(re.split(r"\r\n|\r|\n", text)[:-1], 1):  # the three line ends allowed
        if len(line) > 254:
            raise Broken(f"line {number} is longer than 254 characters")
        if any(ord(c) < 32 or ord(c) > 126 for c in line):
            raise Broken(f"line {number} is not printable ASCII")
        if line.strip():
            lines.append((number, line.strip()))
    pos = 0

    def peek():
        return lines[pos][1] if pos < len(lines) else None

    def take_kvn(keyword):
        nonlocal pos
        if pos >= len(lines):
            raise Broken(f"the file ends before {keyword}")
        number, line = lines[pos]
        m = KVN.match(line)
        if not m or m.group(1) != keyword:
            raise Broken(f"line {number}: {keyword} expected, not {line!r}")
        pos += 1
        return m.group(2)

    def take_comments():
        nonlocal pos
        while peek() is not None and (peek() == "COMMENT" or peek().startswith("COMMENT ")):
            pos += 1

    header = {}
    header["CCSDS_OEM_VERS"] = take_kvn("CCSDS_OEM_VERS")
    take_comments()
    header["CREATION_DATE"] = take_kvn("CREATION_DATE")
    header["ORIGINATOR"] = take_kvn("ORIGINATOR")
    if header["CCSDS_OEM_VERS"] != "2.0":
        raise Broken(f"CCSDS_OEM_VERS is {header['CCSDS_OEM_VERS']}, not 2.0")
    moment(header["CREATION_DATE"])

    segments = []
    while pos < len(lines):
        if peek() != "META_START":
            raise Broken(f"line {lines[pos][0]}: META_START expected, not {peek()!r}")
        pos += 1
        take_comments()
        meta = {}
        for keyword, needed in METADATA:
            m = KVN.match(peek() or "")
            if m and m.group(1) == keyword:
                meta[keyword] = take_kvn(keyword)
            elif needed:
                raise Broken(f"line {lines[pos][0] if pos < len(lines) else 'end'}: {keyword} expected, "
                             f"not {peek()!r}")
        if peek() != "META_STOP":
            raise Broken(f"META_STOP expected, not {peek()!r}")
        pos += 1
        if meta["REF_FRAME"] not in REF_FRAMES:
            raise Broken(f"REF_FRAME {meta['REF_FRAME']} is not one of 502.0-B-2")
        if meta["TIME_SYSTEM"] not in TIME_SYSTEMS:
            raise Broken(f"TIME_SYSTEM {meta['TIME_SYSTEM']} is not one of 502.0-B-2")
        start, stop = meta["START_TIME"], meta["STOP_TIME"]
        if seconds_between(start, stop) < 0:
            raise Broken("STOP_TIME is before START_TIME")

        take_comments()
        data = []
        while peek() is not None and peek() != "META_START" and not peek().startswith("COVARIANCE_START"):
            number, line = lines[pos]
            fields = line.split()
            if len(fields) not in (7, 10):
                raise Broken(f"line {number}: an epoch and 6 or 9 numbers, not {len(fields)} fields")
            after = seconds_between(start, fields[0])
            state = [real(f, f"line {number}") for f in fields[1:]]
            if data and after <= data[-1][0]:
                raise Broken(f"line {number}: the epoch {fields[0]} does not come after the one before it")
            if after < 0 or seconds_between(fields[0], stop) < 0:
                raise Broken(f"line {number}: the epoch {fields[0]} is outside START_TIME..STOP_TIME")
            data.append((after, state, fields[0]))
            pos += 1
        if not data:
            raise Broken("a segment without data lines")
        segments.append((meta, data))
    if not segments:
        raise Broken("no segment")
    return header, segments


def run(flight, args, env=None):
    return subprocess.run([flight] + args, capture_output=True, text=True, env=env)


def check_flight(flight, folder, options, epoch, status):
    """One flight's OEM against its CSV."""
    env = dict(os.environ, SOURCE_DATE_EPOCH="1798934400")  # 2027-01-03T00:00:00
    oem_path, csv_path = os.path.join(folder, "f.oem"), os.path.join(folder, "f.csv")
    r_oem = run(flight, options + ["--format", "oem", "--epoch", epoch, "-o", oem_path], env)
    r_csv = run(flight, options + ["--format", "csv", "-o", csv_path], env)
    what = " ".join(options) or "the example flight"
    assert r_oem.returncode == status == r_csv.returncode, (what, r_oem, r_csv)
    assert r_oem.stdout == r_csv.stdout, what  # the same summary line
    with open(oem_path, encoding="ascii", newline="") as f:
        text = f.read()
    assert "\r" not in text, what  # ours end in LF alone
    header, segments = read_oem(text)
    assert header["CREATION_DATE"] == "2027-01-03T00:00:00", header
    assert len(segments) == 1, what
    meta, data = segments[0]
    assert (meta["CENTER_NAME"], meta["REF_FRAME"], meta["TIME_SYSTEM"]) == ("EARTH", "EME2000", "UTC"), meta
    assert moment(meta["START_TIME"]) == moment(epoch), (meta, epoch)
    assert data[0][2] == meta["START_TIME"] and data[-1][2] == meta["STOP_TIME"], what

    with open(csv_path, newline="") as f:
        rows = list(csv.DictReader(f))
    # A crossing on an output point's moment is one state of the OEM.
    once = [row for k, row in enumerate(rows) if k == 0 or D(row["time_s"]) != D(rows[k - 1]["time_s"])]
    assert len(once) == len(data), (what, len(once), len(data))
    km = D("0.001")
    for row, (after, state, epoch_text) in zip(once, data):
        assert after == D(row["time_s"]), (what, epoch_text, row["time_s"])
        # A planar flight has no z columns: its plane is the frame's x-y plane.
        expected = [D(row["x_m"]) * km, D(row["y_m"]) * km, D(row.get("z_m", "0")) * km,
                    D(row["vx_m_s"]) * km, D(row["vy_m_s"]) * km, D(row.get("vz_m_s", "0")) * km]
        assert state == expected, (what, epoch_text, state, expected)
    return text, len(data), len(rows) - len(once)


def expect_broken(text, change, why):
    try:
        read_oem(change(text))
    except Broken:
        return
    raise AssertionError(f"the reader took a file with {why}")


def main():
    flight = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        flights = [
            ([], "2027-01-03T12:00:00.25", 0),  # the target's crossing between two points
            (["--tetta", "0", "--model", "variable", "--accuracy", "6", "--discret", "9", "--dmdt", "0.01",
              "--ve", "3000"], "2027-12-31T23:00:00", 3),  # out of fuel, over the year's end
            (["--v", "7000", "--surface-radius", "6378137"], "2028-02-28T23:59:59.999999999", 7),
            (["--discret", "0", "--radius-end", "6.6e6"], "2024-06-30T23:59:59Z", 0),
            (["--steering", "prograde", "--shadow", "--j2", "--target-a", "7e6", "--target-e-tol", "0.1", "--discret",
              "7"],
             "1999-12-31T18:00:00.5", 8),
            (["--steering", "prograde", "--inclination", "28.5", "--raan", "40", "--radius-end", "6.7e6"],
             "2027-03-20T15:00:00", 0),  # in 3-D
        ]
        example = None
        for options, epoch, status in flights:
            text, states, merged = check_flight(flight, folder, options, epoch, status)
            example = example or text
            print(f"ok {' '.join(options) or 'example flight'}: {states} states, {merged} crossings on a point")

        # Without SOURCE_DATE_EPOCH the creation date is now, in UTC.
        env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        before = int(time.time())
        r = run(flight, ["--format", "oem", "--epoch", "2027-01-03T00:00:00", "--radius-end", "6.7e6"], env)
        after = int(time.time())
        assert r.returncode == 0, r
        created = moment(read_oem(r.stdout)[0]["CREATION_DATE"])[0]
        assert before <= created <= after, (before, created, after)
        assert r.stderr.startswith("end=radius"), r.stderr  # the summary leaves stdout to the OEM

        # The reader refuses what 502.0-B-2 does not allow.
        lines = example.split("\n")
        first_data = lines.index("META_STOP") + 2
        broken = [
            (lambda t: t.replace("CCSDS_OEM_VERS = 2.0\n", ""), "no version"),
            (lambda t: t.replace("ORIGINATOR", "ORIGIN"), "a misspelt keyword"),
            (lambda t: t.replace("OBJECT_ID = VELDARIN\n", ""), "no OBJECT_ID"),
            (lambda t: t.replace("REF_FRAME = EME2000", "REF_FRAME = J2000"), "a frame not of the standard"),
            (lambda t: t.replace("TIME_SYSTEM = UTC\nSTART_TIME", "START_TIME").replace(
                "STOP_TIME", "TIME_SYSTEM = UTC\nSTOP_TIME", 1), "keywords out of order"),
            (lambda t: t.replace("META_STOP\n", ""), "no META_STOP"),
            (lambda t: "\n".join(lines[:first_data + 2] + [lines[first_data + 1]] + lines[first_data + 2:]),
             "an epoch twice"),
            (lambda t: "\n".join(lines[:first_data] + [lines[first_data + 1], lines[first_data]] +
                                 lines[first_data + 2:]), "epochs going back"),
            (lambda t: t.replace(lines[first_data], lines[first_data] + " 1"), "a field too many"),
            (lambda t: t.replace(lines[first_data], lines[first_data].replace("T12:", " 12:")), "a bad epoch"),
            (lambda t: t.replace(lines[first_data], lines[first_data].replace(" 0 ", " 0,0 ", 1)), "a bad number"),
            (lambda t: t.replace("2027-01-03T12:00:00.250", "2027-02-30T12:00:00.250"), "no such day"),
        ]
        for change, why in broken:
            expect_broken(example, change, why)
        print(f"ok the reader refuses {len(broken)} kinds of broken files")
    print("oem_check: every check passed")


if __name__ == "__main__":
    main()
