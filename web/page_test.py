#!/usr/bin/env python3
"""Drives the web page in headless Chromium and checks that what it offers for
download is, byte for byte, what the native programs write for the same input
and options; that diagnostics appear as the programs print them; and that the
page renders.

    page_test.py --web build-web/web --bin build/bin [--screenshot page.png]

Exit status 0 when every check passes, 1 when one fails, 77 when Chromium,
its driver or selenium is not available.
"""
import argparse
import base64
import functools
import gzip
import http.server
import random
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP = 77

# Fixtures written for these checks. Each srcpack option changes the packed
# bytes of OPTIONS_ASM, so a control the page ignored shows as a difference.
OPTIONS_ASM = b"""; Options check: blank lines, a long comment, case and precedence.

; This comment is long enough that it has to be wrapped to fit the calculator screen when comments are re-wrapped.
Start:  ld a,1+2*3
        ld b,@17
        org 9D95h
Loop:   djnz loop
loop:   jr Loop
        ret
"""
ERRORS_ASM = b"""; Source with lines srcpack cannot convert.
        ld a,1
#include "missing.inc"
        ld (ix+),a
        frobnicate a
        ret
"""
EQUATES_INC = b"""; small include file of equates
kEnter   equ 5
OP1      equ $8478
_GetKey  equ 4972h
set      equ 1
bad line here
"""

# Numbers wider than 32 bits: the page's programs must cut them as the native ones do.
WIDE_ASM = b"""        ld hl,100000001h
        ld de,123456789ABh
        .dw 4294967297, 0FFFFFFFFFh
x = 99999999999
"""
WIDE_INC = b"""big1 equ 100000000h
big2 equ $123456789AB
big3 equ 4294967297
big4 = 80000000h
"""

# An include file of code, not equates: packed like any source.
MACROS_INC = b"""; shared routines
PutHex:  push af
         rrca
         call PutNibble
         pop af
PutNibble:
         and 0Fh
         ret
"""

# Packed with -l: a warning at line 2 (the long comment), an error at line 4.
MIXED_ASM = b"""; Mixed messages.
; This comment is far longer than the sixty-four characters of a comment line on the calculator.
        ld a,1
        frobnicate
        ret
"""

# No text at all: what an editor never writes.
BINARY = bytes(random.Random(25).randrange(256) for _ in range(3000))

failures = []
seen_messages = []  # every message the native programs printed for the page's fixtures


def check(condition, what):
    if not condition:
        if len(what) > 600:
            what = what[:600] + " ..."
        failures.append(what)
        print(f"FAIL: {what}", flush=True)
    return condition


def find_tool(setting, names):
    value = os.environ.get(setting)
    if value:
        return value if shutil.which(value) else None
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


def native(bin_dir, program, args, files):
    """Runs a native program in a fresh directory holding `files` (name: bytes).
    Returns (status, stderr lines, {output name: bytes})."""
    with tempfile.TemporaryDirectory() as work:
        for name, data in files.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        # Started by its name alone, as the page starts it: messages that name the program match.
        run = subprocess.run([program] + args, executable=os.path.join(bin_dir, program), cwd=work,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        outputs = {}
        for name in sorted(os.listdir(work)):
            with open(os.path.join(work, name), "rb") as f:
                data = f.read()
            if files.get(name) != data:
                outputs[name] = data
        return run.returncode, run.stderr.decode("utf-8", "replace").splitlines(), outputs


SLOW_PREFIX = "/slow/"  # pages under it get page.js late: a choice made before it runs must count
SLOW_SECONDS = 1.5


def serve(directory):
    """Serves `directory` on 127.0.0.1; server.served lists the paths asked for, in order."""
    served = []

    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                          ".wasm": "application/wasm", ".js": "text/javascript",
                          ".webmanifest": "application/manifest+json"}

        def do_GET(self):
            served.append(self.path)
            if self.path.startswith(SLOW_PREFIX):
                self.path = "/" + self.path[len(SLOW_PREFIX):]
                if self.path.split("?")[0] == "/page.js":
                    time.sleep(SLOW_SECONDS)
            super().do_GET()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=directory))
    server.served = served
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def gzip_size(directory, paths):
    """The gzip -9 size of the files behind the served `paths`."""
    total = 0
    for path in paths:
        name = path.split("?")[0].lstrip("/") or "index.html"
        with open(os.path.join(directory, name), "rb") as f:
            total += len(gzip.compress(f.read(), 9))
    return total


def start_browser(chromium, chromedriver, profile, downloads):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for arg in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                f"--user-data-dir={profile}", "--window-size=1100,1600"]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(executable_path=chromedriver), options=options)
    driver.set_page_load_timeout(30)
    driver.set_script_timeout(30)
    return driver


class Page:
    """The page in the browser, driven through its controls."""

    def __init__(self, driver, url, timeout):
        self.driver = driver
        self.timeout = timeout
        self.waits = []  # seconds from choosing files to their results
        driver.get(url)
        # Settled once the page's script has run: the first conversion's state is set at once.
        from selenium.webdriver.support.ui import WebDriverWait
        WebDriverWait(driver, timeout, poll_frequency=0.02).until(
            lambda d: d.execute_script("return window.qrnEarly === null;"))
        self.settle()

    def settle(self):
        """Waits until no conversion is running; returns the number of the last one."""
        from selenium.webdriver.support.ui import WebDriverWait
        WebDriverWait(self.driver, self.timeout, poll_frequency=0.02).until(lambda d: d.execute_script(
            "return document.getElementById('results').dataset.state") in ("idle", "done", "cancelled"))
        return int(self.driver.execute_script("return document.getElementById('results').dataset.run || 0"))

    def set_options(self, options):
        """Sets the form controls; `options` maps control names to values (True
        or False for check boxes), and every control not named to its default."""
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
        defaults = {"mode": "auto", "format": "", "case": "", "precedence": "", "archive": False,
                    "blank-lines": False, "long-comments": False, "verbose": False, "strict": False, "name": ""}
        for name, default in defaults.items():
            value = options.get(name, default)
            control = self.driver.find_element(By.NAME, name)
            if isinstance(value, bool):
                if control.is_selected() != value:
                    control.click()
            elif control.tag_name == "select":
                if control.get_attribute("value") != value:
                    Select(control).select_by_value(value)
            elif control.get_attribute("value") != value:
                control.clear()
                control.send_keys(value)
                control.send_keys("\n")
        self.settle()

    def upload(self, paths, expand=True, read=True):
        from selenium.webdriver.common.by import By
        before = self.settle()
        # Listening after the page, this sees what is on the page once the
        # page has taken the new files: the earlier results must be gone.
        self.driver.execute_script("""
            window.staleResults = null;
            document.querySelector('input[type=file]').addEventListener('change', () => {
              window.staleResults = document.querySelectorAll('#outputs a[download], #outputs .msg').length;
            }, {once: true});""")
        self.driver.find_element(By.CSS_SELECTOR, "input[type=file]").send_keys("\n".join(paths))
        result = self.wait_after(before, expand, read)
        check(self.driver.execute_script("return window.staleResults;") == 0,
              "no results of earlier files are shown once new ones are chosen")
        return result

    def drop(self, name, data):
        before = self.settle()
        self.driver.execute_script("""
            const bytes = Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], arguments[0]));
            const target = document.getElementById('drop');
            for (const type of ['dragenter', 'dragover', 'drop'])
              target.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true, dataTransfer: transfer}));
        """, name, base64.b64encode(data).decode())
        return self.wait_after(before)

    def wait_after(self, before, expand=True, read=True):
        from selenium.webdriver.support.ui import WebDriverWait
        started = time.monotonic()
        WebDriverWait(self.driver, self.timeout, poll_frequency=0.02).until(lambda d: d.execute_script(
            "const r = document.getElementById('results');"
            "return r.dataset.state === 'done' && Number(r.dataset.run) > arguments[0];", before))
        self.waits.append(time.monotonic() - started)
        return self.results(expand) if read else None

    def expand_messages(self):
        """Shows every card's messages in full, through the cards' own buttons."""
        from selenium.webdriver.support.ui import WebDriverWait
        self.driver.execute_script("document.querySelectorAll('#outputs button.more').forEach((b) => b.click());")
        WebDriverWait(self.driver, self.timeout, poll_frequency=0.02).until(lambda d: d.execute_script(
            "return document.querySelector('#outputs button.more') === null;"))

    def results(self, expand=True):
        """The downloads ([(name, bytes)], in page order), the messages (the
        cards' in page order, each card's in full), the printed listings and
        the cards' exit statuses."""
        if expand:
            self.expand_messages()
        links = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            Promise.all(Array.from(document.querySelectorAll('#outputs a[download]'), async (a) => {
              const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
              let text = '';
              for (const b of bytes) text += String.fromCharCode(b);
              return [a.getAttribute('download'), btoa(text)];
            })).then(done, (e) => done(String(e)));
        """)
        check(isinstance(links, list), f"the download links can be read: {links}")
        # In page order; two files may give outputs of one name.
        downloads = [(name, base64.b64decode(data)) for name, data in (links if isinstance(links, list) else [])]
        messages = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#outputs .msg'), (e) =>"
            "  [e.querySelector('.kind').textContent, e.querySelector('.text').textContent]);")
        check(all(kind in ("error", "warning", "note") for kind, _ in messages),
              f"every message is labelled error, warning or note: {messages[:5]}")
        listings = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#outputs pre'), (e) => [e.dataset.file, e.textContent]);")
        statuses = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#outputs .card'), (e) => Number(e.dataset.status));")
        return downloads, messages, dict(listings), statuses


# Messages the programs print as notes (no fault), and the summary of
# repeated warnings, which stands for warnings: the kinds a card must show.
def note_texts(root):
    """A pattern of the notes the programs print, read from their sources: the
    string literals of every note_at, note_in and note call, printf's
    conversions standing for any text; literals too short to tell a message
    by are left out."""
    fragments = []
    for folder in ("common", "format", "pack", "unpack", "incpack"):
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if not name.endswith(".cpp") or name.endswith("_test.cpp") or (folder, name) == ("common", "diag.cpp"):
                continue
            with open(os.path.join(root, folder, name), encoding="utf-8") as f:
                source = f.read()
            for call in re.finditer(r"\bnote(?:_at|_in)?\((.*?)\);", source, re.S):
                for literal in re.findall(r'"((?:[^"\\]|\\.)*)"', call.group(1)):
                    text = literal.encode().decode("unicode_escape")
                    parts = re.split(r"%[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*))?(?:hh|h|ll|l|z|j|t)?[diouxXcsfgp%]", text)
                    if sum(len(p) for p in parts) >= 12:
                        fragments.append(".*?".join(re.escape(p) for p in parts))
    return re.compile("|".join(fragments))


NOTE_TEXTS = note_texts(ROOT)
WARNING_SUMMARY = re.compile(r": \d+ more warnings? like '.*' \(first at line \d+\)$")


def message_kind(line):
    if ": warning: " in line or WARNING_SUMMARY.search(line):
        return "warning"
    return "note" if NOTE_TEXTS.search(line) else "error"


def decided(native_result):
    """Whether a native run wrote nothing, so that a message decided it."""
    status, _, outputs = native_result
    return status != 0 and not any(outputs.values())


AT_LINE = re.compile(r"^.*?:\d+: ")


def card_order(stderr, decided=False):
    """A card's messages: errors first, then warnings, then notes, each in the
    program's order. `decided`: the run wrote nothing, and the message that
    decided it, the last error about no line (else the last error), comes first."""
    order = sorted(range(len(stderr)), key=lambda i: ("error", "warning", "note").index(message_kind(stderr[i])))
    errors = [i for i in range(len(stderr)) if message_kind(stderr[i]) == "error"]
    whole = [i for i in errors if not AT_LINE.match(stderr[i])]
    if decided and errors:
        first = (whole or errors)[-1]
        order = [first] + [i for i in order if i != first]
    return [stderr[i] for i in order]


def expect_same(label, page_result, native_results):
    """Compares the page's downloads and diagnostics with native runs, one per input."""
    downloads, diagnostics, _, statuses = page_result
    check(statuses == [status for status, _, _ in native_results],
          f"{label}: exit statuses {statuses}, native {[status for status, _, _ in native_results]}")
    want_downloads, want_diagnostics = [], []
    for status, stderr, outputs in native_results:
        # A failed run's empty file is not offered for download.
        want_downloads += [(n, d) for n, d in outputs.items() if status == 0 or d]
        want_diagnostics += [[message_kind(line), line] for line in card_order(stderr, decided((status, stderr, outputs)))]
        seen_messages.extend(stderr)
    check([n for n, _ in downloads] == [n for n, _ in want_downloads],
          f"{label}: downloads {[n for n, _ in downloads]}, native programs write {[n for n, _ in want_downloads]}")
    for (name, data), (_, want) in zip(downloads, want_downloads):
        check(data == want, f"{label}: {name} ({len(data)} bytes) differs from the native output ({len(want)} bytes)")
    differ = next((i for i, (a, b) in enumerate(zip(diagnostics, want_diagnostics)) if a != b),
                  min(len(diagnostics), len(want_diagnostics)))
    check(diagnostics == want_diagnostics,
          f"{label}: diagnostics from {differ} on {diagnostics[differ:differ + 3]!r}, native programs print "
          f"{want_diagnostics[differ:differ + 3]!r} ({len(diagnostics)} and {len(want_diagnostics)} in all)")
    return sum(len(d) for _, d in want_downloads)


