#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""The page of `tessaly show` as a real browser renders it.

For every real tuning file (vc4, legacy, libcamera's pisp files, and the
pisp conversion of each vc4 file), and for two pairs side by side
(`show A --vs B`: a vc4 file and its conversion, libcamera's imx477 and
imx477_scientific), the tool writes the page; headless Chromium loads a copy of it to
which this test adds one script (the page itself has none, and its security
policy, which would stop that script, is left out of the copy). The script
measures what the browser laid out; the DOM that the browser dumps is then
read back here:

- every lens-shading table is a heat map with one drawn cell per value, every
  colour matrix has 9 cells and every set of metering weights one per zone,
  as many as the file has (read here with Python's json), and in a
  comparison those of both files, with the changes marked;
- no element lies outside the page, at a wide and at a narrow window;
- the browser loaded nothing besides the page;
- the page prints (Chromium's print to PDF gives pages).

Exit status 77 (skipped) when no Chromium is installed; scripts/test installs
Debian's chromium-headless-shell.
"""
import glob
import html
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOOL = os.environ["TESSALY"]
DATA = os.environ["OVELIN_TEST_DATA"]

PROBE = """<script>
(() => {
  const width = document.documentElement.clientWidth;
  const drawn = (e) => { const b = e.getBoundingClientRect(); return b.width > 0 && b.height > 0; };
  const outside = [];
  for (const e of document.body.querySelectorAll('*')) {
    const b = e.getBoundingClientRect();
    if ((b.width > 0 || b.height > 0) && (b.left < -0.5 || b.right > width + 0.5)) {
      outside.push(e.tagName + '.' + (e.getAttribute('class') || '') + ' ' + b.left + '..' + b.right);
    }
  }
  const cells = (selector) => [...document.querySelectorAll(selector)].map(
    (s) => [...s.querySelectorAll('rect.cell')].filter(drawn).length);
  const probe = {
    width: width,
    scrollWidth: document.documentElement.scrollWidth,
    outside: outside.slice(0, 10),
    outsideCount: outside.length,
    heatMaps: cells('svg.heatmap'),
    grids: cells('svg.grid'),
    plots: [...document.querySelectorAll('svg.plot')].filter(drawn).length,
    marked: [...document.querySelectorAll('.changed')].filter(drawn).length,
    resources: performance.getEntriesByType('resource').map((e) => e.name),
  };
  const out = document.createElement('pre');
  out.id = 'probe';
  out.textContent = JSON.stringify(probe);
  document.body.appendChild(out);
})();
</script>"""

failures = []


def fail(where, what):
    failures.append(f"{where}: {what}")
    print(f"FAIL {where}: {what}")


def browser():
    for name in ("chromium-headless-shell", "chromium"):
        path = shutil.which(name)
        if path:
            return path
    return None


def run_browser(program, work, url, *extra):
    profile = tempfile.mkdtemp(dir=work)  # a fresh, empty profile each run
    command = [program, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               f"--user-data-dir={profile}", *extra, url]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
    done = subprocess.run(command, capture_output=True, text=True, timeout=180)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed ({done.returncode}): {done.stderr[-2000:]}")
    return done.stdout


class DumpedDom(html.parser.HTMLParser):
    """The cells of each picture, the colour matrices, as the dumped DOM has them."""

    def __init__(self):
        super().__init__()
        self.svg = None  # the first class of the open svg
        self.heat_maps, self.grids, self.matrices = [], [], []
        self.in_matrix = False

    def handle_starttag(self, tag, attrs):
        kind = dict(attrs).get("class", "").split()
        if tag == "svg":
            self.svg = kind[0] if kind else ""
            if self.svg == "heatmap":
                self.heat_maps.append(0)
            elif self.svg == "grid":
                self.grids.append(0)
        elif tag == "rect" and "cell" in kind:
            if self.svg == "heatmap":
                self.heat_maps[-1] += 1
            elif self.svg == "grid":
                self.grids[-1] += 1
        elif tag == "table" and "ccm" in kind:
            self.in_matrix = True
            self.matrices.append(0)
        elif tag == "td" and self.in_matrix:
            self.matrices[-1] += 1

    def handle_endtag(self, tag):
        if tag == "svg":
            self.svg = None
        elif tag == "table":
            self.in_matrix = False


def blocks_of(tuning):
    if "algorithms" in tuning:
        return {name: value for block in tuning["algorithms"] for name, value in block.items()}
    return tuning


def expected_tables(tuning):
    """What the page must draw, read from the file with Python's json."""
    blocks = blocks_of(tuning)
    alsc = blocks.get("rpi.alsc", {})
    heat_maps = [len(c["table"]) for key in ("calibrations_Cr", "calibrations_Cb") for c in alsc.get(key, [])]
    if "luminance_lut" in alsc:
        heat_maps.append(len(alsc["luminance_lut"]))
    agc = blocks.get("rpi.agc", {})
    grids = [len(mode["weights"]) for holder in [agc] + agc.get("channels", [])
             for mode in holder.get("metering_modes", {}).values()]
    matrices = [len(c["ccm"]) for c in blocks.get("rpi.ccm", {}).get("ccms", [])]
    return heat_maps, grids, matrices


def probe_of(dom):
    found = re.search(r'<pre id="probe">(.*?)</pre>', dom, re.S)
    if not found:
        raise RuntimeError("the browser's DOM has no probe: the script did not run")
    return json.loads(html.unescape(found.group(1)))


def check_page(program, work, name, page, expected, comparison):
    """The page at `page` as the browser renders it, against the tables of
    `expected`: the heat maps', weight grids' and matrices' sizes."""
    heat_maps, grids, matrices = expected
    with open(page, encoding="utf-8") as f:
        text = f.read()
    if "<script" in text:
        fail(name, "the page has a script of its own")
    probed = os.path.join(work, "probed.html")
    with open(probed, "w", encoding="utf-8") as f:
        f.write(re.sub(r'<meta http-equiv="Content-Security-Policy"[^>]*>', "", text)
                .replace("</body>", PROBE + "</body>"))
    for window in ("1280,900", "640,900"):
        where = f"{name} at {window}"
        dom = run_browser(program, work, "file://" + probed, f"--window-size={window}", "--dump-dom")
        dumped = DumpedDom()
        dumped.feed(dom)
        probe = probe_of(dom)
        if dumped.heat_maps != heat_maps or probe["heatMaps"] != heat_maps:
            fail(where, f"heat map cells {dumped.heat_maps} in the DOM, {probe['heatMaps']} drawn; the file has {heat_maps}")
        if dumped.grids != grids or probe["grids"] != grids:
            fail(where, f"weight cells {dumped.grids} in the DOM, {probe['grids']} drawn; the file has {grids}")
        if dumped.matrices != [9] * len(matrices) or any(n != 9 for n in matrices):
            fail(where, f"colour matrix cells {dumped.matrices}; the file has {matrices}")
        if probe["plots"] == 0:
            fail(where, "no plot drawn")
        if comparison and probe["marked"] == 0:
            fail(where, "no change marked")
        if probe["outsideCount"] or probe["scrollWidth"] > probe["width"]:
            fail(where, f"{probe['outsideCount']} elements outside the page {probe['width']} wide "
                        f"(scroll width {probe['scrollWidth']}): {probe['outside']}")
        if probe["resources"]:
            fail(where, f"the browser loaded {probe['resources']}")
    print(f"ok {name}: {len(heat_maps)} heat maps, {len(grids)} weight grids, {len(matrices)} matrices")


def tables_of(path):
    with open(path, encoding="utf-8") as f:
        return expected_tables(json.load(f))


def main():
    program = browser()
    if program is None:
        print("no chromium-headless-shell or chromium installed; skipping the browser tests")
        return 77
    with tempfile.TemporaryDirectory() as work:
        files = [path for folder in ("vc4-v2", "legacy", "pisp")
                 for path in sorted(glob.glob(os.path.join(DATA, folder, "*.json")))]
        # The conversions in a folder whose path is wider than a narrow window:
        # the page names its file, and a long name must wrap, not widen it.
        deep = os.path.join(work, "a-folder-whose-name-is-longer-than-a-narrow-window-is-wide-" + "x" * 60)
        os.mkdir(deep)
        for vc4 in sorted(glob.glob(os.path.join(DATA, "vc4-v2", "*.json"))):
            pisp = os.path.join(deep, "pisp-" + os.path.basename(vc4))
            subprocess.run([TOOL, "convert", "--to", "pisp", vc4, "-o", pisp], check=True, capture_output=True)
            files.append(pisp)
        for path in files:
            name = os.path.relpath(path, DATA) if path.startswith(DATA) else os.path.basename(path)
            page = os.path.join(work, "page.html")
            subprocess.run([TOOL, "show", path, "-o", page], check=True, capture_output=True)
            check_page(program, work, name, page, tables_of(path), False)
        pairs = [(os.path.join(DATA, "vc4-v2", "imx477.json"), os.path.join(deep, "pisp-imx477.json")),
                 (os.path.join(DATA, "pisp", "imx477.json"), os.path.join(DATA, "pisp", "imx477_scientific.json"))]
        for first, second in pairs:
            name = f"{os.path.basename(first)} --vs {os.path.basename(second)}"
            page = os.path.join(work, "pair.html")
            subprocess.run([TOOL, "show", first, "--vs", second, "-o", page], check=True, capture_output=True)
            expected = [a + b for a, b in zip(tables_of(first), tables_of(second))]
            check_page(program, work, name, page, expected, True)
        # The largest page prints: its PDF has pages.
        pdf = os.path.join(work, "page.pdf")
        page = os.path.join(work, "largest.html")
        largest = max(files, key=os.path.getsize)
        subprocess.run([TOOL, "show", largest, "-o", page], check=True, capture_output=True)
        run_browser(program, work, "file://" + page, f"--print-to-pdf={pdf}", "--no-pdf-header-footer")
        with open(pdf, "rb") as f:
            pages = len(re.findall(rb"/Type\s*/Page[^s]", f.read()))
        if pages < 2:
            fail(os.path.basename(largest), f"the printed page has {pages} pages")
        else:
            print(f"ok {os.path.basename(largest)} prints on {pages} pages")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
