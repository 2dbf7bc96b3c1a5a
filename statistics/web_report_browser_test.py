#!/usr/bin/env python3
"""KELDROVA's HTML report in a real browser: headless Chromium loads the page
with the network off; its DOM holds the figures, one SVG per chart and no
reference to anything outside the file; screenshots at a phone and a desktop
width and one in the dark scheme are drawn; printing gives a PDF; xmllint
finds every SVG well-formed.

Usage: web_report_browser_test.py STAGE SAMPLE_HOST WORK_DIR
Exit 77 (skipped) when no Chromium is found: on PATH as chromium or
chromium-browser, or named by QUORIN_CHROMIUM.
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

TIME_LIMIT = 90  # seconds for one browser run
failures = []
passes = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    (passes if condition else failures).append(what)


def find_chromium():
    named = os.environ.get("QUORIN_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def works(command):
    try:
        return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=20).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def network_off_prefix():
    """A command prefix that runs the browser in a network namespace of its
    own (only loopback, and that down), and whether it runs as root there."""
    if works(["unshare", "-n", "true"]):
        return ["unshare", "-n"], os.geteuid() == 0
    if works(["unshare", "-rn", "true"]):
        return ["unshare", "-rn"], True
    return [], os.geteuid() == 0


def browser(chromium, prefix, as_root, work, extra, url):
    profile = tempfile.mkdtemp(dir=work, prefix="profile-")
    command = prefix + [chromium, "--headless", "--disable-gpu", "--no-first-run",
                        "--disable-background-networking", "--disable-component-update",
                        "--disable-sync", "--disable-extensions", "--hide-scrollbars",
                        # Even where no namespace can be had, nothing gets out.
                        "--proxy-server=127.0.0.1:9", "--host-resolver-rules=MAP * ~NOTFOUND",
                        "--user-data-dir=" + profile]
    if as_root:
        command.append("--no-sandbox")  # Chromium will not start as root without it
    result = subprocess.run(command + extra + [url], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=TIME_LIMIT)
    shutil.rmtree(profile, ignore_errors=True)
    return result


def read_png(path):
    """Width, height and the rows of RGB(A) pixels of an 8-bit PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if depth != 8 or colour not in (2, 6):
        raise ValueError("unexpected PNG format")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else corner)) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


def picture_facts(path):
    """The number of distinct colours and the brightness of the top-left
    corner (the page's background)."""
    width, height, channels, rows = read_png(path)
    colours = set()
    for row in rows[::2]:
        for x in range(0, width * channels, channels * 2):
            colours.add(bytes(row[x:x + 3]))
    r, g, b = rows[2][6:9]
    return width, height, len(colours), (r * 299 + g * 587 + b * 114) // 1000


