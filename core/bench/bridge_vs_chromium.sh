#!/usr/bin/env bash
# The native bridge beside other programs that print web pages, under a virtual display:
#
#   core/bench/bridge_vs_chromium.sh [BUILD]
#
# PDF: the print page of the Markdown benchmark's 1 MiB and 10 MiB texts (A4, 20 mm margins,
# given in the page itself) is written once to a file, and that file is printed by our
# bridge (bench_bridge pdf, as a PDF export prints), by `chromium --headless --print-to-pdf`
# and by `wkhtmltopdf`, each a whole process from its start, the sides alternating round by
# round (ROUNDS, default 3) with the first side swapping. Each row gives ours, the peer, the
# ratio median [min-max], the goal and whether it is met, then the pages and pages per
# second; the peak memory is the largest PSS of the process and every process below it,
# sampled every 0.1 s. Goals: at most 1.5 times chromium's time, and our time per page at
# the larger size at most 1.25 times the smaller's. Debian's wkhtmltopdf cannot turn off its
# shrinking of pages, so it prints fewer: compare pages per second there. A side that fails
# is named with its error. Then the long PNG (bench_bridge png). SIZES (bytes) picks the
# texts; the pages and PDFs go under TMPDIR.
#
# Installs Debian's chromium and wkhtmltopdf when they are missing (this benchmark only).
set -euo pipefail

if [[ -z "${DISPLAY:-}" || -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  exec xvfb-run -a dbus-run-session -- "$0" "$@"
fi

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-${KIMBET_BENCH_BUILD:-$root/build/bench}}")
rounds=${ROUNDS:-3}
sizes=${SIZES:-"1048576 10485760"}
missing=()
command -v chromium >/dev/null || missing+=(chromium)
command -v wkhtmltopdf >/dev/null || missing+=(wkhtmltopdf)
command -v pdfinfo >/dev/null || missing+=(poppler-utils)
if ((${#missing[@]})); then
  apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi
# The bench build as `make bench` configures it, when it is not configured yet.
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKIMBET_TESTS=OFF -DKIMBET_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target bench_bridge -j "${JOBS:-3}" >/dev/null
bridge=$build/core/bench/bench_bridge
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

read -ra size_list <<<"$sizes"
python3 - "$bridge" "$work" "$rounds" "${size_list[@]}" <<'PY'
import os, re, statistics, subprocess, sys, time

bridge, work, rounds, sizes = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]

def below(pid):
    """The process and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        found.append(todo.pop())
        todo.extend(children.get(found[-1], []))
    return found

def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                total += next(int(line.split()[1]) for line in rollup if line.startswith("Pss:"))
        except (OSError, StopIteration):
            pass
    return total

def pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    found = re.search(r"^Pages:\s+(\d+)", info, re.M)
    return int(found.group(1)) if found else 0

def run(command, pdf, accepted):
    """One whole process: (seconds, peak PSS in MiB, pages), or the end of its error output.
    `accepted`: the exit statuses that mean the PDF was printed."""
    if os.path.exists(pdf):
        os.remove(pdf)
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    peak = 0
    while process.poll() is None:
        peak = max(peak, pss_kib(below(process.pid)))
        time.sleep(0.1)
    seconds = time.perf_counter() - start
    error = process.stderr.read().decode(errors="replace")
    count = pages(pdf) if os.path.exists(pdf) else 0
    if process.returncode not in accepted or count == 0:
        return f"exit {process.returncode}: {error.strip()[-300:]}"
    return seconds, peak / 1024, count

def sides(page):
    out = os.path.join(work, "out.pdf")
    profile = os.path.join(work, "chromium-profile")
    return {
        "ours": ([bridge, "pdf", page, out], out, {0}),
        "chromium": (["chromium", "--headless", "--no-sandbox", "--disable-gpu",
                      f"--user-data-dir={profile}", "--no-pdf-header-footer",
                      "--generate-pdf-document-outline", f"--print-to-pdf={out}",
                      "file://" + page], out, {0}),
        # It ends with 1 for a link it cannot follow, once the PDF is whole.
        "wkhtmltopdf": (["wkhtmltopdf", "--quiet", "--page-size", "A4", "--margin-top", "20mm",
                         "--margin-bottom", "20mm", "--margin-left", "20mm", "--margin-right",
                         "20mm", page, out], out, {0, 1}),
    }

def row(name, ours, peer, ratios, goal, unit, tail=""):
    met = "" if goal is None else ("met " if statistics.median(ratios) <= goal else "miss")
    goal_text = "-" if goal is None else f"<={goal:.2f}"
    print(f"{name:<44} {ours:10.3f} {peer:10.3f} {statistics.median(ratios):6.2f} "
          f"[{min(ratios):5.2f}-{max(ratios):5.2f}] {goal_text:<8} {met:4}  ({unit}){tail}")

print(f"{'job':<44} {'ours':>10} {'peer':>10} {'ratio':>6} {'[min-max]':>13} {'goal':<8}")
per_page = {}
for size in sizes:
    label = f"{int(size) / 1048576:g} MiB"
    page = os.path.join(work, f"page-{size}.html")
    subprocess.run([bridge, "page", size, page], check=True)
    commands = sides(page)
    order = list(commands)
    figures = {name: [] for name in order}
    failed = {}
    # Once ours has failed there is no ratio to take: the round ends and no other begins.
    for round in range(rounds):
        if "ours" in failed:
            break
        for name in order if round % 2 == 0 else reversed(order):
            if name in failed:
                continue
            answer = run(*commands[name])
            if isinstance(answer, str):
                failed[name] = answer
            else:
                figures[name].append(answer)
    for name, why in failed.items():
        print(f"PDF {label}, {name} failed: {why}")
    if "ours" in failed:
        for name, runs in figures.items():
            for seconds, peak, count in runs:
                print(f"PDF {label}, {name} alone: {seconds:.3f} s, {count} pages, "
                      f"{count / seconds:.1f} pages per second, {peak:.0f} MiB PSS")
        continue
    ours = figures["ours"]
    per_page[size] = [seconds / count for seconds, _, count in ours]
    for peer, goal in (("chromium", 1.5), ("wkhtmltopdf", None)):
        theirs = figures[peer]
        if peer in failed or not theirs:
            continue
        n = min(len(ours), len(theirs))
        mine_s = statistics.median(s for s, _, _ in ours)
        their_s = statistics.median(s for s, _, _ in theirs)
        mine_p, their_p = ours[0][2], theirs[0][2]
        row(f"PDF {label} / {peer}", mine_s, their_s,
            [ours[i][0] / theirs[i][0] for i in range(n)], goal, "seconds",
            f"  pages {mine_p} / {their_p}, pages per second {mine_p / mine_s:.1f} / "
            f"{their_p / their_s:.1f}")
        row(f"PDF {label} peak memory / {peer}", statistics.median(m for _, m, _ in ours),
            statistics.median(m for _, m, _ in theirs),
            [ours[i][1] / theirs[i][1] for i in range(n)], None, "MiB PSS")
if len(per_page) == 2:
    small, large = (per_page[size] for size in sizes)
    n = min(len(small), len(large))
    row("PDF time per page, larger text / smaller", statistics.median(large) * 1e3,
        statistics.median(small) * 1e3, [large[i] / small[i] for i in range(n)], 1.25,
        "ms per page")
PY
"$bridge" png "$rounds"
