#!/usr/bin/env bash
# Builds the import benchmark in a release build, makes its files and runs it: a DOCX of about
# 50 MiB (text, lists, tables and pictures that do not compress, written by pandoc) and an
# HTML page of about 10 MiB imported beside `pandoc -f docx -t gfm` and `pandoc -f html -t gfm`,
# each pair in a process of its own, where peak_MiB is the program's own peak for ours and its
# children's for pandoc's; then
# the refusal of zip bombs of 150 MiB and 1,500 MiB of zeros. Prints the ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KIMBET_BENCH_BUILD:-$root/build/bench}
command -v pandoc >/dev/null || apt-get install -y pandoc
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIMBET_TESTS=OFF \
  -DKIMBET_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target bench_imports -j "${JOBS:-3}"

inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
export KIMBET_IMPORT_INPUTS=$inputs
python3 - "$inputs" <<'PY'
import os, random, struct, sys, zipfile, zlib

folder = sys.argv[1]
random.seed(7)
words = "the quick brown fox jumps over a lazy dog while writers keep every word safe".split()

def paragraph(n):
    return " ".join(random.choice(words) for _ in range(n)).capitalize() + "."

def section(i, pictures):
    lines = [f"## Section {i}", "", paragraph(60), "", f"- {paragraph(8)}", f"    - {paragraph(8)}",
             f"- {paragraph(8)}", "", "| Name | Count |", "|:---|---:|", f"| {paragraph(2)} | {i} |", ""]
    if pictures:
        lines += [f"![Picture {i}](p{i % pictures}.png)", ""]
    return "\n".join(lines) + "\n"

# Pictures of noise, about 1 MiB each: what a document of photographs weighs.
def png(width, height):
    rows = b"".join(b"\0" + os.urandom(width * 3) for _ in range(height))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b"")

for i in range(40):
    with open(os.path.join(folder, f"p{i}.png"), "wb") as out:
        out.write(png(600, 580))
with open(os.path.join(folder, "docx.md"), "w") as out:
    out.write("# Report\n\n" + "".join(section(i, 40) for i in range(12000)))
with open(os.path.join(folder, "html.md"), "w") as out:
    out.write("# Page\n\n" + "".join(section(i, 0) for i in range(12000)))

# Zip bombs: one entry of zeros each, written in pieces.
for mib in (150, 1500):
    with zipfile.ZipFile(os.path.join(folder, f"bomb-{mib}.docx"), "w", zipfile.ZIP_DEFLATED) as bomb:
        with bomb.open("word/document.xml", "w", force_zip64=True) as entry:
            zeros = bytes(1 << 20)
            for _ in range(mib):
                entry.write(zeros)
PY
(cd "$inputs" && pandoc docx.md -o big.docx && pandoc -f gfm -t html -s html.md -o big.html)
for file in big.docx:52428800 big.html:10485760; do
  size=$(stat -c %s "$inputs/${file%%:*}")
  echo "${file%%:*}: $size bytes (limit ${file##*:})"
  [ "$size" -le "${file##*:}" ] || { echo "the input is over the import's limit" >&2; exit 1; }
done
for pair in "docx_import|pandoc_docx" "html_import|pandoc_html"; do
  "$build/core/bench/bench_imports" --benchmark_filter="^($pair)\$" "$@"
done
exec "$build/core/bench/bench_imports" --benchmark_filter='^bomb_refusal' "$@"
