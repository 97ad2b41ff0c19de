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
import http.server
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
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

failures = []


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
        run = subprocess.run([os.path.join(bin_dir, program)] + args, cwd=work, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=60)
        outputs = {}
        for name in sorted(os.listdir(work)):
            with open(os.path.join(work, name), "rb") as f:
                data = f.read()
            if files.get(name) != data:
                outputs[name] = data
        return run.returncode, run.stderr.decode("utf-8", "replace").splitlines(), outputs


def serve(directory):
    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                          ".wasm": "application/wasm", ".js": "text/javascript"}

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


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
                    "blank-lines": False, "long-comments": False, "name": ""}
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

    def upload(self, paths):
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
        result = self.wait_after(before)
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

    def wait_after(self, before):
        from selenium.webdriver.support.ui import WebDriverWait
        started = time.monotonic()
        WebDriverWait(self.driver, self.timeout, poll_frequency=0.02).until(lambda d: d.execute_script(
            "const r = document.getElementById('results');"
            "return r.dataset.state === 'done' && Number(r.dataset.run) > arguments[0];", before))
        self.waits.append(time.monotonic() - started)
        return self.results()

    def expand_messages(self):
        """Shows every card's messages in full, through the cards' own buttons."""
        from selenium.webdriver.support.ui import WebDriverWait
        self.driver.execute_script("document.querySelectorAll('#outputs button.more').forEach((b) => b.click());")
        WebDriverWait(self.driver, self.timeout, poll_frequency=0.02).until(lambda d: d.execute_script(
            "return document.querySelector('#outputs button.more') === null;"))

    def results(self):
        """The downloads ({name: bytes}, in page order), the messages (the
        cards' in page order, each card's in full), the printed listings and
        the cards' exit statuses."""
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
        downloads = {}
        for name, data in links if isinstance(links, list) else []:
            check(name not in downloads, f"one download named {name}")
            downloads[name] = base64.b64decode(data)
        messages = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#outputs .msg'), (e) =>"
            "  [e.querySelector('.kind').textContent, e.querySelector('.text').textContent]);")
        check(all(kind in ("error", "warning", "note") for kind, _ in messages),
              f"every message is labelled error, warning or note: {messages[:5]}")
        listings = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#outputs pre'), (e) => [e.dataset.file, e.textContent]);")
        statuses = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#outputs .card'), (e) => Number(e.dataset.status));")
        return downloads, [text for _, text in messages], dict(listings), statuses


def card_order(stderr):
    """A card's messages: errors first, then warnings, then notes, each in the program's order."""
    def rank(line):
        return 1 if ": warning: " in line else 2 if ": note: " in line else 0
    return sorted(stderr, key=rank)


def expect_same(label, page_result, native_results):
    """Compares the page's downloads and diagnostics with native runs, one per input."""
    downloads, diagnostics, _, statuses = page_result
    check(statuses == [status for status, _, _ in native_results],
          f"{label}: exit statuses {statuses}, native {[status for status, _, _ in native_results]}")
    want_downloads, want_diagnostics = {}, []
    for status, stderr, outputs in native_results:
        # A failed run's empty file is not offered for download.
        want_downloads.update({n: d for n, d in outputs.items() if status == 0 or d})
        want_diagnostics += card_order(stderr)
    check(list(downloads) == list(want_downloads),
          f"{label}: downloads {list(downloads)}, native programs write {list(want_downloads)}")
    for name, data in want_downloads.items():
        if name in downloads:
            check(downloads[name] == data, f"{label}: {name} ({len(downloads[name])} bytes) "
                                           f"differs from the native output ({len(data)} bytes)")
    check(diagnostics == want_diagnostics,
          f"{label}: diagnostics {diagnostics!r}, native programs print {want_diagnostics!r}")
    return sum(len(d) for d in want_downloads.values())


def srcpack_args(options):
    args = ["-F"]
    if options.get("format"):
        args += ["-f", options["format"]]
    for name, flag in (("archive", "-a"), ("blank-lines", "-b"), ("long-comments", "-l")):
        if options.get(name):
            args.append(flag)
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--web", required=True, help="the built page (build-web/web)")
    parser.add_argument("--bin", required=True, help="the native programs (build/bin)")
    parser.add_argument("--screenshot", help="where to keep the screenshot (default: a temporary file)")
    parser.add_argument("--timeout", type=float, default=30, help="seconds to wait for the page at each step")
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
    page = None
    try:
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
        check(list(result[0]) == ["hello.8xv", "greet.asm", "KEYS.8xv"],
              f"downloads named as the programs name them: {list(result[0])}")
        check(result[2].get("greet.asm") == want[1][2].get("greet.asm", b"").decode("utf-8", "replace"),
              "the printed text of the .8xv is shown in a <pre>")

        # The action chosen by hand, and the library name.
        for mode, program, name, data, extra in [
                ("pack", "srcpack", "keys.inc", keys, ["-F"]),
                ("incpack", "incpack", "equates.inc", EQUATES_INC, ["-n", "MyLib"]),
                ("incpack", "incpack", "hello.asm", hello, []),
                ("unpack", "srcunpack", "hello.asm", hello, ["-F"]),
                ("auto", "srcpack", "macros.inc", MACROS_INC, ["-F"])]:
            options = {"mode": mode, "name": "MyLib" if "-n" in extra else ""}
            page.set_options(options)
            result = page.upload([fixture(name, data)])
            status, stderr, outputs = native(args.bin, program, extra + [name], {name: data})
            compared += expect_same(f"{mode} on {name}", result, [(status, stderr, outputs)])
            runs += 1
            if status != 0:
                errors = [line for line in stderr if ": warning: " not in line]
                check(driver.execute_script(
                    "return document.querySelectorAll('#outputs .msg.error').length") == len(errors) > 0,
                      f"{mode} on {name}: the errors of a failed run are marked as errors")
                check(driver.execute_script(
                    "return document.querySelector('#outputs .card.failed') !== null"),
                      f"{mode} on {name}: the failed file is marked on the page")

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
                check(f.read() == result[0].get("hello.8xv"), "the saved file holds the link's bytes")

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
    finally:
        driver.quit()
        server.shutdown()
        if not failures:
            shutil.rmtree(temp, ignore_errors=True)

    seconds = time.monotonic() - started
    waits = sorted(page.waits) if page else [0]
    print(f"page test: {runs} conversions in the browser, {compared} bytes compared with the native programs, "
          f"{len(failures)} failure(s), {seconds:.1f} s; files chosen to results shown: "
          f"median {waits[len(waits) // 2] * 1000:.0f} ms, slowest {waits[-1] * 1000:.0f} ms")
    if failures:
        print(f"page test: files kept in {temp}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
