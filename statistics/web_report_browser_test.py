#!/usr/bin/env python3
"""KELDROVA's HTML report in a real browser, of the sample host and of an
archive built by three months of nightly runs (nightly_archive.py): headless
Chromium loads each page with the network off; its DOM holds the figures (the
trends' too), one SVG per chart and no reference to anything outside the
file; screenshots at a phone and a desktop width and one in the dark scheme
are drawn; printing gives a PDF; xmllint finds every SVG well-formed.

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


def check_page(chromium, prefix, as_root, work, name, html_path, figures, charts, shown):
    """The page in the browser: well-formed SVGs, one per chart, the DOM holds
    the figures shown, nothing from outside, screenshots at a phone's and a
    desktop's width, light and dark, and a printout."""
    with open(html_path, encoding="utf-8") as f:
        html = f.read()
    url = "file://" + html_path
    svgs = re.findall(r"<svg\b.*?</svg>", html, re.S)
    for i, svg in enumerate(svgs):
        path = os.path.join(work, "%s-chart-%d.svg" % (name, i))
        with open(path, "w", encoding="utf-8") as f:
            f.write(svg)
        lint = subprocess.run(["xmllint", "--noout", path], stderr=subprocess.PIPE)
        check(lint.returncode == 0, "%s: xmllint: chart %d well-formed %s" %
              (name, i, lint.stderr.decode()))

    dom = browser(chromium, prefix, as_root, work, ["--dump-dom"], url)
    text = dom.stdout.decode("utf-8", errors="replace")
    check(dom.returncode == 0 and "</html>" in text, name + ": the browser loads the page")
    check(text.count("<svg") == charts == len(svgs), "%s: one SVG per chart: %d" % (name, charts))
    for what, value in shown:
        check(value in text, "%s: the DOM shows %s %s" % (name, what, value))
    outside = re.findall(r"(?:\b(?:src|href|action|srcset|poster|data)\s*=|url\(|@import|"
                         r"https?:|ftp:|file:|//[A-Za-z0-9])", text)
    check(not outside, "%s: no reference outside the file: %s" % (name, outside[:5]))
    check("default-src 'none'" in text, name + ": the content security policy forbids outside loads")
    check("<script" not in text.lower(), name + ": no script")

    shots = [("phone", "390,1600", [], "light"), ("desktop", "1280,1400", [], "light"),
             ("dark", "1280,1400", ["--force-dark-mode",
                                    "--blink-settings=preferredColorScheme=0"], "dark")]
    for shot_name, size, extra, scheme in shots:
        png = os.path.join(work, "%s-%s.png" % (name, shot_name))
        shot = browser(chromium, prefix, as_root, work,
                       ["--window-size=" + size, "--screenshot=" + png] + extra, url)
        label = "%s: %s screenshot" % (name, shot_name)
        if shot.returncode != 0 or not os.path.exists(png):
            check(False, label + " taken")
            continue
        width, height, colours, background = picture_facts(png)
        check((width, height) == tuple(int(n) for n in size.split(",")),
              "%s %dx%d" % (label, width, height))
        check(colours >= 16, "%s drawn: %d colours" % (label, colours))
        if scheme == "light":
            check(background > 200, "%s background light (%d)" % (label, background))
        else:
            check(background < 60, "%s background dark (%d): prefers-color-scheme" %
                  (label, background))

    pdf = os.path.join(work, name + ".pdf")
    printed = browser(chromium, prefix, as_root, work,
                      ["--no-pdf-header-footer", "--print-to-pdf=" + pdf], url)
    data = open(pdf, "rb").read() if os.path.exists(pdf) else b""
    pages = len(re.findall(rb"/Type\s*/Page[^s]", data))
    check(printed.returncode == 0 and data.startswith(b"%PDF") and pages >= 1,
          "%s: printed to PDF: %d bytes, %d pages" % (name, len(data), pages))
    return text


def run_keldrova(stage, host, args, when=None):
    command = [os.path.join(stage, "bin", "keldrova")] + args
    env = None
    if when:
        import nightly_archive
        env = nightly_archive.environment(when)
    return subprocess.run(command, cwd=host, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=TIME_LIMIT, env=env)


