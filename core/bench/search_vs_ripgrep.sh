#!/usr/bin/env bash
# The workspace search beside ripgrep on a generated tree of 10,000 Markdown files (nested
# ignore files, Latin and CJK text, a few large files): five queries under the hit cap,
# warm medians of five runs, then ours / rg -j1 (the goal: at most 1.5) and ours / rg.
# Also plans of the whole of a 32 MiB document, of a literal and of two regular expressions
# (one that may take in any number of line feeds), each beside rg --count of the same
# pattern on the same text (the goal: at most 2).
# Installs ripgrep when it is missing (the benchmark only). Extra arguments go to the
# benchmark program.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KIMBET_BENCH_BUILD:-$root/build/bench}
work=${KIMBET_SEARCH_WORK:-$root/build/search-bench}
command -v rg >/dev/null || apt-get install -y --no-install-recommends ripgrep >/dev/null
# The bench build as `make bench` configures it: configuring it here with other options would
# change what the other benchmarks of that build measure (the front end among them).
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKIMBET_TESTS=OFF -DKIMBET_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target bench_search -j "${JOBS:-3}"

python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
tree = os.path.join(work, "tree")
if not os.path.exists(os.path.join(work, "made")):
    rnd = random.Random(20)
    latin = ("the of and a in to is was for on with as by at from his her that which light "
             "river stone lumens illumination report quarter season harbour lamp").split()
    cjk = "天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏闰余成岁律吕调阳云腾致雨露结为霜"
    def line(n):
        roll = rnd.random()
        if roll < 0.3:
            text = "".join(rnd.choice(cjk) for _ in range(rnd.randint(10, 40)))
        else:
            text = " ".join(rnd.choice(latin) for _ in range(rnd.randint(6, 16)))
        if rnd.random() < 0.0004: text += " lumen"
        if rnd.random() < 0.0003: text += " the Quarterly review"
        if rnd.random() < 0.0002: text += " 2024-05-17 meeting"
        if rnd.random() < 0.00002: text += " zqxjkv"
        return text + "\n"
    os.makedirs(tree, exist_ok=True)
    os.makedirs(os.path.join(tree, ".git"), exist_ok=True)
    for i in range(10_000):
        folder = os.path.join(tree, f"part{i % 10}", f"sub{i % 7}", f"leaf{i % 13}")
        os.makedirs(folder, exist_ok=True)
        lines = 2000 if i % 1000 == 0 else rnd.randint(20, 120)
        with open(os.path.join(folder, f"note{i}.md"), "w") as out:
            out.write("".join(line(n) for n in range(lines)))
    for i in range(10):
        with open(os.path.join(tree, f"part{i}", ".ignore"), "w") as out:
            out.write("sub3/\n")
        with open(os.path.join(tree, f"part{i}", "sub5", ".gitignore"), "w") as out:
            out.write("leaf1*/\n")
    with open(os.path.join(work, "long.md"), "w") as out:
        size, n = 0, 0
        while size < 33_554_432:
            text = (f"Line {n} of the long document, with a pin now and then "
                    f"{'needle' if n % 1000 == 0 else 'hay'}.\n")
            out.write(text)
            size += len(text)
            n += 1
    open(os.path.join(work, "made"), "w").close()
PY

json="$work/ours.json"
KIMBET_SEARCH_TREE="$work/tree" "$build/core/bench/bench_search" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_out="$json" --benchmark_out_format=json \
  "$@" >/dev/null

python3 - "$work" "$json" <<'PY'
import json, os, statistics, subprocess, sys, time
work, ours_file = sys.argv[1], sys.argv[2]
tree = os.path.join(work, "tree")
# Runs timed by the wall clock carry "/real_time" after their name.
ours = {b["run_name"].removesuffix("/real_time"): b["real_time"] for b in json.load(open(ours_file))["benchmarks"]
        if b.get("aggregate_name") == "median"}
queries = {
    "rare_literal": ["-F", "-s", "zqxjkv"],
    "caseless_literal": ["-F", "-i", "Quarterly"],
    "regex_classes": ["-s", r"\d{4}-\d{2}-\d{2}\s\w+"],
    "whole_word": ["-F", "-s", "-w", "lumen"],
    "never_matches": ["-s", "q{3}z{3}"],
}
def median_ms(command):
    subprocess.run(command, stdout=subprocess.DEVNULL)
    runs = []
    for _ in range(5):
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL)
        runs.append((time.perf_counter() - start) * 1000)
    return statistics.median(runs)
print(f"{'query':<18}{'ours ms':>10}{'rg -j1 ms':>11}{'rg ms':>9}{'ours/rg -j1':>13}{'ours/rg':>9}")
# Rows a benchmark filter among the extra arguments left out are skipped.
for name, flags in queries.items():
    if f"workspace/{name}" not in ours:
        continue
    mine = ours[f"workspace/{name}"]
    single = median_ms(["rg", "-j1", "-n", "-g", "*.md", *flags, tree])
    parallel = median_ms(["rg", "-n", "-g", "*.md", *flags, tree])
    print(f"{name:<18}{mine:>10.1f}{single:>11.1f}{parallel:>9.1f}{mine / single:>13.2f}{mine / parallel:>9.2f}")
for name, run, flags in (("fileSearch 32 MiB", "file_search", ["-F", "needle"]),
                         ("  regex", "file_search_regex", ["ne+dle"]),
                         ("  regex, pieces", "file_search_regex_pieces", [r"nee\s*dle"])):
    if f"{run}/32MiB" not in ours:
        continue
    plan = ours[f"{run}/32MiB"]
    count = median_ms(["rg", "--count", "-s", *flags, os.path.join(work, "long.md")])
    print(f"{name:<18}{plan:>10.1f}{'rg --count':>11}{count:>9.1f}{plan / count:>13.2f}")
PY