def srcpack_args(options):
    args = ["-F"]
    if options.get("format"):
        args += ["-f", options["format"]]
    for name, flag in (("archive", "-a"), ("blank-lines", "-b"), ("long-comments", "-l"), ("verbose", "-v")):
        if options.get(name):
            args.append(flag)
    if options.get("name"):
        args += ["-n", options["name"]]
    args += {"case-sensitive": ["-s"], "preserve-case": ["-i"], "fold-case": ["-I"]}.get(options.get("case"), [])
    if options.get("precedence"):
        args.append("--" + options["precedence"])
    return args


def png_is_drawn(path):
    """True when the file is a PNG whose rows are not all alike (the page drew something)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return False
    width, height, depth, color = struct.unpack(">IIBB", data[16:26])
    idat, at = b"", 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    pixels = zlib.decompress(idat)
    stride = 1 + width * {2: 3, 6: 4}.get(color, 1) * depth // 8
    rows = {pixels[i * stride + 1:(i + 1) * stride] for i in range(height)}
    return width >= 800 and len(rows) > 50


# Watches the next choice: when the file input changes (t0), when the first
# card has been painted (first), the longest main-thread tasks, and every
# text the summary beside the picker showed.
WATCH_JS = """
const w = window.watch = {t0: null, first: null, longTasks: [], summaries: []};
document.addEventListener('change', (e) => { if (e.target.type === 'file' && w.t0 === null) w.t0 = performance.now(); }, true);
new MutationObserver((records, observer) => {
  if (w.first !== null || !document.querySelector('#outputs .card')) return;
  observer.disconnect();
  requestAnimationFrame(() => setTimeout(() => { w.first = performance.now(); }, 0));
}).observe(document.getElementById('results'), {childList: true, subtree: true});
// The longest stretch in which the page answered nothing: the largest gap
// between turns of a timer loop (4 ms a turn), until the results are all shown.
w.longestGap = 0;
let last = performance.now();
const turn = () => {
  const now = performance.now();
  if (w.t0 !== null && last >= w.t0) w.longestGap = Math.max(w.longestGap, now - last);
  last = now;
  const done = w.lastSummary !== undefined && document.getElementById('results').dataset.state === 'done';
  if (!done && (w.t0 === null || now - w.t0 < 20000)) setTimeout(turn, 0);
};
setTimeout(turn, 0);
new MutationObserver(() => { w.summaries.push(document.getElementById('summary').textContent); w.lastSummary = performance.now() - w.t0; })
  .observe(document.getElementById('summary'), {childList: true, characterData: true, subtree: true});
try {
  new PerformanceObserver((list) => { 
    // From the choice on: the browser's own work of taking the files into the input comes before it.
    for (const e of list.getEntries()) if (w.t0 !== null && e.startTime >= w.t0) w.longTasks.push(Math.round(e.duration)); })
    .observe({type: 'longtask'});
} catch (e) { w.longTasks = null; }
"""


def watched(driver):
    # The first card is stamped a frame after it is shown, which may come
    # after the run is done: waited for, a second at most.
    deadline = time.monotonic() + 1
    w = driver.execute_script("return window.watch;")
    while w["first"] is None and w["t0"] is not None and time.monotonic() < deadline:
        time.sleep(0.02)
        w = driver.execute_script("return window.watch;")
    first_ms = (w["first"] - w["t0"]) if w["first"] is not None and w["t0"] is not None else None
    return first_ms, w["longTasks"], w["summaries"]


def varfile(name, data, archived=False, type_=0x15):
    """A TI-83 Plus variable file holding one variable (an AppVar unless
    `type_` says otherwise), laid out by hand: 55-byte header, 17-byte entry
    header, data, 16-bit sum of the entries."""
    entry = struct.pack("<HHB8sBBH", 13, len(data), type_, name, 0, 0x80 if archived else 0, len(data)) + data
    header = b"**TI83F*\x1a\x0a\x00" + b"made by the page test".ljust(42, b"\0") + struct.pack("<H", len(entry))
    return header + entry + struct.pack("<H", sum(entry) & 0xFFFF)


def card_info(driver):
    """Per card: file name, classes, downloads, variables, messages, explanations, notes."""
    return driver.execute_script("""
        return Array.from(document.querySelectorAll('#outputs .card'), (c) => ({
          file: c.querySelector('h3').textContent,
          what: c.querySelector('.what').textContent,
          kind: c.className,
          status: c.dataset.status,
          downloads: Array.from(c.querySelectorAll('a[download]'), (a) => a.getAttribute('download')),
          variables: Array.from(c.querySelectorAll('.variable'), (v) =>
            ({name: v.dataset.name, archived: v.dataset.archived === 'true', text: v.textContent})),
          messages: Array.from(c.querySelectorAll('.msg'), (m) => ({
            kind: m.querySelector('.kind').textContent, text: m.querySelector('.text').textContent,
            classes: m.className, shown: m.offsetParent !== null,
            background: getComputedStyle(m).backgroundColor})),
          more: Array.from(c.querySelectorAll('button.more'), (b) => b.textContent),
          explained: Array.from(c.querySelectorAll('.explain p, .reason'), (p) => [p.dataset.message, p.dataset.text]),
          reason: Array.from(c.querySelectorAll('.reason'), (p) => p.textContent),
          identity: Array.from(c.querySelectorAll('.identity'), (p) => p.textContent),
          clashes: Array.from(c.querySelectorAll('.clash'), (p) => p.textContent),
          badge: c.querySelector('.badge').textContent,
          retry: Array.from(c.querySelectorAll('button.retry'), (b) => b.textContent),
          ownName: Array.from(c.querySelectorAll('.own-name input'), (i) => i.value),
          duplicate: Array.from(c.querySelectorAll('.duplicate'), (p) => p.textContent),
        }));""")


def wait_for_file(path, timeout):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.2)
    return os.path.exists(path)


def reveal(driver, element_id):
    """Makes a control that the page keeps hidden (the second file input) reachable for send_keys."""
    driver.execute_script("document.getElementById(arguments[0]).hidden = false;", element_id)


def phone_checks(driver, page, widths, shot_base, paths):
    """At each phone width: no horizontal scrolling, every control inside the
    screen, line numbers in one piece; a screenshot of each."""
    for width in widths:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": 800, "deviceScaleFactor": 1, "mobile": True})
        page.upload(paths)
        layout = driver.execute_script("""
            const width = window.innerWidth;
            const outside = Array.from(document.querySelectorAll('a, button, input, select, textarea, .card, h3, .msg'))
              .filter((e) => e.offsetParent !== null)
              .filter((e) => { const r = e.getBoundingClientRect(); return r.left < -1 || r.right > width + 1; })
              .map((e) => e.tagName + ' ' + (e.id || e.className) + ' ' + e.textContent.slice(0, 40));
            const broken = Array.from(document.querySelectorAll('.line-no')).filter((e) => e.getClientRects().length !== 1)
              .map((e) => e.textContent);
            // A listing wider than the screen says that it scrolls sideways.
            const listings = Array.from(document.querySelectorAll('#outputs pre.listing'), (pre) => ({
              wide: pre.scrollWidth > pre.clientWidth,
              hint: !!(pre.nextElementSibling && pre.nextElementSibling.classList.contains('scroll-hint')
                       && pre.nextElementSibling.offsetParent !== null)}));
            return {width, scroll: document.documentElement.scrollWidth, outside, broken, listings,
                    lineNumbers: document.querySelectorAll('.line-no').length};""")
        check(layout["width"] == width, f"the phone width {width} is emulated: {layout['width']}")
        check(layout["scroll"] <= width, f"{width} px: no horizontal scrolling (page {layout['scroll']} px wide)")
        check(not layout["outside"], f"{width} px: everything inside the screen: {layout['outside']}")
        check(layout["lineNumbers"] > 0 and not layout["broken"],
              f"{width} px: line numbers are not broken: {layout['lineNumbers']} shown, broken {layout['broken']}")
        check(layout["listings"] and all(l["hint"] for l in layout["listings"] if l["wide"]),
              f"{width} px: a listing that scrolls sideways says so: {layout['listings']}")
        shot = f"{shot_base}-{width}.png"
        driver.save_screenshot(shot)
        print(f"page test: screenshot at {width} px: {shot}")
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


ACCESSIBILITY_JS = """
const problems = [];
const visible = (e) => e.offsetParent !== null || getComputedStyle(e).position === 'fixed';
for (const e of document.querySelectorAll('input, select, textarea')) {
  if (!visible(e) || e.type === 'hidden') continue;
  if (e.labels.length === 0 && !e.getAttribute('aria-label')) problems.push('no label: ' + (e.id || e.name));
}
for (const e of document.querySelectorAll('button, a[href]')) {
  if (visible(e) && e.textContent.trim() === '' && !e.getAttribute('aria-label')) problems.push('no text: ' + e.outerHTML.slice(0, 60));
}
if (!document.documentElement.lang) problems.push('no lang');
if (document.querySelectorAll('h1').length !== 1) problems.push('not one h1');
// Contrast of text against the first painted background behind it.
const rgb = (c) => (c.match(/[\\d.]+/g) || []).map(Number);
const lum = ([r, g, b]) => [r, g, b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; })
  .reduce((s, v, i) => s + v * [0.2126, 0.7152, 0.0722][i], 0);
