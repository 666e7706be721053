#!/bin/bash
# Runs the benchmark programs of the build under Wine with the test database server, and prints
# their figures. Usage: tools/benchmark.sh [--print [labels]] [build folder]
#   --print   only the print runs (onto the metafile printer and onto the PDF printer), of 10,000
#             labels unless a number is given
set -euo pipefail
cd "$(dirname "$0")/.."
only_print=
labels=10000
if [ "${1:-}" = --print ]; then
  only_print=1
  shift
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then labels=$1; shift; fi
fi
B=${1:-build}
tools/build.sh "$B"
B=$(cd "$B" && pwd)
# The benchmark programs are not part of the build the tests need.
if [ -n "$only_print" ]; then targets=(druck_benchmark)
else targets=(queue_benchmark render_benchmark druck_benchmark pdf_benchmark convert_benchmark play_benchmark ttf_benchmark)
fi
cmake --build "$B" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${targets[@]}" >> "$B/build.log" 2>&1 || {
  echo "benchmark: building the benchmark programs failed, see $B/build.log" >&2; exit 1; }
source tools/session.sh
trap session_stop EXIT
session_start "$B"
if [ -z "$only_print" ]; then
  LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$B/bin/queue_benchmark.exe"
  LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$B/bin/render_benchmark.exe"
fi
# The print run: 10,000 labels of 20 objects onto a printer that records metafiles, and the same
# labels drawn with plain GDI as the reference.
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$B/bin/druck_benchmark.exe" "$labels"
# The same print run onto the package's PDF printer, until every job's PDF is finished, with the
# peaks after each quarter of the records (flat when they do not grow with the records).
pdfs=$B/benchmark_pdfs
win_path() { printf 'Z:%s' "${1//\//\\}"; }
# The kernel-mode build and the spooler-side job writer lie beside the driver too, so the stand-in
# spooler prints on the kernel route, unless QF_PRINT_ROUTE=user asks for the user route.
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$B/bin/qfxsetup.exe" /install "/driver=$(win_path "$B/bin/hosted/qfxgraf2.dll")" \
  "/dependent=$(win_path "$B/bin/hosted/qfengine.dll")" "/dependent=$(win_path "$B/bin/hosted/qfxgraf2k.dll")" \
  "/dependent=$(win_path "$B/bin/qfxuser2.dll")" "/autosave=$(win_path "$pdfs")" > /dev/null
# The dispatcher runs from the start, as its log-on entry starts it on Windows.
dispatcher=$WINEPREFIX/drive_c/windows/system32/spool/drivers/w32x86/3/qfxdis2a.exe
( LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$dispatcher" /source=HKCU & )
sleep 20
rm -rf "$pdfs"
mkdir -p "$pdfs"
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$B/bin/druck_benchmark.exe" "$labels" pdf Quillforge "$(win_path "$pdfs")"
# Silent: the dispatcher says that it ended in a message box, which nobody here would close.
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$dispatcher" /kill /silent
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$B/bin/qfxsetup.exe" /remove > /dev/null
if [ -n "$only_print" ]; then exit 0; fi
# A 1,000-page vector document through the PDF writer, and the same paths through cairo as the
# reference (cairo runs natively on the host, the writer under Wine).
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$B/bin/pdf_benchmark.exe" "$B/pdf_benchmark.pdf"
/usr/bin/python3 pdfprinter/handler/pdf_benchmark_cairo.py "$B/pdf_benchmark_cairo.pdf"
# The same scene as a 1,000-page job file converted to PDF by the converter, beside zlib deflating
# the converted content streams alone in the same process (the cairo figures above are the native
# reference for both).
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$B/bin/convert_benchmark.exe" "$B/convert_benchmark.qf" "$B/convert_benchmark.pdf"

# Job-file playback of a 1,000-page job of mixed records, beside a plain zlib inflate of the same
# packed record bodies measured in the same run.
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$B/bin/play_benchmark.exe" "$B/play_benchmark.qf"

# TrueType subsetting: DejaVu Sans cut to the glyphs of 100 characters, by the font classes under
# Wine and by hb-subset (native, same font and glyphs) in the same run. hb-subset's time per font
# is (time of N subsets - time of 1) / (N - 1), so that its process start does not count.
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
out=$B/benchmark_fonts
mkdir -p "$out"
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$B/bin/ttf_benchmark.exe" "$font" "$out/gids.txt" "$out/ours.ttf"
gids=$(tr -d '\r\n' < "$out/gids.txt")
hb_time() {  # <iterations> <extra options...>: seconds of one hb-subset run
  local n=$1; shift
  local t0 t1
  t0=$(date +%s%N)
  hb-subset --gids="$gids" --num-iterations="$n" "$@" --output-file="$out/hb.ttf" "$font"
  t1=$(date +%s%N)
  echo $((t1 - t0))
}
for variant in default pdf-tables; do
  opts=()
  [ $variant = pdf-tables ] && opts=(--drop-tables+=GSUB,GPOS,GDEF,kern,FFTM,gasp,MATH,OS/2,BASE,JSTF,DSIG)
  one=$(hb_time 1 "${opts[@]}")
  many=$(hb_time 201 "${opts[@]}")
  LC_ALL=C awk -v v=$variant -v one="$one" -v many="$many" -v size="$(stat -c %s "$out/hb.ttf")" \
    'BEGIN { printf "hb-subset %-11s %.3f ms per font (native), output size %d bytes\n", v, (many - one) / 200 / 1e6, size }'
done
