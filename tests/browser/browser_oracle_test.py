#!/usr/bin/env python3
"""A real browser decides which pictures a rewritten CSV shows.

For every folder name below, a package is built (goods.csv naming D:\\旧店\\<name>\\…, the
pictures in <name>/ beside it) and picrelink-cli auto runs three times: where the package was
unpacked, after the package has moved to another folder, and once more in the same place
(which must change nothing). After each run the CSV is read back as a CSV reader reads it,
its descriptions go into one page beside the CSV, and headless chromium loads that page (one
chromium start for every package's page of a state, framed in one page): the pictures it shows
(naturalWidth > 0) must be the pictures the run says it found, and a run that exits 0 must
leave no picture unshown. `check --json` is held to the same count. Every row must keep its
fields, the third run must leave the CSV's bytes as they were.

Before the cases, the oracle checks itself on a package that needs no run: every picture it
names is shown, and one picture deleted shows one fewer and is caught.

usage: browser_oracle_test.py PICRELINK_CLI [--chromium PATH] [--only ID ...] [--keep] [--jobs N]
"""

import argparse
import concurrent.futures
import csv
import html
import html.parser
import io
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zlib


# (id, the pictures' folder name). The folders the package is unpacked into and moved to hold
# the name too, so that the character stands in the new folder of every run. A quotation mark
# cannot stand in a Windows folder: there only the folders above the package hold it, and what
# the run writes for it must neither end the src attribute nor the CSV's field.
CASES = [
    ("plain", "普通"),
    ("space", "图 片"),
    ("amp", "A&B"),
    ("hash", "图#2"),
    ("pct41", "x%41y"),
    ("apos", "it's"),
    ("plus", "a+b"),
    ("semicolon", "a;b"),
    ("question", "图?1"),
    ("quote", '图"片,x'),
]

# The pictures' folder as the listing tool on Windows names it, where the case's name cannot be.
WINDOWS_NAME = {"quote": "图片", "question": "图片"}

OLD_PARENT = "D:\\旧店"
PACKAGE = "店铺"
CSV_NAME = "goods.csv"
ORACLE_PAGE = "__oracle.html"
HEADER = ["title", "description", "price"]
ITEMS = 3
CHROMIUM_TIMEOUT = 90
CLI_TIMEOUT = 60

# How a listing tool that serialises URLs itself writes them: non-ASCII and the characters a
# browser escapes in a path, percent-encoded; the rest of ASCII as it is.
URL_SAFE = "/:&'+;,=@!$()*~"


def png(width=2, height=2):
    """A tiny valid PNG: RGB, every pixel red."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


PNG = png()


# ----------------------------------------------------------------------------- the CSV

def csv_bytes(rows):
    text = io.StringIO(newline="")
    csv.writer(text, quoting=csv.QUOTE_ALL, lineterminator="\r\n").writerows(rows)
    return b"\xff\xfe" + text.getvalue().encode("utf-16-le")


def read_csv(path):
    """The rows as a CSV reader sees them: BOM checked, doubled quotes undone."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xff\xfe"):
        raise ValueError("the CSV no longer starts with FF FE")
    text = data[2:].decode("utf-16-le")
    return list(csv.reader(io.StringIO(text, newline=""), strict=True)), data


def old_references(name, item):
    """The <img> src values a listing tool wrote for one item, each naming its own picture."""
    folder = f"{OLD_PARENT}\\{name}"
    url_rest = f"旧店/{name}/item{item}"
    srcs = [
        f"{folder}\\item{item}\\1.jpg",
        f"file:///D:/{url_rest}/2.jpg",
        "file:///D:/" + urllib.parse.quote(f"{url_rest}/3.jpg", safe=URL_SAFE),
        f"file://localhost/D:/{url_rest}/4.jpg",
    ]
    if "&" in name:
        amp = name.replace("&", "&amp;")
        srcs.append(f"file:///D:/旧店/{amp}/item{item}/5.jpg")
        srcs.append(f"{OLD_PARENT}\\{amp}\\item{item}\\6.jpg")
    return srcs


