# Sourced by run.sh and the end-to-end print tests: prints the whole queue of a program folder set up
# with tools/program-folder.sh, through the label program's own print command, without a person:
# the program starts in the current Wine session (WINEPREFIX, DISPLAY), tests/varo_remote.exe
# presses Ctrl+P and "Drucken" in its print options dialog, and once the printed file is complete
# it closes the program.
# Usage: print_queue <build folder> <program folder> <the same as a Windows path> <output folder> <name>
#   leaves <output folder>/<name>.pdf and <name>.json (the printer's sheet: dots per inch, printable
#   area, sheet size, as varo_remote prints it); ends with 0, or 1 with the reason on stderr.
# The printer is Wine's PostScript printer with a file port; Ghostscript's ps2pdf makes the PDF of
# the same drawing.
print_queue() {
  local build=$1 folder=$2 folder_win=$3 out=$4 name=$5
  local remote=$build/bin/varo_remote.exe run=$build/wine-run.sh
  local printer="Varo Etiketten" ps=$out/$name.ps program i
  mkdir -p "$out"
  rm -f "$ps" "$out/$name.pdf" "$out/$name.json"
  LC_ALL=de_DE.UTF-8 "$run" "$remote" printer "$printer" "Z:${ps//\//\\}" "$folder_win\\config.ini" \
    > "$out/$name.json" || return 1
  ( cd "$folder" && exec env LC_ALL=de_DE.UTF-8 "$run" "$folder_win\\varo.exe" ) </dev/null &
  program=$!
  if ! LC_ALL=de_DE.UTF-8 "$run" "$remote" print; then
    kill "$program" 2>/dev/null
    return 1
  fi
  # The spooler writes the port file at the end of the job; PostScript ends with %%EOF.
  for i in $(seq 1200); do
    [ -s "$ps" ] && tail -c 64 "$ps" | grep -q '%%EOF' && break
    sleep 0.1
  done
  LC_ALL=de_DE.UTF-8 "$run" "$remote" close || { kill "$program" 2>/dev/null; return 1; }
  wait "$program" 2>/dev/null
  tail -c 64 "$ps" 2>/dev/null | grep -q '%%EOF' || { echo "print_queue: the printer wrote no complete file $ps" >&2; return 1; }
  ps2pdf -dAutoRotatePages=/None "$ps" "$out/$name.pdf" || { echo "print_queue: ps2pdf failed on $ps" >&2; return 1; }
}