def main():
    stage, sample_host, work = sys.argv[1:4]
    chromium = find_chromium()
    if chromium is None:
        print("no Chromium found: skipped")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    prefix, as_root = network_off_prefix()
    print("network namespace: " + (" ".join(prefix) if prefix else "none (proxy to a closed port)"))

    # The sample host without an archive: the page as it always was.
    host = os.path.join(work, "host")
    shutil.copytree(sample_host, host)
    # A history of earlier runs, one line that does not read among them.
    with open(os.path.join(host, "STATGRAF.DAT"), "wb") as f:
        f.write(b"11-08-1993, 81\r\n11-15-1993, 104\r\nnot a graph line\r\n")
    run = run_keldrova(stage, host, ["--html", "report.html", "--json", "report.json",
                                     "report.txt"])
    check(run.returncode == 0, "keldrova --html --json report.txt: exit code 0")
    if run.returncode != 0:
        print(run.stderr.decode(errors="replace"))
        return 1
    with open(os.path.join(host, "report.json"), encoding="utf-8") as f:
        figures = json.load(f)
    with open(os.path.join(host, "REPORT.TXT"), encoding="latin-1", newline="") as f:
        page = f.read().split("\r\n")
    tallies = figures["tallies"]
    charts = 3 + (tallies["bulletinTotal"] > 0) + (len(tallies["doorOpens"]) > 0)
    shown = [(key, ">{:,}<".format(tallies[key]))
             for key in ("totalCallers", "downloads", "uploads", "messagesLeft", "unknownEntries")]
    utilisation = page[22][64:].strip()  # the summary page's "BBS Utilization"
    shown.append(("the utilisation", ">" + utilisation + "<"))
    shown.append(("the unreadable graph line", "1 line of STATGRAF.DAT did not read"))
    shown += [("history point", point["date"]) for point in figures["history"]]
    shown.append(("the board's name", "QUORIN DEMO BBS"))
    text = check_page(chromium, prefix, as_root, work, "plain", os.path.join(host, "report.html"),
                      figures, charts, shown)
    check("Trends from the archive" not in text, "plain: no trends without an archive")

    # Three months of nightly runs with an archive: the trends.
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import nightly_archive
    archived = os.path.join(work, "archived")
    calls = nightly_archive.build(os.path.dirname(os.path.dirname(os.path.abspath(sample_host))),
                                  os.path.join(stage, "bin"), archived)
    run = run_keldrova(stage, archived, ["--archive", nightly_archive.ARCHIVE, "--html",
                                         "report.html", "--json", "report.json", "report.txt"],
                       "1993-12-01 03:30:00")
    check(run.returncode == 0, "keldrova --archive --html --json: exit code 0")
    if run.returncode != 0:
        print(run.stderr.decode(errors="replace"))
        return 1
    with open(os.path.join(archived, "report.json"), encoding="utf-8") as f:
        figures = json.load(f)
    trends = figures["trends"]
    check(trends["archiveCalls"] == calls, "the archive holds the %d calls of the three months: %d"
          % (calls, trends["archiveCalls"]))
    check([m["month"] for m in trends["months"]] == ["1993-09", "1993-10", "1993-11"],
          "three months of trends")
    check(sum(m["calls"] for m in trends["months"]) == calls, "the months add up to every call")
    check(len(trends["days"]) == 90 and trends["days"][-1]["date"] == "1993-11-30",
          "90 days up to the last night")
    tallies = figures["tallies"]
    charts = 3 + (tallies["bulletinTotal"] > 0) + (len(tallies["doorOpens"]) > 0) + 6
    shown = [("calls of " + m["month"], "<td class=\"n\">{:,}</td>".format(m["calls"]))
             for m in trends["months"]]
    shown += [("downloads of " + m["month"], "<td class=\"n\">{:,}</td>".format(m["downloads"]))
              for m in trends["months"]]
    day = trends["days"][-1]
    shown.append(("the last day's calls", "<title>%s: %d</title>" % (day["date"], day["calls"])))
    shown.append(("the speed mix", "1993-11: 2400 BPS"))
    shown.append(("the archive", "The archive KELDROVA.DB holds {:,} calls".format(calls)))
    check_page(chromium, prefix, as_root, work, "archive", os.path.join(archived, "report.html"),
               figures, charts, shown)

    print("browser checks: %d passed, %d failed" % (len(passes), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