for (const e of document.querySelectorAll('body *')) {
  if (!visible(e) || ![...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim())) continue;
  const style = getComputedStyle(e);
  let back = null;
  for (let a = e; a && !back; a = a.parentElement) {
    const c = rgb(getComputedStyle(a).backgroundColor);
    if (c.length === 3 || (c.length === 4 && c[3] > 0.5)) back = c;
  }
  back = back || [255, 255, 255];
  const [l1, l2] = [lum(rgb(style.color)), lum(back)].sort((x, y) => y - x);
  const ratio = (l1 + 0.05) / (l2 + 0.05);
  const large = parseFloat(style.fontSize) >= 24 || (parseFloat(style.fontSize) >= 18.6 && Number(style.fontWeight) >= 700);
  if (ratio < (large ? 3 : 4.5)) problems.push(`contrast ${ratio.toFixed(2)}: ${e.tagName}.${e.className} ${e.textContent.slice(0, 30)}`);
}
return problems;
"""


# Rows of the explanation table whose messages no small fixture gives: the
# inputs are many megabytes, or a folder the browser is given.
NOT_MADE = {
    "more than a variable can need; reading stopped": "16 MiB of lines with new names",
    "more than any library needs; reading stopped": "12 MiB of definitions",
    "could not be read (a folder, or a file that is no longer there)": "a folder dropped on the page",
    "too many symbols": "more names than a variable of at most 64 KB is reached with",
    "more messages were left out": "megabytes of messages",
    "INTERNAL ERROR": "a fault of srcpack itself",
    "can't generate a unique name": "thousands of long names of one beginning",
    "Out of memory": "all the memory the browser gives",
    "symbol names overlap": "a variable whose name block is damaged just so",
    "symbol names print more than the file can hold": "a variable whose names print longer than it",
}


def explanation_fixtures(greet, cut_8xv):
    """For each row of the explanation table: options, program (None: the
    page's own message), file name and bytes of a fixture whose run prints it."""
    w = lambda n: struct.pack("<H", n)
    # A body whose end of sections lies past its end, and one with two sections of one range.
    damaged = (b"QrnS\x01\x01\x00\x00" + w(22) + w(22) + w(87) + w(87) + w(87) + w(1000) + b"\x00\x90").ljust(87, b"\0")
    damaged += b"\x01" + w(20) + w(22) + b"MAIN\0\0\0\0"
    overlap = (b"QrnS\x01\x01\x00\x00" + w(22) + w(22) + w(87) + w(87) + w(87) + w(113) + b"\x00\x90").ljust(87, b"\0")
    overlap += b"\x01" + w(20) + w(22) + b"MAIN\0\0\0\0" + b"\x01" + w(20) + w(22) + b"MORE\0\0\0\0"
    long_comment = b"; " + b"x" * 70 + b"\n"
    return [
        ("more warnings like", {"long-comments": True}, "srcpack", "repeats.asm", long_comment * 5),
        ("contents too large", {}, "srcpack", "huge.asm", b"        .db \"%s\"\n" % (b"x" * 60) * 1400),
        ("a variable cannot hold it, reading stopped", {}, "srcpack", "longline.asm", b"; " + b"x" * (1 << 20) + b"\n"),
        ("this is a calculator variable file", {"mode": "pack"}, "srcpack", "given.asm", greet),
        ("this does not look like assembly source", {"mode": "auto"}, None, "blob.asm", BINARY),
        ("the file name gives no variable name", {}, "srcpack", ".asm", b"        ret\n"),
        ("the variable is named", {}, "srcpack", "platformer_level1.asm", b"        ret\n"),
        ("this marker is read as a comment", {}, "srcpack", "twice.asm",
         b';#VARIABLE "X"\n\n;#SECTION "MAIN", CODE\n\n\tnop\n;#VARIABLE "X"\n\n\tnop\n'),
        ("#INCLUDE directive is not supported", {}, "srcpack", "inc.asm", b'#include "routines.asm"\n        ret\n'),
        ("note: the system equates of", {}, "srcpack", "sys.asm", b'#include "ti83plus.inc"\n        ret\n'),
        ("holds the equates of the TI-84 Plus C SE", {}, "srcpack", "cse.asm", b'#include "ti84pcse.inc"\n        ret\n'),
        ("#DEFINE directive is not supported", {}, "srcpack", "def.asm", b"#define twice(x) x*2\n        ret\n"),
        ("this macro definition has no end", {}, "srcpack", "open.asm", b"twice   macro\n        inc a\n"),
        ("macro definitions are not supported", {}, "srcpack", "macro.asm", b"twice   macro\n        inc a\n        endm\n"),
        ("has no #endcomment", {"format": "spasm"}, "srcpack", "block.asm", b"#comment\n  text\n"),
        ("the usual operator precedence reads this as", {}, "srcpack", "prec.asm", b"        ld a,1+2*3\n"),
        ("operators group from left to right in this format", {"format": "tasm"}, "srcpack", "prec_tasm.asm",
         b"        ld a,1+2*3\n"),
        ("cannot be a label: a name holds letters", {}, "srcpack", "dash.asm", b"my-label:\n        ret\n"),
        ("stored under another name", {}, "srcpack", "longlab.asm", b"Label_With_Long_Name_Over_Thirty_Two_Chars:\n        ret\n"),
        ("stored under other names", {}, "srcpack", "longlabs.asm",
         b"Label_With_Long_Name_Over_Thirty_Two_Chars:\nAnother_Label_With_A_Long_Name_Over_32:\n        ret\n"),
        ("which is not stored: on the calculator this condition takes the other branch", {}, "srcpack", "flag.asm",
         b"#define FLAG\n#ifdef FLAG\n        nop\n#endif\n        ret\n"),
        ("in the label column is no label here", {}, "srcpack", "dotlabel.asm", b".foo\n        ret\n"),
        ("without a fill value is stored as ds", {}, "srcpack", "fill.asm", b"        .fill 5\n"),
        ("does not fit in a byte", {}, "srcpack", "fillbig.asm", b"        .ds 5,300\n"),
        ("is stored as its bytes, so its count must be a number", {}, "srcpack", "fillname.asm", b"n = 3\n        .ds n,1\n"),
        ("is stored as its bytes, and one line of data holds", {}, "srcpack", "filllong.asm", b"        .ds 200,1\n"),
        ("needs a quoted name of 1 to 8 characters", {}, "srcpack", "marker.asm",
         b';#VARIABLE ""\n\n;#SECTION "MAIN", CODE\n\n\tnop\n'),
        ("label, and there is none before it", {}, "srcpack", "back.asm", b"\tdjnz {-}\n"),
        ("label, and there is none after it", {}, "srcpack", "ahead.asm", b"\tjr {+}\n\tret\n"),
        ("but only the nearest anonymous label can be stored", {}, "srcpack", "further.asm",
         b"-:\tnop\n-:\tnop\n\tdjnz {--}\n"),
        ("Unknown instruction '", {}, "srcpack", "uses.asm", b"        twice\n        ret\n"),
        ("Invalid arguments to", {}, "srcpack", "args.asm", b"        ld (de),b\n"),
        ("cannot use a register in data", {}, "srcpack", "regdata.asm", b"        .db a\n"),
        ("cannot use string constants in an expression", {}, "srcpack", "str.asm", b'        .dw "ab"+1\n'),
        ("expression nested too deeply", {}, "srcpack", "deep.asm", b"        ld a," + b"(" * 300 + b"1" + b")" * 300 + b"\n"),
        ("expression too complex", {}, "srcpack", "complex.asm",
         b"        .dw " + b"+".join(b"%d" % i for i in range(1, 200)) + b"\n"),
        ("this looks like spasm source (try -f spasm)", {}, "srcpack", "spasmish.asm", b"_:\n        djnz -_\n        ret\n"),
        ("this looks like ZMASM source (try -f zmasm)", {}, "srcpack", "zdsish.asm", b"$$:\n        djnz $B\n        ret\n"),
        ("refers to the reusable label", {"format": "spasm"}, "srcpack", "reuse.asm", b"_:\n_:\n        djnz --_\n"),
        ("(expected value or unary operator)", {}, "srcpack", "missing.asm", b"        ld a,1+\n"),
        ("(expected binary operator)", {}, "srcpack", "twovals.asm", b"        ld a,1 2\n"),
        ("(expected '", {}, "srcpack", "bracket.asm", b"        ld a,(1+2\n"),
        ("at end of expression", {}, "srcpack", "trail.asm", b"        ld a,1)\n"),
        ("numeric constant", {}, "srcpack", "num.asm", b"        ld a,0FGh\n"),
        ("' in expression", {}, "srcpack", "char.asm", b"        ld a,1?2\n"),
        ("' in instruction", {}, "srcpack", "instr.asm", b"lab: ?\n"),
        ("Unterminated ", {}, "srcpack", "quote.asm", b'        .db "abc\n'),
        ("does not fit in 16 bits", {}, "srcpack", "wide16.asm", b"        ld hl,100000h\n"),
        ("this file's definition", {}, "srcpack", "sysdef.asm", b"kEnter equ 5\n        ret\n"),
        ("; choose another label", {}, "srcpack", "syslab.asm", b"kEnter:\n        ret\n"),
        ("invalid label syntax", {}, "srcpack", "badlab.asm", b"5:\n        ret\n"),
        ("Missing label before", {}, "srcpack", "nolab.asm", b"        .equ 5\n"),
        (".SET directive is not supported", {}, "srcpack", "set.asm", b"x .set 5\n"),
        ("is defined again (first at line", {}, "srcpack", "again.asm", b"loop:\n        nop\nloop:\n        ret\n"),
        ("cannot read import reference", {}, "srcpack", "import.asm", b';#SECTION "MAIN", CODE\n\n\tret\n;#IMPORT {**VAR-05**}\n'),
        ("comment line too long", {"long-comments": True}, "srcpack", "mixed.asm", MIXED_ASM),
        ("no calculator form and", {}, "srcpack", "chars.asm", "; caf\u00e9\n        ret\n".encode()),
        ("not a valid 8xv file", {}, "srcunpack", "short.8xv", b"**TI83F"),
        ("unexpected EOF", {}, "srcunpack", "cut.8xv", cut_8xv),
        ("not a valid Quarn source file", {}, "srcunpack", "other.8xv", varfile(b"NOTES", b"\x05\x00hello")),
        ("the signature does not end in the usual bytes", {}, "srcunpack", "sig.8xv", greet[:10] + b"\x01" + greet[11:]),
        ("its entry header is", {}, "srcunpack", "header.8xv", greet[:55] + b"\x0f" + greet[56:]),
        ("its entry gives two data lengths", {}, "srcunpack", "lengths.8xv",
         greet[:70] + bytes([greet[70] ^ 1]) + greet[71:-2] + w((sum(greet[55:-2]) + (greet[70] ^ 1) - greet[70]) & 0xFFFF)),
        ("after the end of the variable data", {}, "srcunpack", "tail.8xv", greet + b"junk"),
        ("checksum mismatch", {}, "srcunpack", "sum.8xv", greet[:-2] + bytes([greet[-2] ^ 1, greet[-1]])),
        ("the file ends before its checksum", {}, "srcunpack", "nosum.8xv", greet[:-2]),
        ("Input file corrupted", {}, "srcunpack", "damaged.8xv", varfile(b"DAMAGED", w(len(damaged)) + damaged)),
        ("overlaps section", {}, "srcunpack", "overlap.8xv", varfile(b"OVERLAP", w(len(overlap)) + overlap)),
        ("no definitions", {"mode": "incpack"}, "incpack", "empty.inc", b""),
        ("these are the calculator's system equates", {"mode": "incpack"}, "incpack", "ti83plus.inc",
         b"".join(b"%s equ %d\n" % (n, v) for n, v in ((b"kEnter", 5), (b"kClear", 9), (b"kUp", 3), (b"kDown", 4)))),
        ("no value given for", {"mode": "incpack"}, "incpack", "noval.inc", b"abc equ 5\nabd equ\n"),
        ("cannot read the value", {"mode": "incpack"}, "incpack", "badval.inc", b"abc equ 5 5\n"),
        ("cannot compute the value of", {"mode": "incpack"}, "incpack", "div.inc", b"abc equ 1/0\n"),
        ("as another name of this file took", {"mode": "incpack"}, "incpack", "collide.inc",
         b"Label_With_Long_Name_Over_Thirty_Two_Chars equ 1\nL_W_L_N_O_T_T_Chars_000 equ 2\n"),
        ("which has no value (line", {"mode": "incpack"}, "incpack", "novalue.inc", b"abc equ def+1\ndef equ ghi\n"),
        ("refers to itself", {"mode": "incpack"}, "incpack", "self.inc", b"abc equ def\ndef equ abc\n"),
        ("unknown name", {"mode": "incpack"}, "incpack", "unknown.inc", b"abc equ qux+1\n"),
        ("syntax error", {"mode": "incpack"}, "incpack", "syntax.inc", b"abc equ 5\n)(\n"),
        ("has no end; the lines after it were read as usual", {"mode": "incpack"}, "incpack", "openif.inc", b"#if 0\nabc equ 5\n"),
        ("with another value; the first definition is used", {"mode": "incpack"}, "incpack", "twicedef.inc", b"abc equ 5\nabc equ 6\n"),
        ("does not fit in 16 bits; stored as", {"mode": "incpack"}, "incpack", "big.inc", b"abc equ 100000h\n"),
        ("is too short", {"mode": "incpack"}, "incpack", "short.inc", b"abc equ 5\nab equ 6\n"),
        ("no constant and w", {"mode": "incpack"}, "incpack", "skipped.inc", b"abc equ 5\n#macro foo\n#endmacro\n"),
        ("it was not read", {"mode": "incpack"}, "incpack", "longinc.inc", b"abc equ 5\n; " + b"x" * 70000 + b"\n"),
    ]


def student_cases(driver, page, args, fixture, hello, greet, cut_8xv):
    """The cases of a student's session; returns the bytes compared."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    compared = 0

    def native_pack(name, data, extra=()):
        return native(args.bin, "srcpack", ["-F", *extra, name], {name: data})

    # The reason first: a source too large for one variable, with many line
    # errors before it, shows the size message first, with its plain words.
    huge = b"        frobnicate\n" * 30 + b"        .db \"%s\"\n" % (b"x" * 60) * 1400
    result = page.upload([fixture("huge.asm", huge)], expand=False)
    want = native_pack("huge.asm", huge)
    cards = card_info(driver)
    check(want[0] == 4 and want[1][-1].startswith("Cannot write huge.8xv: contents too large"),
          f"the huge fixture ends with the size message: {want[0]} {want[1][-1:]}")
    check(cards and cards[0]["messages"][0]["text"] == want[1][-1] and "decisive" in cards[0]["messages"][0]["classes"]
          and cards[0]["badge"] == "Not converted: too large for one variable: split the file"
          and cards[0]["reason"] and "split" in cards[0]["reason"][0].lower(),
          f"the decisive message comes first, explained: {cards and (cards[0]['badge'], cards[0]['messages'][:1], cards[0]['reason'])}")
    compared += expect_same("too large", page.results(), [want])

    # Counts of what happened, not "converted" for files that wrote nothing.
    program = varfile(b"HI", b"\x02\x00\xc9\x00", type_=0x06)
    unread = [("blob.asm", BINARY), ("cut.8xv", cut_8xv), ("short.8xv", b"**TI83F"), ("HI.8xp", program)]
    page.upload([fixture("blob.asm", BINARY)])
    summary = driver.execute_script("return document.getElementById('summary').textContent;")
    check(summary == "0 of 1 converted, 1 could not be read", f"one binary file: {summary!r}")
    page.upload([fixture(n, d) for n, d in unread])
    summary = driver.execute_script("return document.getElementById('summary').textContent;")
    check(summary == "0 of 4 converted, 4 could not be read", f"four files that wrote nothing: {summary!r}")
    badges = [c["badge"] for c in card_info(driver)]
    check(badges[0] == "Not converted: not a source file" and badges[1] == "Not converted: the file is cut short"
          and badges[3] == "Not converted: a TI-83 Plus program named HI",
          f"badges say why in words: {badges}")

    # Badges in words, never exit statuses; the system include alone is green, a note.
    system = b'#include "ti83plus.inc"\n        ret\n'
    page.upload([fixture("hello1.asm", system), fixture("errors.asm", ERRORS_ASM)])
    cards = card_info(driver)
    want = [native_pack("hello1.asm", system), native_pack("errors.asm", ERRORS_ASM)]
    error_lines = {line.split(":")[1] for line in want[1][1] if message_kind(line) == "error"}
    check([c["badge"] for c in cards] == ["Packed", f"Packed; {len(error_lines)} lines kept as comments "
                                           "(they need fixing on the calculator)"] and len(error_lines) == 3,
          f"badges in words: {[c['badge'] for c in cards]}, native error lines {error_lines}")
    check(cards and "ok" in cards[0]["kind"].split() and [m["kind"] for m in cards[0]["messages"]] == ["note"]
          and cards[0]["messages"][0]["background"] != cards[1]["messages"][0]["background"]
          and "exit status" not in driver.find_element(By.ID, "outputs").text,
          f"the system include: a green card, its note shown as a note: {cards and (cards[0]['kind'], cards[0]['messages'])}")
    compared += expect_same("system include", page.results(), want)

    # What an unexpected file is: by its header and type bytes.
    w = lambda n: struct.pack("<H", n)

    def multi(entries, signature=b"**TI83F*"):
        data = b"".join(struct.pack("<HHB8sBBH", 13, len(d), t, n, 0, 0, len(d)) + d for t, n, d in entries)
        return signature + b"\x1a\x0a\x00" + b"made by the page test".ljust(42, b"\0") + w(len(data)) + data \
            + w(sum(data) & 0xFFFF)
    appvar = greet[72:-2]
    kinds = [
        ("HI.8xp", program, "a TI-83 Plus program named HI"),
        ("L1.8xl", multi([(0x01, b"\x5d\x00", b"\x01\x00" + bytes(9))]), "a TI-83 Plus list named L1"),
        ("Pic1.8xi", multi([(0x07, b"\x60\x00", w(756) + bytes(756))]), "a TI-83 Plus picture named Pic1"),
        ("prog.86p", multi([(0x12, b"PROG", b"\x00\x00")], b"**TI86**"), "a file for the TI-86"),
        ("app.8xk", b"**TIFL**" + bytes(100), "a Flash application or operating system for a TI calculator"),
        ("SET.8xg", multi([(0x15, b"HELLO", appvar), (0x05, b"GAME", b"\x01\x00\xc9")]),
         "a TI-83 Plus group of 2 variables: HELLO (AppVar), GAME (program)"),
    ]
    page.upload([fixture(n, d) for n, d, _ in kinds])
    cards = card_info(driver)
    for (name, data, text), card in zip(kinds, cards):
        check(card["identity"] and card["identity"][0].startswith(f"What this file is: {text}."),
              f"{name}: named for what it is: {card['identity']}")
    want = [native(args.bin, "srcunpack", ["-F", n], {n: d}) for n, d, _ in kinds]
    check(want[-1][0] == 0 and "SET.asm" in want[-1][2], f"srcunpack prints the source in a group: {want[-1][:2]}")
    compared += expect_same("calculator files of every kind", page.results(), want)
    accept = driver.find_element(By.ID, "files").get_attribute("accept").split(",")
    check(".8xg" in accept and ".8xp" in accept, f"the picker offers .8xg and .8xp: {accept}")

    # Names that would clash on the calculator, said on both cards; each
    # card's own name, checked by srcpack as -n is.
    level = b"        ret\n"
    pair = [fixture("platformer_level1.asm", level), fixture("platformer_level2.asm", level + level)]
    page.upload(pair)
    clash = ("platformer_level1.asm and platformer_level2.asm both become the variable PLATFORM on the calculator; "
             "the second replaces the first. Give one of them another name.")
    cards = card_info(driver)
    check([c["clashes"] for c in cards] == [[clash], [clash]], f"both cards say they clash: {[c['clashes'] for c in cards]}")
    check([c["ownName"] for c in cards] == [["PLATFORM"], ["PLATFORM"]], f"each card's name: {[c['ownName'] for c in cards]}")
    for typed, extra in (("LEVEL2", ["-n", "LEVEL2"]), ("level two", ["-n", "level two"])):
        box = driver.find_elements(By.CSS_SELECTOR, "#outputs .card .own-name input")[1]
        box.clear()
        before = page.settle()
        box.send_keys(typed + "\n")
        result = page.wait_after(before)
        want = [native_pack("platformer_level1.asm", level), native_pack("platformer_level2.asm", level + level, extra)]
        compared += expect_same(f"the second card named {typed!r}", result, want)
        cards = card_info(driver)
        check([c["clashes"] for c in cards] == [[], []], f"{typed}: no clash once renamed: {[c['clashes'] for c in cards]}")
        focused = driver.execute_script("const c = document.activeElement.closest('.card'); return c && c.querySelector('h3').textContent;")
        check(focused == "platformer_level2.asm", f"{typed}: the focus stays in the renamed card: {focused}")
    check(any("the variable is named 'level tw', cut from 'level two'" in m["text"] and m["kind"] == "warning"
              for m in cards[1]["messages"]),
          f"a name with a space gets srcpack's warning: {cards[1]['messages']}")
    # One name for every file, and two files of one name.
    page.set_options({"name": "KERMMART"})
    page.upload(pair)
    cards = card_info(driver)
    check(all(c["clashes"] and "both become the variable KERMMART" in c["clashes"][0] for c in cards),
          f"one name for every file: both cards say so: {[c['clashes'] for c in cards]}")
    page.set_options({})
    page.upload([fixture("a/main.asm", hello), fixture("b/main.asm", level)])
    cards = card_info(driver)
    check(all(c["clashes"] == ["main.asm and main.asm both become the variable MAIN on the calculator; the second "
                               "replaces the first. Give one of them another name."] and c["duplicate"] for c in cards),
          f"two main.asm: one variable and one download name: {[(c['clashes'], c['duplicate']) for c in cards]}")

    # A spasm source offers to convert it again as spasm source.
    spasmish = b"_:\n        djnz -_\n        ret\n"
    page.upload([fixture("spasmish.asm", spasmish)])
    cards = card_info(driver)
    check(cards and cards[0]["retry"] == ["Convert again as spasm source"], f"the retry button: {cards and cards[0]['retry']}")
    before = page.settle()
    driver.find_element(By.CSS_SELECTOR, "#outputs button.retry").click()
    result = page.wait_after(before)
    compared += expect_same("converted again as spasm source", result, [native_pack("spasmish.asm", spasmish, ["-f", "spasm"])])
    check(card_info(driver)[0]["retry"] == [], "no retry button once converted as spasm source")
    check(driver.execute_script("return !!document.activeElement.closest('#outputs .card');"),
          "the focus stays on the card converted again")
    options = [o.text for o in driver.find_elements(By.CSS_SELECTOR, "#format option")]
    guide = driver.find_element(By.ID, "format-guide")
    check(any(o.startswith("Brass") for o in options) and any(o.startswith("Not sure") for o in options)
          and "Brass" in guide.get_attribute("textContent") and "not sure" in guide.get_attribute("textContent"),
          f"-f offers Brass and not sure, with a guide: {options}")
    page.set_options({"format": "brass"})
    compared += expect_same("Brass: no -f", page.upload([fixture("hello.asm", hello)]), [native_pack("hello.asm", hello)])
    page.set_options({})

    # Show all, by keyboard: the focus stays in the card.
    many = b"".join(b"        frobnicate %d\n" % i for i in range(25))
    page.upload([fixture("many.asm", many), fixture("hello.asm", hello)], expand=False)
    more = driver.find_element(By.CSS_SELECTOR, "#outputs button.more")
    driver.execute_script("arguments[0].focus();", more)
    more.send_keys(Keys.ENTER)
    from selenium.webdriver.support.ui import WebDriverWait
    WebDriverWait(driver, args.timeout).until(lambda d: d.execute_script("return document.querySelector('#outputs button.more') === null;"))
    focus = driver.execute_script("""const a = document.activeElement;
        return {card: !!a.closest('.card'), msg: a.classList.contains('msg'), text: a.textContent};""")
    check(focus["card"] and focus["msg"] and "many.asm:21:" in focus["text"],
          f"after Show all the focus is on the first message shown: {focus}")
    driver.switch_to.active_element.send_keys(Keys.TAB)
    after = driver.execute_script("const c = document.activeElement.closest('.card');"
                                  "return c ? c.querySelector('h3').textContent : document.activeElement.id;")
    check(after == "hello.asm", f"Tab goes on to the next card, not back to the file picker: {after!r}")

    # Small things: offline and installable said; Tab indents in the paste
    # box, Esc then Tab leaves it; no ZIP for one file.
    header = driver.find_element(By.TAG_NAME, "header").text.lower()
    check("offline" in header and "install" in header, f"the page says it works offline and installs: {header}")
    page.upload([fixture("hello.asm", hello)])
    check(driver.execute_script("return document.getElementById('download-all').offsetParent === null;"),
          "one file: no ZIP button")
    box = driver.find_element(By.CSS_SELECTOR, "#paste-box summary")
    box.click()
    paste = driver.find_element(By.ID, "paste")
    paste.clear()
    paste.send_keys("start:", Keys.TAB, "ret")
    check(paste.get_attribute("value") == "start:\tret", f"Tab indents: {paste.get_attribute('value')!r}")
    paste.send_keys(Keys.ESCAPE, Keys.TAB)
    check(driver.execute_script("return document.activeElement.id;") == "paste-name", "Esc, then Tab, leaves the box")
    check("Esc" in driver.find_element(By.ID, "paste-keys").text and
          "paste-keys" in paste.get_attribute("aria-describedby"), "the way out is announced")
    paste.clear()
    box.click()
    # The focus ring of the file picker sits on its button: Tab from the top
    # of the page reaches the picker, whose box (and so its ring) is the button's.
    from selenium.webdriver.common.action_chains import ActionChains
    driver.execute_script("window.scrollTo(0, 0); document.activeElement.blur();"
                          "document.body.tabIndex = -1; document.body.focus(); document.body.removeAttribute('tabindex');")
    ActionChains(driver).send_keys(Keys.TAB).perform()
    ring = driver.execute_script("""const f = document.activeElement, r = f.getBoundingClientRect(), s = getComputedStyle(f);
        return {id: f.id, outline: s.outlineStyle, width: r.width, height: r.height,
                button: parseFloat(getComputedStyle(f, '::file-selector-button').width) || null};""")
    check(ring["id"] == "files" and ring["outline"] == "solid" and ring["height"] < 60
          and (ring["button"] is None or abs(ring["width"] - ring["button"]) < 8) and ring["width"] < 180,
          f"the focus ring of Choose files is on the button: {ring}")
    return compared


# A program of several files, as a folder: nested includes, one found only
# through --include-dir, one missing, one that includes itself, and files
# no include names (a hidden folder, a calculator file, notes).
PROGRAM = {
    "main.asm": b"""; The main file of a program of several files.
#include "a/alpha.asm"   ; first routines
start:  call draw
        call alpha
        ld a,WIDTH
        ret
#include "lib/draw.asm"
#include "consts.inc"
#include "missing.asm"
""",
    "a/alpha.asm": b"alpha:  ld b,2\n        ret\n",
    "lib/draw.asm": b'draw:   ld a,1\n#include "pix.asm"\n#include "loop.asm"\n        ret\n',
    "lib/pix.asm": b"pix:    nop\n",
    "lib/loop.asm": b'#include "loop.asm"\n        nop\n',
    "inc/consts.inc": b"WIDTH equ 12\n",
    "notes.txt": b"Not included anywhere.\n",
    ".git/config": b"[core]\n",
}
# What srcpack -j main.asm reads of it, in order, worked out from the includes.
PROGRAM_READ = ["main.asm", "a/alpha.asm", "lib/draw.asm", "lib/pix.asm", "lib/loop.asm"]

# Rows of the explanation table met only by programs of several files.
PROGRAM_ROWS = (" is not read in place of this line: ", " is not in ", "the files gave these bytes",
                'no file is written for "', '" is the main file; its lines stay where they are',
                '" was read again with other lines', "has no beginning here; the line is kept as it is",
                "has no end marker; it ends with the text", "--split writes one program")

# Printed text with markers that no packing writes: the main file's own, a
# file read twice with other lines, an end without a beginning, a beginning
# without an end.
ODD_TEXT = b"""\
;#SECTION "MAIN", CODE

start:
\tnop
;#FILE "odd.asm"
\tnop
;#ENDFILE "odd.asm"
;#FILE "a.asm"
\tld\ta, 1
;#ENDFILE "a.asm"
;#FILE "a.asm"
\tld\ta, 2
;#ENDFILE "a.asm"
;#ENDFILE "b.asm"
;#FILE "c.asm"
\tret
"""


def native_tree(bin_dir, program, args, files):
    """Runs a native program in a fresh directory holding `files` (path: bytes).
    Returns (status, stderr lines, {path of each new or changed file: bytes})."""
    with tempfile.TemporaryDirectory() as work:
        for path, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(work, path)), exist_ok=True)
            with open(os.path.join(work, path), "wb") as f:
                f.write(data)
        run = subprocess.run([os.path.join(bin_dir, program)] + args, cwd=work, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=60)
        outputs = {}
        for folder, _, names in os.walk(work):
            for name in sorted(names):
                path = os.path.relpath(os.path.join(folder, name), work).replace(os.sep, "/")
                with open(os.path.join(folder, name), "rb") as f:
                    data = f.read()
                if files.get(path) != data:
                    outputs[path] = data
        return run.returncode, run.stderr.decode("utf-8", "replace").splitlines(), dict(sorted(outputs.items()))


def write_tree(root, files):
    for path, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "wb") as f:
            f.write(data)
    return root


# Drops a folder on the page as the browser gives one: an item whose entry is
# a directory, read through its reader (arguments: the folder's name, and
# [path, base64] of each file under it).
DROP_FOLDER_JS = """
const [top, files] = arguments;
const folder = (name, path) => ({name, fullPath: path, isFile: false, isDirectory: true, children: new Map(),
  createReader() { let given = false; const all = Array.from(this.children.values());
    return {readEntries: (ok) => setTimeout(() => { ok(given ? [] : all); given = true; }, 0)}; }});
const root = folder(top, '/' + top);
for (const [path, data] of files) {
  const parts = path.split('/');
  let at = root;
  for (const part of parts.slice(0, -1)) {
    if (!at.children.has(part)) at.children.set(part, folder(part, at.fullPath + '/' + part));
    at = at.children.get(part);
  }
  const name = parts[parts.length - 1];
  const file = new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name);
  at.children.set(name, {name, fullPath: at.fullPath + '/' + name, isFile: true, isDirectory: false,
    file: (ok) => setTimeout(() => ok(file), 0)});
}
const transfer = {items: [{kind: 'file', webkitGetAsEntry: () => root}], files: [new File([], top)], types: ['Files']};
const drop = new Event('drop', {bubbles: true, cancelable: true});
Object.defineProperty(drop, 'dataTransfer', {value: transfer});
document.getElementById('drop').dispatchEvent(drop);
"""


def program_checks(driver, page, args, fixtures, downloads_dir):
    """Programs of several files: a folder, files or a dropped folder packed as
    srcpack -j packs them, the main file and the include folders chosen on the
    page, and a .8xv of such a program split back into a ZIP of its files.
    Returns (bytes compared, conversions)."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select
    compared = runs = 0
    root = write_tree(os.path.join(fixtures, "program"), PROGRAM)
    # The native programs meet the same files, the calculator file too.
    given = dict(PROGRAM)

    def program_card():
        return driver.execute_script("""
            const c = document.querySelector('#outputs .card'), p = c && c.querySelector('.program-read');
            return {read: p ? p.dataset.read.split('\\n') : null, text: p ? p.textContent : '',
                    main: document.getElementById('program-main').value,
                    chosen: document.getElementById('program-chosen').textContent};""")

    def pack_again(action):
        before = page.settle()
        action()
        return page.wait_after(before)

    def phone_width(what):
        """At a phone's width the box's controls and the card stay on the screen."""
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 320, "height": 800, "deviceScaleFactor": 1, "mobile": True})
        width = driver.execute_script("return document.documentElement.scrollWidth;")
        check(width <= 320, f"320 px with the program box open and {what}: no horizontal scrolling ({width} px)")
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    page.set_options({})
    driver.find_element(By.CSS_SELECTOR, "#program-box summary").click()
    problems = driver.execute_script(ACCESSIBILITY_JS)
    check(not problems, f"program box: accessibility basics: {problems}")
    result = pack_again(lambda: driver.find_element(By.ID, "program-folder").send_keys(root))
    want = native_tree(args.bin, "srcpack", ["-F", "-j", "main.asm"], given)
    compared += expect_same("program folder", result, [want])
    runs += 1
    card = program_card()
    explained = {m for c in card_info(driver) for m, _ in c["explained"]}
    phone_width("a packed program")
    check(card["main"] == "main.asm" and card["read"] == PROGRAM_READ,
          f"program folder: main.asm is the main file and the included files are read: {card}")
    check(any("consts.inc is not in ." in line for line in want[1])
          and any("loop.asm is not read in place of this line: " in line for line in want[1]),
          f"the program fixture gives the not-found and the self-include messages: {want[1]}")
    check("7 files given" in card["text"] and "7 files" in card["chosen"] and ".git" not in card["chosen"],
          f"program folder: the hidden folder is left out, the calculator file not counted: {card}")

    # The folder of the include file, then another main file.
    def include_folder():
        box = driver.find_element(By.ID, "program-folders")
        box.clear()
        box.send_keys("inc\n")
    result = pack_again(include_folder)
    want = native_tree(args.bin, "srcpack", ["-F", "-j", "--include-dir", "inc", "main.asm"], given)
    compared += expect_same("program with --include-dir", result, want and [want])
    runs += 1
    check(program_card()["read"] == PROGRAM_READ + ["inc/consts.inc"], f"--include-dir inc: consts.inc read: {program_card()}")
    packed = want[2].get("main.8xv", b"")
    # An option changed converts the program again with it.
    page.set_options({"format": "tasm", "archive": True})
    compared += expect_same("program after an option change", page.results(),
                            [native_tree(args.bin, "srcpack", ["-F", "-f", "tasm", "-a", "-j", "--include-dir", "inc",
                                                               "main.asm"], given)])
    runs += 1
    page.set_options({})
    result = pack_again(lambda: Select(driver.find_element(By.ID, "program-main")).select_by_value("lib/draw.asm"))
    compared += expect_same("program, another main file", result,
                            [native_tree(args.bin, "srcpack", ["-F", "-j", "--include-dir", "inc", "lib/draw.asm"], given)])
    runs += 1
    check(program_card()["read"] == ["lib/draw.asm", "lib/pix.asm", "lib/loop.asm"], f"main lib/draw.asm: {program_card()}")
    focused = driver.execute_script("return document.activeElement.id;")
    check(focused == "program-main", f"the focus stays on the main file's list: {focused}")

    # Files chosen one by one (one folder), and a folder dropped on the page.
    # The main file sorts last, and its include line has a label before it.
    flat = {"shooter.asm": b'init: #include "gfx.asm"\n        call show\n        ret\n',
            "gfx.asm": b"show:   ld hl,0\n        ret\n"}
    flat_root = write_tree(os.path.join(fixtures, "flat"), flat)
    result = pack_again(lambda: driver.find_element(By.ID, "program-files").send_keys(
        "\n".join(os.path.join(flat_root, n) for n in ("gfx.asm", "shooter.asm"))))
    compared += expect_same("program files", result, [native_tree(args.bin, "srcpack", ["-F", "-j", "shooter.asm"], flat)])
    runs += 1
    check(program_card()["read"] == ["shooter.asm", "gfx.asm"], f"program files: {program_card()}")
    # The same files chosen as files of their own: the including one's card
    # offers to pack them as one program.
    page.upload([os.path.join(flat_root, n) for n in ("gfx.asm", "shooter.asm")])
    offers = driver.execute_script(
        "return Array.from(document.querySelectorAll('#outputs .card'), (c) =>"
        "  Array.from(c.querySelectorAll('button.as-program'), (b) => b.textContent));")
    check(offers == [[], ["Pack shooter.asm with the other file chosen, as one program"]],
          f"the card of the including file offers to pack both as one program: {offers}")
    if offers and offers[0]:
        result = pack_again(lambda: driver.find_element(By.CSS_SELECTOR, "#outputs button.as-program").click())
        compared += expect_same("files packed as one program from a card", result,
                                [native_tree(args.bin, "srcpack", ["-F", "-j", "shooter.asm"], flat)])
        runs += 1
        check(program_card()["read"] == ["shooter.asm", "gfx.asm"], f"packed from a card: {program_card()}")
    # The same files dropped on the program's box, then a name of its own on the card.
    result = pack_again(lambda: driver.execute_script("""
        const transfer = new DataTransfer();
        for (const [name, data] of arguments[0])
          transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
        document.querySelector('#program-box p').dispatchEvent(
          new DragEvent('drop', {bubbles: true, cancelable: true, dataTransfer: transfer}));""",
        [[k, base64.b64encode(v).decode()] for k, v in flat.items()]))
    compared += expect_same("program files dropped on its box", result,
                            [native_tree(args.bin, "srcpack", ["-F", "-j", "shooter.asm"], flat)])
    runs += 1
    check(program_card()["read"] == ["shooter.asm", "gfx.asm"] and "(a program of 2 files)" in
          driver.find_element(By.ID, "chosen").text, f"files dropped on the program's box: {program_card()}")

    def rename():
        box = driver.find_element(By.CSS_SELECTOR, "#outputs .own-name input")
        box.clear()
        box.send_keys("ZAPPER\n")
    compared += expect_same("program renamed on its card", pack_again(rename),
                            [native_tree(args.bin, "srcpack", ["-F", "-n", "ZAPPER", "-j", "shooter.asm"], flat)])
    runs += 1
    dropped = {k: v for k, v in PROGRAM.items() if not k.startswith(".")}
    result = pack_again(lambda: driver.execute_script(
        DROP_FOLDER_JS, "game", [[k, base64.b64encode(v).decode()] for k, v in dropped.items()]))
    compared += expect_same("program folder dropped", result,
                            [native_tree(args.bin, "srcpack", ["-F", "-j", "--include-dir", "inc", "main.asm"], dropped)])
    runs += 1
    check(program_card()["read"] == PROGRAM_READ + ["inc/consts.inc"], f"dropped folder: {program_card()}")

    # Too large for one variable: refused, with each file's share.
    large = {"big.asm": b'#include "data.asm"\n        ret\n', "data.asm": b'        .db "%s"\n' % (b"x" * 60) * 1400}
    result = pack_again(lambda: driver.execute_script(
        DROP_FOLDER_JS, "large", [[k, base64.b64encode(v).decode()] for k, v in large.items()]))
    want = native_tree(args.bin, "srcpack", ["-F", "-j", "--include-dir", "inc", "big.asm"], large)
    check(want[0] != 0 and any("the files gave these bytes" in line for line in want[1]),
          f"the large program is refused with the files' shares: {want[0]} {want[1][-2:]}")
    compared += expect_same("program too large", result, [want])
    runs += 1
    explained |= {m for c in card_info(driver) for m, _ in c["explained"]}

    # A .8xv of a program of several files: its text, and a ZIP of its files.
    odd = native_tree(args.bin, "srcpack", ["-F", "odd.asm"], {"odd.asm": ODD_TEXT})[2].get("odd.8xv", b"")
    several = native_tree(args.bin, "srcpack", ["-F", "-o", "both.8xv", "odd.asm", "other.asm"],
                          {"odd.asm": ODD_TEXT, "other.asm": b"        ret\n"})[2].get("both.8xv", b"")
    for name, data, kind in [("main.8xv", packed, "clean"), ("evil.8xv", None, "hostile"), ("odd.8xv", odd, "odd"),
                             ("both.8xv", several, "several")]:
        hostile = kind == "hostile"
        if hostile:
            # The same program with a marker that leads out of the folder.
            text = printed_text(args.bin, packed).replace(b'"lib/draw.asm"', b'"../draw.asm"')
            check(b';#FILE "../draw.asm"' in text, "the hostile text names ../draw.asm")
            data = native_tree(args.bin, "srcpack", ["-F", "-o", "evil.8xv", "evil.asm"], {"evil.asm": text})[2]["evil.8xv"]
        result = page.upload([fixture_file(fixtures, name, data)])
        printed = native_tree(args.bin, "srcunpack", ["-F", name], {name: data})
        split = native_tree(args.bin, "srcunpack", ["-F", "--split", name[:-4], name], {name: data})
        # The card's messages: the printing run's, then those the split adds.
        downloads, messages, listings, statuses = result
        added = [l for l in split[1] if l not in printed[1]]
        compared += expect_same(f"{name} printed", (downloads, messages[:len(messages) - len(added)], listings, statuses),
                                [printed])
        shown = driver.execute_script(
            "return Array.from(document.querySelectorAll('#outputs .program-split .msg .text'), (e) => e.textContent);")
        check(shown == card_order(added, decided(split)), f"{name}: the split's own messages {shown}, native {added}")
        runs += 2
        explained |= {m for c in card_info(driver) for m, _ in c["explained"]}
        if kind == "several":
            check(split[0] == 2 and not split[2] and not driver.find_elements(By.CSS_SELECTOR, "#outputs button.split-zip"),
                  f"{name}: a file of two variables is split into nothing, and no ZIP is offered")
            continue
        zip_path = os.path.join(downloads_dir, name[:-4] + ".zip")
        if os.path.exists(zip_path):
            os.remove(zip_path)
        driver.find_element(By.CSS_SELECTOR, "#outputs button.split-zip").click()
        if check(wait_for_file(zip_path, args.timeout), f"{name}: the ZIP of its files is saved"):
            with zipfile.ZipFile(zip_path) as z:
                got = {n: z.read(n) for n in z.namelist()}
                check(z.testzip() is None, f"{name}: the ZIP's checksums are right")
            check(got == split[2], f"{name}: the ZIP holds what srcunpack --split writes: {sorted(got)}, {sorted(split[2])}")
            compared += sum(len(d) for d in got.values())
            folder = name[:-4] + "/"
            if kind == "clean":
                check(sorted(got) == sorted(folder + p for p in PROGRAM_READ + ["inc/consts.inc"]),
                      f"{name}: the ZIP holds every file read: {sorted(got)}")
                check(b'include "lib/draw.asm"' in got.get(folder + "main.asm", b"")
                      and b'include "lib/pix.asm"' in got.get(folder + "lib/draw.asm", b""),
                      f"{name}: the include lines are back in place")
                # Packed again from the split files, the program prints as the same text.
                files = {p[len(folder):]: d for p, d in got.items()}
                again = native_tree(args.bin, "srcpack", ["-F", "-j", "main.asm"], files)[2].get("main.8xv", b"")
                check(again and printed_text(args.bin, again) == printed_text(args.bin, packed),
                      f"{name}: the split files pack again to the same text")
            elif kind == "odd":
                check(sorted(got) == ["odd/a.asm", "odd/c.asm", "odd/odd.asm"] and got["odd/a.asm"] == b"\tld\ta, 1\n",
                      f"{name}: a.asm written once with its first lines, c.asm to the end, b.asm not: {sorted(got)}")
            elif hostile:
                check(all(n.startswith(folder) and ".." not in n.split("/") for n in got) and folder + "main.asm" not in got,
                      f"{name}: nothing outside the folder: {sorted(got)}")
    # A .8xv chosen in the program's box is printed as one chosen above is.
    pack_again(lambda: driver.find_element(By.ID, "program-files").send_keys(fixture_file(fixtures, "main.8xv", packed)))
    cards = card_info(driver)
    check([c["downloads"] for c in cards] == [["main.asm"]]
          and driver.find_elements(By.CSS_SELECTOR, "#outputs button.split-zip"),
          f"a .8xv chosen in the program's box is printed, with its ZIP: {[c['downloads'] for c in cards]}")
    for row in PROGRAM_ROWS:
        check(row in explained, f"a card explains {row!r}: {sorted(explained)}")

    phone_width("a printed program of several files")
    driver.find_element(By.CSS_SELECTOR, "#program-box summary").click()
    driver.find_element(By.ID, "clear").click()
    page.settle()
    return compared, runs