def build_package(package, name):
    """goods.csv and the pictures; returns the rows written and how many <img> they hold."""
    rows = [HEADER]
    images = 0
    for item in range(1, ITEMS + 1):
        srcs = old_references(name, item)
        pictures = os.path.join(package, name, f"item{item}")
        os.makedirs(pictures)
        for number in range(1, len(srcs) + 1):
            with open(os.path.join(pictures, f"{number}.jpg"), "wb") as f:
                f.write(PNG)
        images += len(srcs)
        description = f"<p>宝贝 {item}</p>" + "".join(
            f'<img src="{src}" alt="{item}-{n}">' for n, src in enumerate(srcs, 1))
        rows.append([f"商品{item}", description, f"{item}9.00"])
    # A row without pictures whose other fields hold the CSV's own quote and comma.
    rows.append(['含"引号",逗号', "<p>没有图片</p>", "0"])
    with open(os.path.join(package, CSV_NAME), "wb") as f:
        f.write(csv_bytes(rows))
    return rows, images


class _Srcs(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.srcs = []

    def handle_starttag(self, tag, attrs):
        if tag == "img":
            self.srcs.append(dict(attrs).get("src"))


def srcs_of(rows):
    parser = _Srcs()
    for row in rows[1:]:
        parser.feed(row[1] if len(row) > 1 else "")
    parser.close()
    return parser.srcs


# ----------------------------------------------------------------------------- the oracle

# Each package's page reports to the page that frames them all, which --dump-dom prints: one
# chromium start looks at every package.
PAGE_SCRIPT = """
window.addEventListener('load', function () {
  var images = [];
  var all = document.querySelectorAll('div[data-row] img');
  for (var i = 0; i < all.length; i++) {
    var img = all[i];
    var row = img.closest('div[data-row]');
    images.push({row: row ? row.getAttribute('data-row') : null,
                 src: img.getAttribute('src'), resolved: img.src,
                 width: img.naturalWidth});
  }
  var loaded = images.filter(function (x) { return x.width > 0; }).length;
  parent.postMessage(JSON.stringify({frame: window.name, loaded: loaded,
                                     total: images.length, images: images}), '*');
});
"""

TOP_SCRIPT = """
var results = {};
window.addEventListener('message', function (event) {
  var result = JSON.parse(event.data);
  results[result.frame] = result;
  document.getElementById('oracle-result').textContent = JSON.stringify(results);
});
"""


def file_url(path):
    return "file://" + urllib.parse.quote(path)


class Oracle:
    def __init__(self, chromium, scratch):
        self.chromium = chromium
        self.scratch = scratch

    @staticmethod
    def page(rows):
        parts = ['<!DOCTYPE html><html><head><meta charset="utf-8"><title>oracle</title>',
                 f"<script>{PAGE_SCRIPT}</script></head><body>"]
        for number, row in enumerate(rows[1:], 1):
            parts.append(f'<div data-row="{number}">{row[1] if len(row) > 1 else ""}</div>\n')
        parts.append("</body></html>")
        return "".join(parts)

    def look(self, packages):
        """{package: rows} -> {package: what chromium showed, None when its page never
        reported}: each package's descriptions in a page beside its CSV, all of them loaded by
        one chromium."""
        work = tempfile.mkdtemp(prefix="oracle-", dir=self.scratch)
        frames = {f"p{number}": package for number, package in enumerate(packages)}
        pages = []
        try:
            top = ['<!DOCTYPE html><html><head><meta charset="utf-8">',
                   f"<script>{TOP_SCRIPT}</script></head><body><pre id=\"oracle-result\"></pre>"]
            for frame, package in frames.items():
                page = os.path.join(package, ORACLE_PAGE)
                with open(page, "w", encoding="utf-8") as f:
                    f.write(self.page(packages[package]))
                pages.append(page)
                top.append(f'<iframe name="{frame}" src="{html.escape(file_url(page))}"></iframe>')
            top.append("</body></html>")
            top_page = os.path.join(work, "top.html")
            with open(top_page, "w", encoding="utf-8") as f:
                f.write("".join(top))
            results = self._chromium(top_page, work)
        finally:
            for page in pages:
                if os.path.exists(page):
                    os.remove(page)
            shutil.rmtree(work, ignore_errors=True)
        return {package: results.get(frame) for frame, package in frames.items()}

    def _chromium(self, top_page, work):
        profile = os.path.join(work, "profile")
        env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=work, XDG_CACHE_HOME=work)
        command = [self.chromium, "--headless", "--no-sandbox", "--disable-gpu",
                   "--disable-dev-shm-usage", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", f"--user-data-dir={profile}",
                   "--virtual-time-budget=5000", "--dump-dom", file_url(top_page)]
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   stdin=subprocess.DEVNULL, env=env, start_new_session=True)
        try:
            out, err = process.communicate(timeout=CHROMIUM_TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            raise RuntimeError(f"chromium took more than {CHROMIUM_TIMEOUT} s")
        found = re.search(r'<pre id="oracle-result">(.*?)</pre>',
                          out.decode("utf-8", "replace"), re.S)
        if not found or not found.group(1).strip():
            tail = err.decode("utf-8", "replace")[-2000:]
            raise RuntimeError(f"chromium printed no result (status {process.returncode}):\n{tail}")
        return json.loads(html.unescape(found.group(1)))


# ----------------------------------------------------------------------------- the runs

def run_cli(cli, *args):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    done = subprocess.run([cli, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, env=env, timeout=CLI_TIMEOUT)
    stdout = done.stdout.decode("utf-8", "replace")
    try:
        report = json.loads(stdout) if stdout.strip() else None
    except json.JSONDecodeError:
        report = None
    return done.returncode, report, done.stderr.decode("utf-8", "replace").strip()


def found_of(report):
    if not report or not report.get("pictures"):
        return None
    return report["pictures"].get("found")


def verdict(expected_rows, rows, images, run_status, run_found, check_status, check_found, seen):
    """What is wrong with one CSV state; empty when nothing is."""
    problems = []
    if len(rows) != len(expected_rows):
        problems.append(f"{len(rows)} rows, {len(expected_rows)} expected")
    for number, (row, expected) in enumerate(zip(rows, expected_rows)):
        if len(row) != len(expected):
            problems.append(f"row {number}: {len(row)} fields, {len(expected)} expected")
        elif number == 0 and row != expected:
            problems.append(f"the header changed: {row}")
        elif (row[0], row[2]) != (expected[0], expected[2]):
            problems.append(f"row {number}: title and price {row[0]!r}, {row[2]!r}, "
                            f"{expected[0]!r}, {expected[2]!r} expected")
    if seen["total"] != images:
        problems.append(f"chromium sees {seen['total']} <img>, the CSV was given {images}")
    loaded = seen["loaded"]
    if run_found is not None and run_found != loaded:
        problems.append(f"auto says {run_found} found, chromium loaded {loaded}")
    if run_status == 0 and loaded != seen["total"]:
        problems.append(f"auto exits 0 but chromium loaded {loaded} of {seen['total']}")
    if check_found is None:
        problems.append(f"check reported no picture count (status {check_status})")
    elif check_found != loaded:
        problems.append(f"check says {check_found} found, chromium loaded {loaded}")
    if check_status == 0 and loaded != seen["total"]:
        problems.append(f"check exits 0 but chromium loaded {loaded} of {seen['total']}")
    return problems


STATES = ("unpacked", "moved", "again")


class Case:
    """One package through the three runs. run() makes a state and reads the CSV back; judge()
    holds it against what chromium showed."""

    def __init__(self, root, case_id, name):
        self.id, self.name = case_id, name
        self.base = os.path.join(root, case_id)
        self.package = os.path.join(self.base, "first " + name, PACKAGE)
        os.makedirs(self.package)
        self.expected_rows, self.images = build_package(self.package, WINDOWS_NAME.get(case_id, name))
        self.before = srcs_of(self.expected_rows)
        self.results = []
        self.error = None
        self.pending = None

    def run(self, cli, state):
        """The run for this state; returns the rows for the oracle, or None when the CSV cannot be
        read back (the case stops there)."""
        if state == "moved":
            second = os.path.join(self.base, "second " + self.name)
            os.makedirs(second)
            os.rename(self.package, os.path.join(second, PACKAGE))
            self.package = os.path.join(second, PACKAGE)
        csv_path = os.path.join(self.package, CSV_NAME)
        with open(csv_path, "rb") as f:
            bytes_before = f.read()
        status, report, stderr = run_cli(cli, "auto", "--json", self.package)
        result = {"state": state, "status": status, "report": report, "stderr": stderr,
                  "before": self.before, "seen": None, "after": [], "check": (None, None)}
        self.results.append(result)
        try:
            rows, data = read_csv(csv_path)
        except (ValueError, csv.Error, UnicodeDecodeError) as e:
            result["problems"] = [f"the CSV cannot be read back: {e}"]
            return None
        check_status, check_report, _ = run_cli(cli, "check", "--json", csv_path)
        result["check"] = (check_status, found_of(check_report))
        self.pending = (rows, data != bytes_before)
        return rows

    def judge(self, seen):
        result = self.results[-1]
        rows, changed = self.pending
        report = result["report"]
        problems = verdict(self.expected_rows, rows, self.images, result["status"],
                           found_of(report), *result["check"], seen)
        if result["state"] == "again" and changed:
            problems.append("the third run changed the CSV")
        if result["state"] != "again" and report is None:
            problems.append(f"auto printed no report (status {result['status']})")
        result.update(problems=problems, seen=seen, after=[i["src"] for i in seen["images"]])
        self.before = result["after"]

    def failed(self):
        return self.error is not None or any(r.get("problems") for r in self.results)


def run_cases(cli, oracle, root, cases, jobs):
    """Every case through the three states: the runs side by side, then one chromium for all."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        live = list(cases)
        for state in STATES:
            rows_of = {}
            for case, future in [(c, pool.submit(c.run, cli, state)) for c in live]:
                try:
                    rows = future.result()
                except Exception as e:  # a case that cannot be run fails alone
                    case.error = f"{state}: {type(e).__name__}: {e}"
                    continue
                if rows is not None:
                    rows_of[case.package] = (case, rows)
            try:
                seen = oracle.look({package: rows for package, (_, rows) in rows_of.items()})
            except RuntimeError as e:
                for case, _ in rows_of.values():
                    case.error = f"{state}: {e}"
                return
            live = []
            for package, (case, _) in rows_of.items():
                if seen[package] is None:
                    case.error = f"{state}: chromium reported nothing for {package}"
                    continue
                case.judge(seen[package])
                live.append(case)


# ----------------------------------------------------------------------------- the oracle's own check

def oracle_self_check(oracle, root):
    """A package whose descriptions already name their pictures where they are: chromium must
    show them all, and one fewer once a picture is gone, which the verdict must catch."""
    package = os.path.join(root, "self-check", PACKAGE)
    folder = os.path.join(package, "普通")
    os.makedirs(os.path.join(folder, "item1"))
    srcs = [folder + "\\item1\\1.jpg",
            "file:///" + urllib.parse.quote(folder.lstrip("/") + "/item1/2.jpg"),
            "file://" + folder + "/item1/3.jpg"]
    for number in range(1, len(srcs) + 1):
        with open(os.path.join(folder, "item1", f"{number}.jpg"), "wb") as f:
            f.write(PNG)
    rows = [HEADER, ["商品", "".join(f'<img src="{s}">' for s in srcs), "1"]]
    with open(os.path.join(package, CSV_NAME), "wb") as f:
        f.write(csv_bytes(rows))
    rows, _ = read_csv(os.path.join(package, CSV_NAME))
    problems = []
    whole = oracle.look({package: rows})[package]
    if whole is None:
        return ["chromium reported nothing for a plain page"]
    if (whole["loaded"], whole["total"]) != (3, 3):
        problems.append(f"all pictures present: chromium loaded {whole['loaded']} of "
                        f"{whole['total']}, 3 of 3 expected: {whole['images']}")
    if verdict(rows, rows, 3, 0, 3, 0, 3, whole):
        problems.append("all pictures present: the verdict finds a fault")
    os.remove(os.path.join(folder, "item1", "2.jpg"))
    short = oracle.look({package: rows})[package]
    if short is None:
        return ["chromium reported nothing for a plain page"]
    if (short["loaded"], short["total"]) != (2, 3):
        problems.append(f"one picture deleted: chromium loaded {short['loaded']} of "
                        f"{short['total']}, 2 of 3 expected")
    if not verdict(rows, rows, 3, 0, 3, 0, 3, short):
        problems.append("one picture deleted: the verdict does not catch it")
    if os.path.exists(os.path.join(package, ORACLE_PAGE)):
        problems.append("the oracle page was left in the package")
    return problems


# ----------------------------------------------------------------------------- the report

def report_table(cases):
    head = ("case", "folder", "state", "auto", "outcome", "found", "check", "chromium", "result")
    table = [head]
    for case in cases:
        for r in case.results:
            if "problems" not in r:
                continue
            report = r["report"] or {}
            seen = r["seen"]
            found = found_of(report)
            check_status, check_found = r["check"]
            table.append((case.id, case.name, r["state"], str(r["status"]),
                          str(report.get("outcome", "-")),
                          "-" if found is None else str(found),
                          f"{'-' if check_found is None else check_found} ({check_status})",
                          f"{seen['loaded']}/{seen['total']}" if seen else "-",
                          "FAIL" if r["problems"] else "pass"))
        if case.error:
            table.append((case.id, case.name, "-", "-", "-", "-", "-", "-", "FAIL (error)"))
    widths = [max(_width(row[i]) for row in table) for i in range(len(head))]
    return "\n".join("  ".join(cell + " " * (w - _width(cell)) for cell, w in zip(row, widths))
                     for row in table)


def _width(text):
    return sum(2 if ord(c) > 0x2E7F else 1 for c in text)


def report_failures(cases, root):
    """Each failing state with every <img>: its src before and after the run and what chromium
    made of it. Rows whose pictures fared as the first row's did are not repeated."""
    # The temporary folder's own name, shortened: "/tmp/$T/…" and "file:///tmp/$T/…" stay
    # what they are, and a URL that lost a slash still shows it ("file://tmp/$T/…").
    def short(text):
        return None if text is None else str(text).replace(os.path.basename(root), "$T")

    lines = []
    for case in cases:
        if case.error:
            lines.append(f"\n== {case.id} ({case.name}): {short(case.error)}")
        for r in case.results:
            if not r.get("problems"):
                continue
            lines.append(f"\n== {case.id} ({case.name}), {r['state']}: auto status {r['status']}")
            lines.extend(f"   - {short(problem)}" for problem in r["problems"])
            if r["stderr"]:
                lines.append("   auto's stderr: " + short(r["stderr"]).replace("\n", "\n      "))
            report = r["report"] or {}
            if report:
                lines.append(f"   old folder {short(report.get('old_folder'))} -> new folder "
                             f"{short(report.get('new_folder'))}; rewritten "
                             f"{(report.get('rewritten') or {}).get('total')}, respelled "
                             f"{(report.get('respelled') or {}).get('total')}, leftovers "
                             f"{(report.get('leftovers') or {}).get('count')}")
            if not r["seen"]:
                continue
            rows = {}
            for number, image in enumerate(r["seen"]["images"]):
                before = r["before"][number] if number < len(r["before"]) else None
                rows.setdefault(image["row"], []).append((image, before))
            shown = first_row = None
            for row, images in rows.items():
                # The same pictures of another item, fared alike: said once.
                fate = [(i["width"] > 0, re.sub(r"item\d+", "item#", str(b)),
                         re.sub(r"item\d+", "item#", str(i["src"]))) for i, b in images]
                if shown is not None and fate == shown:
                    lines.append(f"   row {row}: as row {first_row}, picture for picture")
                    continue
                if shown is None:
                    shown, first_row = fate, row
                lines.append(f"   row {row}:")
                for image, before in images:
                    mark = "loaded" if image["width"] > 0 else "NOT LOADED"
                    pad = " " * (len(mark) + 2)
                    lines.append(f"     [{mark}] before:   {short(before)}")
                    lines.append(f"     {pad} after:    {short(image['src'])}")
                    lines.append(f"     {pad} chromium: {short(image['resolved'])}")
    return "\n".join(lines)


# ----------------------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("cli", help="picrelink-cli")
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--only", action="append", metavar="ID",
                        help="run this case alone (repeatable): " + ", ".join(c for c, _ in CASES))
    parser.add_argument("--keep", action="store_true", help="keep the packages and say where")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2,
                        help="runs side by side (default: one per processor)")
    args = parser.parse_args()

    cli = os.path.abspath(args.cli)
    if not os.access(cli, os.X_OK):
        print(f"error: {cli} is not a program", file=sys.stderr)
        return 1
    chromium = shutil.which(args.chromium)
    if not chromium:
        print(f"error: {args.chromium} not found; scripts/setup.sh installs it (Debian package "
              "chromium)", file=sys.stderr)
        return 1
    chosen = [c for c in CASES if not args.only or c[0] in args.only]
    if not chosen:
        print("error: no such case", file=sys.stderr)
        return 2

    start = time.monotonic()
    root = tempfile.mkdtemp(prefix="picrelink-browser-")
    scratch = os.path.join(root, "scratch")
    os.makedirs(scratch)
    oracle = Oracle(chromium, scratch)
    try:
        oracle_problems = oracle_self_check(oracle, root)
        if oracle_problems:
            print("The oracle itself is not sound:")
            for problem in oracle_problems:
                print(f"  - {problem}")
            return 1
        print("Oracle self-check: every picture shown, one deleted picture caught.\n")
        cases = [Case(root, case_id, name) for case_id, name in chosen]
        run_cases(cli, oracle, root, cases, args.jobs)
    finally:
        if args.keep:
            print(f"packages kept in {root}")
        else:
            shutil.rmtree(root, ignore_errors=True)

    print(report_table(cases))
    failures = report_failures(cases, root)
    if failures:
        print(f"\n$T stands for {os.path.basename(root)}")
        print(failures)
    failed = sum(1 for case in cases if case.failed())
    print(f"\n{len(cases) - failed} of {len(cases)} cases pass "
          f"({time.monotonic() - start:.1f} s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
