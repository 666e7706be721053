#!/bin/bash
# Robustness runs, outside CI: every parser of outside input gets N deterministically damaged
# inputs (default 100,000) through the entry point the product calls on outside bytes.
# Usage: tools/robustness.sh [N] [parser ...]
#   parsers: jobfile (the job-file reader: framing and byte cursor, the job-file class, playback in
#   every mode), convert (job files through the converter to PDF), render (job files opened by the
#   reader's page renderer, every page drawn into a memory DC that must hold the same pen, brush,
#   font, bitmap and clip after each page), jobfont (TrueType programs and collections carried in a
#   job file's font-file record and converted to PDF), ttf, ttc, type1, jpeg (the JPEG library's
#   adapters), lay (the layout file), csv (the queue's CSV source), emf (the engine host's metafile
#   player); all of them when none is named.
#
# It builds the harness (not in the default build) and the tests that leave job files and font
# fixtures (tools/build.sh with those targets), starts a Wine session
# (tools/wine-session.sh) and gathers the seeds: those the harness makes itself (tests/robustness,
# the fixtures the parsers' tests write) and the files the tests leave in the build folder (every
# job file, the driver's in pdfprinter/driver/driver_data among them; the font fixtures; layouts,
# CSV files, metafiles), with the demo's and the tests' committed layouts and CSV file. Where the
# tests have not left their job files yet, it runs the ctest entries that write them first.
#
# Each parser's inputs are split over the workers and run by tools/robustness.py,
# which keeps every input that crashed or hung as build/robustness/<parser>/crash-<i>.bin or
# hang-<i>.bin and goes on behind it; an input after one of whose pages render's memory DC held
# other objects or another clip is kept the same way, as state-<i>.bin. Every PDF that convert and
# jobfont report as written is checked with qpdf --check and Ghostscript's nullpage device; one they
# fault is kept as broken-<i>.pdf beside its input (broken-<i>.bin). It prints one line per parser
# (inputs, accepted, refused, crashed, hung, for render the inputs that changed the DC, PDFs checked
# and broken, seconds; build/robustness/summary.txt keeps them) and exits non-zero when any input
# crashed, hung or changed the DC or any PDF was broken. Input i of a parser is the same bytes in
# every run with the same seeds and key (ROBUSTNESS_KEY, default 1). An input counts as hung when it
# takes longer than ROBUSTNESS_HANG_FACTOR (default 10) times what the costliest seed of its size (or
# smaller) took, with every seed timed at the start of the parser's run and the costliest one timed
# again every minute for the machine's speed; a hung input is fed again alone and counts as slow,
# not hung, when it then ends within its limit. So a slow machine, emulation or
# other work on the machine lengthen the limit instead of making hangs. Job files are damaged in
# their bytes and as records: records duplicated, dropped, swapped, moved and repeated many times,
# resources defined twice or led to each other, pages inside pages, the page table pointing at the
# wrong records. JOBS sets the number of workers (default: the machine's cores). Run it before
# resolving any change to a parser and give its figures.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
B=${BUILD_DIR:-$here/build}
mkdir -p "$B"
B=$(cd "$B" && pwd)
count=${1:-100000}
shift || true
parsers=("$@")
[ ${#parsers[@]} -gt 0 ] || parsers=(jobfile convert render jobfont ttf ttc type1 jpeg lay csv emf)

source "$here/tools/session.sh"
trap 'session_stop' EXIT
# The harness, and the tests whose job files are seeds (the driver's leaves them in driver_data);
# the font fixtures come with the driver's test.
seed_tests=(jobformat_test qfedit_test driver_test pdf_converter_test pdf_converter_text_test pdf_image_test)
"$here/tools/build.sh" "$B" robustness "${seed_tests[@]}"
if [ -z "$(find "$B/pdfprinter/driver/driver_data" -iname '*.qf' 2>/dev/null | head -n 1)" ]; then
  echo "robustness: running the tests that leave the job files used as seeds"
  session_start "$B" tests
  regex="^($(IFS='|'; echo "${seed_tests[*]}"))\$"
  (cd "$B" && ctest -j"$(nproc)" --timeout 900 -R "$regex" >"$B/robustness-seed-tests.log" 2>&1) ||
    echo "robustness: some of those tests failed, see $B/robustness-seed-tests.log" >&2
else
  wine_session_start "$B"
fi

seeds=$B/robustness/seeds
rm -rf "$seeds"
mkdir -p "$seeds"
LC_ALL=de_DE.UTF-8 "$B/wine-run.sh" "$B/bin/robustness.exe" seeds "Z:${seeds//\//\\}" </dev/null

# Files of the build folder (not the prefixes, the dependencies, the database server's or the
# harness's own) and of the tree, named by their place so that the order is the same in every run.
gather() {  # <parser> <find name tests...>
  local parser=$1 f rel
  shift
  mkdir -p "$seeds/$parser"
  find "$B" \( -path "$B/wineprefix*" -o -path "$B/deps*" -o -path "$B/robustness" -o -path "$B/_gtest" \
    -o -path "$B/mariadb" \) -prune -o -type f -size -4M \( "$@" \) -print | sort | while read -r f; do
    rel=${f#"$B"/}
    cp "$f" "$seeds/$parser/build__${rel//\//__}"
  done
}
gather jobfile -iname '*.qf'
gather convert -iname '*.qf'
gather render -iname '*.qf'
gather jobfont \( -iname '*.ttf' -o -iname '*.ttc' \)
gather ttf -iname '*.ttf'
gather ttc -iname '*.ttc'
gather type1 -iname '*.pfb'
gather jpeg \( -iname '*.jpg' -o -iname '*.jpeg' \)
gather lay -iname '*.lay'
gather csv -iname '*.csv'
gather emf -iname '*.emf'
for f in demo/Demo.lay tests/fixtures/label_queue.lay; do cp "$here/$f" "$seeds/lay/tree__${f//\//__}"; done
cp "$here/demo/patienten.csv" "$seeds/csv/tree__demo__patienten.csv"
for p in "${parsers[@]}"; do
  echo "robustness: $p: $(find "$seeds/$p" -type f | wc -l) seeds"
done

python3 "$here/tools/robustness.py" --build "$B" --seeds "$seeds" --count "$count" --jobs "${JOBS:-$(nproc)}" \
  --key "${ROBUSTNESS_KEY:-1}" --hang-factor "${ROBUSTNESS_HANG_FACTOR:-10}" "${parsers[@]}"
