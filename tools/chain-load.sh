#!/bin/bash
# Prints documents one after another through the PDF printer's whole chain (driver, dispatcher,
# handler library) on a loaded machine, with the dispatcher ending between them, and counts the
# PDFs (the case PrintingChain.UnderLoadDocumentsPrintedWhileTheDispatcherEndsAllBecomePdfs of
# printing_chain_test). One CPU hog (`yes`) runs on each core this script may use; the chain runs
# on the first of them alone. Usage: taskset -c 2-7 tools/chain-load.sh [build folder] [documents]
set -euo pipefail
cd "$(dirname "$0")/.."
B=${1:-build}
N=${2:-100}
tools/build.sh "$B"
B=$(cd "$B" && pwd)
mapfile -t cores < <(python3 -c 'import os; print("\n".join(map(str, sorted(os.sched_getaffinity(0)))))')
source tools/session.sh
hogs=()
stop_all() {
  [ ${#hogs[@]} -gt 0 ] && kill "${hogs[@]}" 2> /dev/null || true
  session_stop
}
trap stop_all EXIT
session_start "$B" tests
for core in "${cores[@]}"; do
  taskset -c "$core" yes > /dev/null &
  hogs+=($!)
done
echo "chain-load: $N documents on core ${cores[0]}, ${#hogs[@]} hogs on cores ${cores[*]}"
# As its ctest entry runs it (folder, prefix, locale), with this one case and no time limit.
cd "$B/pdfprinter/driver"
QF_CHAIN_LOAD_DOCUMENTS=$N LC_ALL=de_DE.UTF-8 WINEPREFIX=$B/wineprefix TEST_WINDOWS=win64 \
  taskset -c "${cores[0]}" "$B/wine-run.sh" "$B/bin/printing_chain_test.exe" \
  --gtest_filter=PrintingChain.UnderLoadDocumentsPrintedWhileTheDispatcherEndsAllBecomePdfs