def printed_text(bin_dir, data):
    """What srcunpack prints for the bytes of a .8xv."""
    return subprocess.run([os.path.join(bin_dir, "srcunpack"), "-F", "-o", "-", "-"], input=data,
                          capture_output=True, timeout=60).stdout


def fixture_file(fixtures, name, data):
    path = os.path.join(fixtures, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def fixture_args(program, options):
    """The native arguments for a fixture of the explanation table."""
    if program == "incpack":
        return []
    return ["-F"] + (["-f", options["format"]] if options.get("format") else []) \
        + (["-l"] if options.get("long-comments") else [])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--web", required=True, help="the built page (build-web/web)")
    parser.add_argument("--bin", required=True, help="the native programs (build/bin)")
    parser.add_argument("--screenshot", help="where to keep the screenshot (default: a temporary file)")
    parser.add_argument("--timeout", type=float, default=30, help="seconds to wait for the page at each step")
    parser.add_argument("--axe", help="axe.min.js, to run the axe accessibility checks on the page as well")
    args = parser.parse_args()
    args.web, args.bin = os.path.abspath(args.web), os.path.abspath(args.bin)

    chromium = find_tool("QRN_CHROMIUM", ["chromium", "chromium-browser", "google-chrome"])
    chromedriver = find_tool("QRN_CHROMEDRIVER", ["chromedriver"])
    try:
        import selenium  # noqa: F401
    except ImportError:
        selenium = None
    if not chromium or not chromedriver or selenium is None:
        print("page test skipped: needs Chromium, chromedriver and python3-selenium "
              "(set QRN_CHROMIUM and QRN_CHROMEDRIVER to choose them)")
        return SKIP
    for name in ("index.html", "srcpack.wasm", "srcunpack.wasm", "incpack.wasm"):
        if not os.path.exists(os.path.join(args.web, name)):
            print(f"page test: {args.web}/{name} is missing; build the page first")
            return 1

    started = time.monotonic()
    temp = tempfile.mkdtemp(prefix="qrn-page-")
    fixtures = os.path.join(temp, "in")
    downloads_dir = os.path.join(temp, "downloads")
    os.makedirs(fixtures)
    os.makedirs(downloads_dir)

    def fixture(name, data):
        path = os.path.join(fixtures, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    with open(os.path.join(ROOT, "examples", "hello.asm"), "rb") as f:
        hello = f.read()
    with open(os.path.join(ROOT, "tests", "data", "keys.inc"), "rb") as f:
        keys = f.read()
    status, _, packed = native(args.bin, "srcpack", ["-F", "-a", "-o", "greet.8xv", "hello.asm"], {"hello.asm": hello})
    greet = packed.get("greet.8xv", b"")
    check(status == 0 and greet, "native srcpack makes the .8xv fixture")

    server = serve(args.web)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    driver = start_browser(chromium, chromedriver, os.path.join(temp, "profile"), downloads_dir)
    compared = 0
    runs = 0
    figures = {}
    page = None
    table = None
    try:
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import WebDriverWait
        # A cold page (first visit, nothing cached): only the page itself is
        # loaded at first; srcpack is made ready in idle time after the page
        # has shown, and then the service worker keeps a copy of everything.
        # Three tries, each on an origin of its own with the browser's cache
        # emptied; the median counts, as the machine may be busy.
        later = ("/sw.js", "/srcpack.js", "/srcpack.wasm", "/srcunpack.js", "/srcunpack.wasm", "/incpack.js", "/incpack.wasm")
        cold_ms = []
        for attempt in range(3):
            cold_server = server if attempt == 0 else serve(args.web)
            driver.execute_cdp_cmd("Network.clearBrowserCache", {})
            page = Page(driver, f"http://127.0.0.1:{cold_server.server_address[1]}/index.html", args.timeout)
            served = list(cold_server.served)
            cut = min([served.index(p) for p in later if p in served] + [len(served)])
            if attempt == 0:
                before_first = served[:cut]
                initial = gzip_size(args.web, before_first)
                figures["initial transfer (gzip)"] = f"{initial / 1024:.1f} KB: {' '.join(before_first)}"
                check(initial <= 40 * 1024, f"the initial transfer is at most 40 KB gzip: {initial} bytes")
                check(driver.execute_script(
                    "return Array.from(document.scripts, (s) => s.src.split('/').pop()).filter((s) => s);")
                      == ["page.js", "project.js"], "the page itself loads no program")
            # A student reads the page for a moment before choosing a file.
            time.sleep(1)
            driver.execute_script(WATCH_JS)
            cold = page.upload([fixture("hello.asm", hello)])
            compared += expect_same("cold page", cold, [native(args.bin, "srcpack", ["-F", "hello.asm"], {"hello.asm": hello})])
            runs += 1
            first_ms, _, _ = watched(driver)
            cold_ms.append(first_ms if first_ms is not None else float("inf"))
            if cold_server is not server:
                cold_server.shutdown()
                cold_server.server_close()
        median = sorted(cold_ms)[1]
        figures["cold page, first result painted"] = f"median {median:.0f} ms of {[round(t) for t in cold_ms]}"
        check(median <= 100, f"cold page: first result painted within 100 ms: {cold_ms} ms")
        figures["loaded in idle time after the page has shown"] = (
            f"srcpack {gzip_size(args.web, ['srcpack.js', 'srcpack.wasm']) / 1024:.1f} KB gzip; the service worker "
            f"keeps everything, {gzip_size(args.web, [n for n in os.listdir(args.web) if n != 'sw.js']) / 1024:.1f} KB gzip")
        page = Page(driver, url, args.timeout)

        # Sources under several option sets, one page session: each run must
        # give what a fresh native process gives.
        option_sets = [
            {},
            {"format": "tasm", "archive": True},
            {"format": "spasm", "blank-lines": True},
            {"format": "zmasm", "long-comments": True, "case": "fold-case"},
            {"format": "quarn", "case": "preserve-case", "precedence": "no-precedence"},
            {"format": "tpasm", "case": "case-sensitive", "precedence": "normal-precedence", "blank-lines": True},
            {"format": "miniasm", "precedence": "no-precedence", "long-comments": True},
            {"format": "tasm", "name": "KERMMART", "verbose": True},
        ]
        paths = [fixture("options.asm", OPTIONS_ASM), fixture("hello.asm", hello)]
        seen = set()
        for options in option_sets:
            page.set_options(options)
            result = page.upload(paths)
            want = [native(args.bin, "srcpack", srcpack_args(options) + [n], {n: d})
                    for n, d in (("options.asm", OPTIONS_ASM), ("hello.asm", hello))]
            compared += expect_same(f"pack {options}", result, want)
            runs += 2
            seen.add(want[0][2].get("options.8xv"))
        check(len(seen) == len(option_sets), "every option set packs the options fixture differently")

        # An option changed after the upload converts the same files again.
        page.set_options({"format": "spasm", "archive": True})
        compared += expect_same("pack after an option change", page.results(),
                                [native(args.bin, "srcpack", ["-F", "-f", "spasm", "-a", n], {n: d})
                                 for n, d in (("options.asm", OPTIONS_ASM), ("hello.asm", hello))])
        runs += 2

        # A source, a .8xv and an include file at once: each goes to its own program.
        page.set_options({})
        result = page.upload([fixture("hello.asm", hello), fixture("greet.8xv", greet), fixture("keys.inc", keys)])
        want = [native(args.bin, "srcpack", ["-F", "hello.asm"], {"hello.asm": hello}),
                native(args.bin, "srcunpack", ["-F", "greet.8xv"], {"greet.8xv": greet}),
                native(args.bin, "incpack", ["keys.inc"], {"keys.inc": keys})]
        compared += expect_same("source, .8xv and include file", result, want)
        runs += 3
        check([n for n, _ in result[0]] == ["hello.8xv", "greet.asm", "KEYS.8xv"],
              f"downloads named as the programs name them: {result[0]}")
        check(result[2].get("greet.asm") == want[1][2].get("greet.asm", b"").decode("utf-8", "replace"),
              "the printed text of the .8xv is shown in a <pre>")

        # The action chosen by hand, and the library name.
        for mode, program, name, data, extra in [
                ("pack", "srcpack", "keys.inc", keys, ["-F"]),
                ("incpack", "incpack", "equates.inc", EQUATES_INC, ["-n", "MyLib"]),
                ("incpack", "incpack", "hello.asm", hello, []),
                ("incpack", "incpack", "keys.inc", keys, ["--strict"]),
                ("unpack", "srcunpack", "hello.asm", hello, ["-F"]),
                ("auto", "srcpack", "macros.inc", MACROS_INC, ["-F"])]:
            options = {"mode": mode, "name": "MyLib" if "-n" in extra else "", "strict": "--strict" in extra}
            page.set_options(options)
            result = page.upload([fixture(name, data)])
            status, stderr, outputs = native(args.bin, program, extra + [name], {name: data})
            compared += expect_same(f"{mode} on {name}", result, [(status, stderr, outputs)])
            runs += 1
            if status != 0:
                errors = [line for line in stderr if message_kind(line) == "error"]
                check(driver.execute_script(
                    "return document.querySelectorAll('#outputs .msg.error').length") == len(errors) > 0,
                      f"{mode} on {name}: the errors of a failed run are marked as errors")
                # A library written all the same is converted, with errors.
                marked = "errors" if any(outputs.values()) else "failed"
                check(driver.execute_script(
                    "return document.querySelector('#outputs .card.' + arguments[0]) !== null", marked),
                      f"{mode} on {name}: the file is marked as {marked} on the page")

        # Diagnostics of a source with errors, in the programs' own form.
        page.set_options({"format": "tasm"})
        result = page.upload([fixture("my errors.asm", ERRORS_ASM)])
        want = native(args.bin, "srcpack", ["-F", "-f", "tasm", "my errors.asm"], {"my errors.asm": ERRORS_ASM})
        compared += expect_same("source with errors", result, [want])
        runs += 1
        check(len(want[1]) >= 3 and all(line.startswith("my errors.asm:") for line in want[1]),
              f"the errors fixture gives file:line: messages: {want[1]}")
        check(driver.execute_script(
            "const d = document.querySelector('#outputs .card .messages'); const r = d.getBoundingClientRect();"
            "return r.width > 300 && r.height > 20 && getComputedStyle(d).display !== 'none';"),
              "the messages are visible in the file's card")

        # The fuzz seeds and the test include files, many files in one go, in
        # the mode for their kind: the same bytes and messages as natively.
        corpus = os.path.join(ROOT, "fuzz", "corpus")
        for mode, program, extra, names in [
                ("pack", "srcpack", ["-F"], [os.path.join(corpus, "srcpack", n)
                                             for n in sorted(os.listdir(os.path.join(corpus, "srcpack")))]
                 + [fixture("wide.asm", WIDE_ASM)]),
                ("unpack", "srcunpack", ["-F"], [os.path.join(corpus, "unpack", n)
                                                 for n in sorted(os.listdir(os.path.join(corpus, "unpack")))]),
                ("incpack", "incpack", [], [os.path.join(corpus, "incpack", n)
                                            for n in sorted(os.listdir(os.path.join(corpus, "incpack")))]
                 + [os.path.join(ROOT, "tests", "data", n)
                    for n in sorted(os.listdir(os.path.join(ROOT, "tests", "data"))) if n.endswith(".inc")]
                 + [fixture("wide.inc", WIDE_INC)])]:
            page.set_options({"mode": mode})
            result = page.upload(names)
            want = []
            for path in names:
                with open(path, "rb") as f:
                    data = f.read()
                name = os.path.basename(path)
                want.append(native(args.bin, program, extra + [name], {name: data}))
            compared += expect_same(f"{mode} on {len(names)} files", result, want)
            runs += len(names)

        # Drag and drop.
        page.set_options({})
        compared += expect_same("dropped include file", page.drop("keys.inc", keys),
                                [native(args.bin, "incpack", ["keys.inc"], {"keys.inc": keys})])
        runs += 1

        # A real download by clicking the link.
        result = page.upload([fixture("hello.asm", hello)])
        from selenium.webdriver.common.by import By
        driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads_dir})
        links = driver.find_elements(By.CSS_SELECTOR, "#outputs a[download]")
        if links:
            links[0].click()
        saved = os.path.join(downloads_dir, "hello.8xv")
        deadline = time.monotonic() + args.timeout
        while links and not os.path.exists(saved) and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(0.2)
        if check(os.path.exists(saved), "clicking the link saves hello.8xv"):
            with open(saved, "rb") as f:
                check(f.read() == dict(result[0]).get("hello.8xv"), "the saved file holds the link's bytes")

        # Each file's messages under its card: errors first, each labelled in
        # words, warnings not styled as errors, an "errors only" filter.
        page.set_options({"long-comments": True})
        page.upload([fixture("mixed.asm", MIXED_ASM)])
        want = native(args.bin, "srcpack", ["-F", "-l", "mixed.asm"], {"mixed.asm": MIXED_ASM})
        cards = card_info(driver)
        got = [(m["kind"], m["text"]) for m in cards[0]["messages"]] if cards else []
        check(want[1] == ["mixed.asm:2: warning: comment line too long", "mixed.asm:4: Unknown instruction 'frobnicate'"],
              f"the mixed fixture gives a warning, then an error: {want[1]}")
        check(got == [("error", "mixed.asm:4: Unknown instruction 'frobnicate'"),
                      ("warning", "mixed.asm:2: warning: comment line too long")],
              f"the error comes first, each labelled: {got}")
        if len(got) == 2:
            check(cards[0]["messages"][0]["background"] != cards[0]["messages"][1]["background"]
                  and "error" not in cards[0]["messages"][1]["classes"], "the warning is not styled as an error")
        check(driver.execute_script("return document.getElementById('errors-only-row').offsetParent !== null;"),
              "the errors-only filter is offered when there are warnings")
        driver.find_element(By.ID, "errors-only").click()
        shown = [m["kind"] for m in card_info(driver)[0]["messages"] if m["shown"]]
        check(shown == ["error"], f"errors only: the warning is hidden: {shown}")
        driver.find_element(By.ID, "errors-only").click()
        page.upload([fixture("hello.asm", hello)])
        check(driver.execute_script("return document.getElementById('errors-only-row').offsetParent === null;"),
              "no errors-only filter without warnings")

        # Repeated warnings: three shown and a summary of the rest, labelled
        # and counted as warnings, the card marked as having warnings only.
        repeated = b"; " + b"x" * 70 + b"\n"
        repeated = repeated * 5 + b"        ret\n"
        result = page.upload([fixture("repeated.asm", repeated)])
        want = native(args.bin, "srcpack", ["-F", "-l", "repeated.asm"], {"repeated.asm": repeated})
        check(want[1][3:] == ["repeated.asm: 2 more warnings like 'comment line too long' (first at line 4)"],
              f"the repeated fixture gives three warnings and a summary: {want[1]}")
        compared += expect_same("repeated warnings", result, [want])
        runs += 1
        cards = card_info(driver)
        check(cards and [m["kind"] for m in cards[0]["messages"]] == ["warning"] * 4
              and "5 warnings" in cards[0]["what"] and "error" not in cards[0]["what"]
              and "warnings" in cards[0]["kind"].split(),
              f"the summary is a warning and the card counts 5: {cards and (cards[0]['what'], cards[0]['kind'])}")
        check(driver.execute_script("return document.getElementById('summary').textContent;").endswith("1 with warnings"),
              "the summary beside the picker counts the file as one with warnings")

        # Past 20 messages a card shows 20 and a button for the rest.
        many = b"".join(b"        frobnicate %d\n" % i for i in range(25)) + MIXED_ASM
        page.upload([fixture("many.asm", many)], expand=False)
        want = native(args.bin, "srcpack", ["-F", "-l", "many.asm"], {"many.asm": many})
        cards = card_info(driver)
        check(len(want[1]) == 27, f"the many fixture gives 27 messages: {len(want[1])}")
        check(len(cards[0]["messages"]) == 20 and cards[0]["more"] == ["Show all 27 messages"],
              f"a card shows 20 messages and a button: {len(cards[0]['messages'])}, {cards[0]['more']}")
        compared += expect_same("27 messages", page.results(), [want])
        runs += 1
        page.set_options({})

        # The table of explanations: every row is met by a real message of a
        # real fixture, and the card that shows it explains it.
        table = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const s = document.createElement('script');
            s.src = 'explain.js';
            s.onload = () => done(self.QRN_EXPLANATIONS);
            s.onerror = () => done(null);
            document.head.append(s);""")
        cut_8xv = greet[:70]
        explained = {row: (options, program, name, data)
                      for row, options, program, name, data in explanation_fixtures(greet, cut_8xv)}
        check(isinstance(table, list)
              and sorted(r["message"] for r in table) == sorted(list(explained) + list(NOT_MADE) + list(PROGRAM_ROWS)),
              f"every row of the explanation table has a fixture here: {table and [r['message'] for r in table]}")
        # The fixtures of one option set at once, each card checked.
        groups = {}
        for row in table or []:
            if row["message"] in explained:
                options, program, name, data = explained[row["message"]]
                groups.setdefault(tuple(sorted(options.items())), []).append((row, program, name, data))
        for options, members in groups.items():
            options = dict(options)
            page.set_options(options)
            result = page.upload([fixture(name, data) for _, _, name, data in members])
            cards = {c["file"]: c for c in card_info(driver)}
            want = []
            for row, program, name, data in members:
                native_run = native(args.bin, program or "srcpack", fixture_args(program, options) + [name], {name: data})
                want.append(native_run)
                if program:
                    check(any(row["message"] in line for line in native_run[1]),
                          f"{program} on {name} prints a message with {row['message']!r}: {native_run[1]}")
                card = cards.get(name)
                check(card and [row["message"], row["text"]] in card["explained"],
                      f"{name}: the card explains {row['message']!r}: {card and card['explained']}")
            if all(program for _, program, _, _ in members):
                compared += expect_same(f"explained, {len(members)} files with {options}", result, want)
                runs += len(members)
        page.set_options({})

        # A file that is no text is not packed into thousands of lines.
        page.upload([fixture("blob.asm", BINARY)])
        cards = card_info(driver)
        check(cards and [(m["kind"], m["text"]) for m in cards[0]["messages"]]
              == [("error", "blob.asm: this does not look like assembly source")] and not cards[0]["downloads"],
              f"binary input: one clear message and nothing to download: {cards}")

        # A failed run offers no download of an empty file (should a program leave one).
        page.upload([fixture("cut.8xv", cut_8xv)])
        cards = card_info(driver)
        check(cards and cards[0]["downloads"] == [] and "failed" in cards[0]["kind"],
              f"the failed run offers no download: {cards and cards[0]['downloads']}")

        # What the calculator will show: the variable's name and memory, read
        # here from the bytes of the native output.
        for options in ({}, {"archive": True}, {"name": "KERMMART"}):
            page.set_options(options)
            page.upload([fixture("hello.asm", hello)])
            _, _, outputs = native(args.bin, "srcpack", srcpack_args(options) + ["hello.asm"], {"hello.asm": hello})
            data = outputs["hello.8xv"]
            name, archived = data[60:68].rstrip(b"\0").decode(), bool(data[69] & 0x80)
            check(archived == bool(options.get("archive")) and name == options.get("name", "HELLO"),
                  f"native srcpack {options}: variable {name}, archived flag {archived}")
            variables = card_info(driver)[0]["variables"]
            # The size the calculator counts: the entry's data length, bytes 57-58 of the file.
            size = struct.unpack("<H", data[57:59])[0]
            check(size == len(data) - 55 - 17 - 2, f"native srcpack {options}: the entry's data length {size}")
            check(len(variables) == 1 and variables[0]["name"] == name and variables[0]["archived"] == archived
                  and f"{size:,} bytes" in variables[0]["text"]
                  and ("archived" if archived else "in RAM") in variables[0]["text"]
                  and "Quarn" in variables[0]["text"] and "hello.8xv" in variables[0]["text"],
                  f"{options}: the card names {name}, {'archived' if archived else 'in RAM'}, and the next step: {variables}")
        page.set_options({})

        # What a student meets, card by card: the reason first, counts of what
        # happened, badges in words, what an odd file is, names that would
        # clash on the calculator, each card's own name, -f offered again.
        compared += student_cases(driver, page, args, fixture, hello, greet, cut_8xv)
        page.set_options({})

        # The summary beside the picker, and the focus on the failed file.
        page.upload([fixture("hello.asm", hello), fixture("cut.8xv", cut_8xv), fixture("greet.8xv", greet)])
        where = driver.execute_script("""
            const a = document.activeElement, r = a.getBoundingClientRect();
            return {summary: document.getElementById('summary').textContent,
                    focused: a.classList.contains('card') ? a.querySelector('h3').textContent : a.tagName,
                    inView: r.top >= 0 && r.top < window.innerHeight};""")
        check(where["summary"] == "2 of 3 converted, 1 could not be read", f"the summary beside the picker: {where['summary']!r}")
        check(where["focused"] == "cut.8xv" and where["inView"], f"the failed file's card has the focus, in view: {where}")

        # Two results with one download name say so; the ZIP keeps both.
        page.upload([fixture("hello.asm", hello), fixture("hello.z80", hello)], read=False)
        cards = card_info(driver)
        check([c["downloads"] for c in cards] == [["hello.8xv"], ["hello.8xv"]] and all(c["duplicate"] for c in cards),
              f"both cards say that they download under one name: {[(c['downloads'], c['duplicate']) for c in cards]}")
        zip_path = os.path.join(downloads_dir, "qrntools-results.zip")
        for case, paths, names in [
                ("the same name twice", None, ["hello.8xv", "hello (2).8xv"]),
                ("a source, a .8xv and an include file",
                 [fixture("hello.asm", hello), fixture("greet.8xv", greet), fixture("keys.inc", keys)],
                 ["hello.8xv", "greet.asm", "KEYS.8xv"])]:
            if paths:
                result = page.upload(paths)
            want = [native(args.bin, "srcpack", ["-F", "hello.asm"], {"hello.asm": hello})[2]["hello.8xv"]]
            if paths:
                want = [d for _, d in result[0]]
            else:
                want = want * 2
            if os.path.exists(zip_path):
                os.remove(zip_path)
            driver.find_element(By.ID, "download-all").click()
            if check(wait_for_file(zip_path, args.timeout), f"{case}: download all saves {zip_path}"):
                with zipfile.ZipFile(zip_path) as z:
                    check(z.testzip() is None, f"{case}: the ZIP's checksums are right")
                    check(z.namelist() == names, f"{case}: the ZIP holds {z.namelist()}")
                    check([z.read(n) for n in z.namelist()] == want, f"{case}: the ZIP holds the downloads' bytes")
                    check(all(i.compress_type == zipfile.ZIP_STORED for i in z.infolist()), f"{case}: stored entries")

        # Adding files to the set, and source typed into the paste box.
        page.upload([fixture("hello.asm", hello)])
        before = page.settle()
        reveal(driver, "more-files")
        driver.find_element(By.ID, "more-files").send_keys(fixture("keys.inc", keys))
        compared += expect_same("a file added to the set", page.wait_after(before),
                                [native(args.bin, "srcpack", ["-F", "hello.asm"], {"hello.asm": hello}),
                                 native(args.bin, "incpack", ["keys.inc"], {"keys.inc": keys})])
        runs += 2
        driver.find_element(By.ID, "clear").click()
        page.settle()
        page.set_options({"format": "tasm"})
        driver.find_element(By.CSS_SELECTOR, "#paste-box summary").click()
        typed = OPTIONS_ASM.decode()
        driver.find_element(By.ID, "paste").send_keys(typed)
        name_box = driver.find_element(By.ID, "paste-name")
        name_box.clear()
        name_box.send_keys("typed.asm")
        before = page.settle()
        driver.find_element(By.ID, "pack-pasted").click()
        compared += expect_same("typed source", page.wait_after(before),
                                [native(args.bin, "srcpack", ["-F", "-f", "tasm", "typed.asm"], {"typed.asm": OPTIONS_ASM})])
        runs += 1
        driver.find_element(By.ID, "clear").click()
        page.set_options({})

        # Programs of several files.
        program_compared, program_runs = program_checks(driver, page, args, fixtures, downloads_dir)
        compared += program_compared
        runs += program_runs

        # 200 files: the first result soon, progress as they come, no long task.
        batch = []
        for i in range(200):
            data = (hello, OPTIONS_ASM, ERRORS_ASM, MIXED_ASM)[i % 4]
            batch.append((f"file{i:03}.asm", data))
        driver.execute_script(WATCH_JS)
        page.upload([fixture(n, d) for n, d in batch], read=False)
        first_ms, long_tasks, summaries = watched(driver)
        want = [native(args.bin, "srcpack", ["-F", n], {n: d}) for n, d in batch]
        compared += expect_same("200 files", page.results(), want)
        runs += 200
        figures["200 files, first result visible"] = f"{first_ms:.0f} ms"
        figures["200 files, long tasks"] = f"{long_tasks}, all done after {driver.execute_script('return window.watch.lastSummary;'):.0f} ms"
        stretches = driver.execute_script("""
            const w = window.watch, longest = (name) => Math.max(0, ...performance.getEntriesByName(name)
              .filter((e) => e.startTime >= w.t0).map((e) => e.duration));
            return [longest('qrn-hand-over'), Math.max(longest('qrn-render'), longest('qrn-finish')), w.longestGap,
                    performance.getEntriesByName('qrn-hand-over').filter((e) => e.startTime >= w.t0).length];""")
        figures["200 files, the page's own longest stretch"] = (
            f"handing files to the worker {stretches[0]:.1f} ms (in {stretches[3]} tasks), "
            f"making cards and the summary {stretches[1]:.1f} ms; longest unresponsive stretch (the browser's "
            f"own work included) {stretches[2]:.1f} ms")
        check(first_ms is not None and first_ms <= 300, f"200 files: first result within 300 ms: {first_ms} ms")
        check(long_tasks is not None and not [t for t in long_tasks if t > 50],
              f"200 files: no main-thread task over 50 ms: {long_tasks}")
        progress = [t for t in summaries if re.fullmatch(r"Converting: (\d+) of 200", t) and 0 < int(t.split()[1]) < 200]
        check(progress, f"200 files: the progress is shown as 'N of 200': {summaries[:5]}")
        converted = [stderr for _, stderr, outputs in want if any(outputs.values())]
        with_errors = sum(1 for stderr in converted if any(message_kind(l) == "error" for l in stderr))
        with_warnings = sum(1 for stderr in converted if stderr and all(message_kind(l) == "warning" for l in stderr))
        check(summaries and summaries[-1] == f"{len(converted)} of 200 converted, {with_errors} with errors"
              + (f", {with_warnings} with warnings" if with_warnings else ""), f"200 files: summary {summaries[-1:]}")

        # A 5 MB source with tens of thousands of messages: no long task.
        big = (hello + ERRORS_ASM * 40) * (5 * 1024 * 1024 // (len(hello) + 40 * len(ERRORS_ASM)) + 1)
        big_path = fixture("big.asm", big)
        page.set_options({"verbose": True})  # every message, not three of a kind
        driver.execute_script(WATCH_JS)
        page.upload([big_path], read=False)
        first_ms, long_tasks, _ = watched(driver)
        want = native(args.bin, "srcpack", ["-F", "-v", "big.asm"], {"big.asm": big})
        figures["5 MB source"] = f"{len(want[1])} messages, first result after {first_ms:.0f} ms, long tasks {long_tasks}"
        check(long_tasks is not None and not [t for t in long_tasks if t > 50],
              f"5 MB: no main-thread task over 50 ms: {long_tasks}")
        cards = card_info(driver)
        check(cards and [m["text"] for m in cards[0]["messages"]] == card_order(want[1], decided(want))[:20]
              and cards[0]["more"] == [f"Show all {len(want[1]):,} messages"],
              f"5 MB: the first 20 messages and a button for all {len(want[1])}: {cards and cards[0]['more']}")
        # Tens of thousands of messages (srcpack stops once the variable is
        # full, so short lines that each give one): all of them shown when
        # asked, without a long task.
        dense = b" j\n" * 200000
        page.upload([fixture("dense.asm", dense)], read=False)
        want = native(args.bin, "srcpack", ["-F", "-v", "dense.asm"], {"dense.asm": dense})
        check(len(want[1]) > 20000, f"the dense fixture gives over 20 000 messages: {len(want[1])}")
        driver.execute_script(WATCH_JS)
        driver.find_element(By.CSS_SELECTOR, "#outputs button.more").click()
        WebDriverWait(driver, 120, poll_frequency=0.1).until(
            lambda d: d.execute_script("return document.querySelector('#outputs button.more') === null;"))
        _, long_tasks, _ = watched(driver)
        shown = driver.execute_script("return document.querySelectorAll('#outputs .msg').length;")
        figures["all messages shown"] = f"{shown} messages, long tasks {long_tasks}"
        check(shown == len(want[1]), f"all {len(want[1])} messages shown when asked: {shown}")
        check(long_tasks is not None and not [t for t in long_tasks if t > 50],
              f"no task over 50 ms while all messages are shown: {long_tasks}")
        check(card_info(driver)[0]["messages"][-1]["text"] == card_order(want[1], decided(want))[-1],
              "the last message shown is the program's last")

        # The next choice takes the 20 000 messages off the page, a slice per
        # frame. Reported, not checked: the browser's collection of that many
        # elements afterwards sometimes takes a task of 50 to 80 ms.
        driver.execute_script(WATCH_JS)
        page.upload([fixture("hello.asm", hello)], read=False)
        _, long_tasks, _ = watched(driver)
        figures["20 000 messages taken off the page"] = f"long tasks {long_tasks}"

        # Cancel stops the work at once; the next choice works.
        before = page.settle()
        # Four copies of the 5 MB source and 300 small files take a second or
        # more: Cancel, pressed as soon as it shows, comes well before the end.
        copies = [fixture(f"big{i}.asm", big) for i in range(4)] + [fixture(f"small{i}.asm", hello) for i in range(300)]
        driver.find_element(By.CSS_SELECTOR, "input[type=file]").send_keys("\n".join(copies))
        WebDriverWait(driver, args.timeout, poll_frequency=0.01).until(lambda d: d.execute_script(
            "const c = document.getElementById('cancel');"
            "if (c.offsetParent === null) return false; c.click(); return true;"))
        cancelled_at = time.monotonic()
        state = driver.execute_script("return [document.getElementById('results').dataset.state,"
                                      " document.getElementById('summary').textContent];")
        check(state[0] == "cancelled" and re.fullmatch(r"Cancelled: \d+ of 304 files done, \d+ converted.*", state[1])
              and time.monotonic() - cancelled_at < 1, f"Cancel: {state}")
        page.settle()
        page.set_options({})
        compared += expect_same("after Cancel", page.upload([fixture("hello.asm", hello)]),
                                [native(args.bin, "srcpack", ["-F", "hello.asm"], {"hello.asm": hello})])
        runs += 1

        # Everything came from the page's own server, and nothing went wrong in it.
        origin = f"http://127.0.0.1:{server.server_address[1]}/"
        resources = driver.execute_script(
            "return performance.getEntriesByType('resource').map((e) => e.name).concat([location.href]);")
        check(all(r.startswith(origin) or r.startswith("blob:") for r in resources),
              f"the page loads only from its own server: {resources}")
        errors = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"]
        check(not errors, f"no errors in the browser console: {errors}")

        # The page renders: a screenshot with the errors fixture's results.
        page.set_options({})
        page.upload([fixture("errors.asm", ERRORS_ASM), fixture("greet.8xv", greet)])
        shot = args.screenshot or os.path.join(temp, "page.png")
        driver.save_screenshot(shot)
        check(png_is_drawn(shot), f"the screenshot {shot} shows a drawn page")
        check(driver.execute_script(
            "return ['files', 'mode', 'format', 'summary', 'outputs'].every((id) => {"
            "  const r = document.getElementById(id).getBoundingClientRect(); return r.width > 0 && r.height > 0; });"),
              "the file input, the selects, the summary and the results take space on the page")

        # Phone widths: long names wrap inside their card, nothing scrolls sideways.
        long_name = "my_very_long_assembly_source_file_name_for_the_calculator_project_version_2.asm"
        phone_checks(driver, page, (320, 375, 430), os.path.splitext(shot)[0],
                     [fixture(long_name, ERRORS_ASM + MIXED_ASM), fixture("greet.8xv", greet)])

        # The basics of accessibility: labels, names, language, contrast.
        page.set_options({"long-comments": True})
        page.upload([fixture("mixed.asm", MIXED_ASM), fixture("hello.asm", hello)])
        problems = driver.execute_script(ACCESSIBILITY_JS)
        check(not problems, f"accessibility basics: {problems}")
        if args.axe:
            with open(args.axe, encoding="utf-8") as f:
                driver.execute_script(f.read())
            violations = driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                axe.run(document).then((r) => done(r.violations.map((v) => v.id + ': ' + v.nodes.length)), (e) => done([String(e)]));""")
            figures["axe"] = f"{len(violations)} violations {violations}"
            check(not violations, f"axe: no violations: {violations}")
        page.set_options({})

        # The web app manifest: installable, its icons there and of their size.
        manifest = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch(document.querySelector('link[rel=manifest]').href).then((r) => r.json()).then(done, (e) => done(String(e)));""")
        check(isinstance(manifest, dict) and manifest.get("name") and manifest.get("short_name")
              and manifest.get("start_url") and manifest.get("display") == "standalone",
              f"the manifest names the app and its start: {manifest}")
        sizes = set()
        for icon in manifest.get("icons", []) if isinstance(manifest, dict) else []:
            path = os.path.join(args.web, icon["src"])
            if check(os.path.exists(path), f"manifest icon {icon['src']} is published"):
                with open(path, "rb") as f:
                    head = f.read(24)
                if icon.get("type") == "image/png":
                    width, height = struct.unpack(">II", head[16:24])
                    check(icon["sizes"] == f"{width}x{height}", f"{icon['src']} is {width}x{height}, as declared")
                    sizes.add(width)
        check({192, 512} <= sizes, f"PNG icons of 192 and 512 pixels: {sizes}")

        # A file chosen, or dropped, before the page's script has run is converted.
        for how in ("input", "drop"):
            script = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
                if (location.pathname.startsWith('%s')) document.addEventListener('readystatechange', () => {
                  if (document.readyState !== 'interactive') return;
                  const bytes = Uint8Array.from(atob('%s'), (c) => c.charCodeAt(0));
                  const transfer = new DataTransfer();
                  transfer.items.add(new File([bytes], 'hello.asm'));
                  window.chosenEarly = Array.isArray(window.qrnEarly);  // page.js sets it to null
                  if ('%s' === 'input') {
                    const input = document.getElementById('files');
                    input.files = transfer.files;
                    input.dispatchEvent(new Event('change', {bubbles: true}));
                  } else {
                    document.getElementById('drop').dispatchEvent(
                      new DragEvent('drop', {bubbles: true, cancelable: true, dataTransfer: transfer}));
                  }
                });""" % (SLOW_PREFIX, base64.b64encode(hello).decode(), how)})
            early = Page(driver, url.replace("/index.html", SLOW_PREFIX + "index.html"), args.timeout)
            driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script["identifier"]})
            check(driver.execute_script("return window.chosenEarly === true;"),
                  f"{how}: the file came before page.js had run")
            compared += expect_same(f"chosen early ({how})", early.results(),
                                    [native(args.bin, "srcpack", ["-F", "hello.asm"], {"hello.asm": hello})])
            runs += 1

        # Offline after one visit: a page of its own origin whose server stops.
        offline_server = serve(args.web)
        offline_url = f"http://127.0.0.1:{offline_server.server_address[1]}/index.html"
        offline = Page(driver, offline_url, args.timeout)
        # All but the service worker's own script, which the browser keeps itself.
        published = sorted(n for n in os.listdir(args.web) if os.path.isfile(os.path.join(args.web, n)) and n != "sw.js")
        kept = []

        def everything_kept(d):
            kept[:] = d.execute_async_script("""
                const done = arguments[arguments.length - 1];
                (async () => {
                  if (!navigator.serviceWorker.controller) return [];
                  const names = [];
                  for (const key of await caches.keys())
                    for (const r of await (await caches.open(key)).keys()) names.push(new URL(r.url).pathname.slice(1));
                  return names;
                })().then(done, () => done([]));""")
            return set(published) <= set(kept)
        try:
            WebDriverWait(driver, args.timeout, poll_frequency=0.1).until(everything_kept)
        except Exception:
            pass
        check(set(published) <= set(kept), f"the service worker keeps every published file: missing {set(published) - set(kept)}")
        offline_server.shutdown()
        offline_server.server_close()
        for label, files in [("offline, same page", [("greet.8xv", greet), ("keys.inc", keys)]),
                             ("offline, page loaded again", [("hello.asm", hello), ("greet.8xv", greet)])]:
            if label.endswith("again"):
                driver.refresh()
                offline.settle()
                check(driver.execute_script("return document.getElementById('files') !== null;"),
                      "offline: the page loads from the service worker's copy")
            result = offline.upload([fixture(n, d) for n, d in files])
            want = [native(args.bin, {"asm": "srcpack", "8xv": "srcunpack", "inc": "incpack"}[n.split(".")[-1]],
                           ([] if n.endswith(".inc") else ["-F"]) + [n], {n: d}) for n, d in files]
            compared += expect_same(label, result, want)
            runs += len(files)
    finally:
        driver.quit()
        server.shutdown()
        if not failures:
            shutil.rmtree(temp, ignore_errors=True)

    if table:
        unexplained = [line for line in seen_messages if not any(row["message"] in line for row in table)]
        kinds = {}
        for line in unexplained:
            key = re.sub(r"^.*?:(\d+:)? ", "", line)[:50]
            kinds[key] = kinds.get(key, 0) + 1
        figures["messages explained"] = (
            f"{len(seen_messages) - len(unexplained)} of {len(seen_messages)} messages of the fixtures "
            f"({100 * (len(seen_messages) - len(unexplained)) / max(1, len(seen_messages)):.1f} %); not explained: "
            + (", ".join(f"{n} x {k!r}" for k, n in sorted(kinds.items(), key=lambda kv: -kv[1])[:5]) or "none"))
    seconds = time.monotonic() - started
    waits = sorted(page.waits) if page else [0]
    print(f"page test: {runs} conversions in the browser, {compared} bytes compared with the native programs, "
          f"{len(failures)} failure(s), {seconds:.1f} s; files chosen to results shown: "
          f"median {waits[len(waits) // 2] * 1000:.0f} ms, slowest {waits[-1] * 1000:.0f} ms")
    for name, value in figures.items():
        print(f"page test: {name}: {value}")
    if failures:
        print(f"page test: files kept in {temp}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