def main():
    stage, sample_host, work = sys.argv[1:4]
    chromium = find_chromium()
    if chromium is None:
        print("no Chromium found: skipped")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    host = os.path.join(work, "host")
    shutil.copytree(sample_host, host)
    # A history of earlier runs, one line that does not read among them.
    with open(os.path.join(host, "STATGRAF.DAT"), "wb") as f:
        f.write(b"11-08-1993, 81\r\n11-15-1993, 104\r\nnot a graph line\r\n")
    run = subprocess.run([os.path.join(stage, "bin", "keldrova"), "--html", "report.html",
                          "--json", "report.json", "report.txt"], cwd=host,
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=TIME_LIMIT)
    check(run.returncode == 0, "keldrova --html --json report.txt: exit code 0")
    if run.returncode != 0:
        print(run.stderr.decode(errors="replace"))
        return 1
    html_path = os.path.join(host, "report.html")
    with open(html_path, encoding="utf-8") as f:
        html = f.read()
    with open(os.path.join(host, "report.json"), encoding="utf-8") as f:
        figures = json.load(f)
    with open(os.path.join(host, "REPORT.TXT"), encoding="latin-1", newline="") as f:
        page = f.read().split("\r\n")
    url = "file://" + html_path
    prefix, as_root = network_off_prefix()
    print("network namespace: " + (" ".join(prefix) if prefix else "none (proxy to a closed port)"))

    # Every SVG well-formed XML.
    svgs = re.findall(r"<svg\b.*?</svg>", html, re.S)
    for i, svg in enumerate(svgs):
        path = os.path.join(work, "chart-%d.svg" % i)
        with open(path, "w", encoding="utf-8") as f:
            f.write(svg)
        lint = subprocess.run(["xmllint", "--noout", path], stderr=subprocess.PIPE)
        check(lint.returncode == 0, "xmllint: chart %d well-formed %s" % (i, lint.stderr.decode()))

    # The DOM the browser built.
    dom = browser(chromium, prefix, as_root, work, ["--dump-dom"], url)
    text = dom.stdout.decode("utf-8", errors="replace")
    check(dom.returncode == 0 and "</html>" in text, "the browser loads the page (--dump-dom)")
    tallies = figures["tallies"]
    charts = 3 + (tallies["bulletinTotal"] > 0) + (len(tallies["doorOpens"]) > 0)
    check(text.count("<svg") == charts == len(svgs), "one SVG per chart: %d" % charts)
    for key in ("totalCallers", "downloads", "uploads", "messagesLeft", "unknownEntries"):
        check(">{:,}<".format(tallies[key]) in text, "the DOM shows %s" % key)
    utilisation = page[22][64:].strip()  # the summary page's "BBS Utilization"
    check(">" + utilisation + "<" in text, "the DOM shows the utilisation " + utilisation)
    check("1 lines of STATGRAF.DAT did not read" in text, "the unreadable graph line counted")
    for point in figures["history"]:
        check(point["date"] in text, "history point " + point["date"])
    outside = re.findall(r"(?:\b(?:src|href|action|srcset|poster|data)\s*=|url\(|@import|"
                         r"https?:|ftp:|file:|//[A-Za-z0-9])", text)
    check(not outside, "no reference outside the file: %s" % outside[:5])
    check("default-src 'none'" in text, "the content security policy forbids outside loads")
    check("<script" not in text.lower(), "no script")

    # Pictures at a phone's and a desktop's width, light and dark.
    shots = [("phone", "390,1600", [], "light"), ("desktop", "1280,1400", [], "light"),
             ("dark", "1280,1400", ["--force-dark-mode",
                                    "--blink-settings=preferredColorScheme=0"], "dark")]
    for name, size, extra, scheme in shots:
        png = os.path.join(work, name + ".png")
        shot = browser(chromium, prefix, as_root, work,
                       ["--window-size=" + size, "--screenshot=" + png] + extra, url)
        if shot.returncode != 0 or not os.path.exists(png):
            check(False, name + " screenshot taken")
            continue
        width, height, colours, background = picture_facts(png)
        check((width, height) == tuple(int(n) for n in size.split(",")),
              "%s screenshot %dx%d" % (name, width, height))
        check(colours >= 16, "%s screenshot drawn: %d colours" % (name, colours))
        if scheme == "light":
            check(background > 200, "%s background light (%d)" % (name, background))
        else:
            check(background < 60, "%s background dark (%d): prefers-color-scheme" %
                  (name, background))

    # Printing.
    pdf = os.path.join(work, "report.pdf")
    printed = browser(chromium, prefix, as_root, work,
                      ["--no-pdf-header-footer", "--print-to-pdf=" + pdf], url)
    data = open(pdf, "rb").read() if os.path.exists(pdf) else b""
    pages = len(re.findall(rb"/Type\s*/Page[^s]", data))
    check(printed.returncode == 0 and data.startswith(b"%PDF") and pages >= 1,
          "printed to PDF: %d bytes, %d pages" % (len(data), pages))

    print("browser checks: %d passed, %d failed" % (len(passes), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
