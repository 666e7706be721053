# Sourced by run.sh and the end-to-end print tests: prints the whole queue of a program folder set up
# with tools/program-folder.sh, through the label program's own print command, without a person:
# the program starts in the current Wine session (WINEPREFIX, DISPLAY), tests/varo_remote.exe
# presses Ctrl+P and "Drucken" in its print options dialog, and once the printed file is complete
# it closes the program.
# Usage: print_queue <build folder> <program folder> <the same as a Windows path> <output folder> <name>
#   leaves <output folder>/<name>.pdf and <name>.json (the printer's sheet: dots per inch, printable
#   area, sheet size, as varo_remote prints it); ends with 0, or 1 with the reason on stderr.

# The printer: the package's PDF printer, installed with its set-up program qfxsetup.exe (its
# Wine build of the driver, hosted by our engine), saving every job's PDF unattended into
# <output folder>/<name>.autosave; the finished PDF is then moved to <output folder>/<name>.pdf.
_pq_printer="Quillforge"
# The kernel-mode build and the spooler-side job writer lie beside the driver too, so the stand-in
# spooler prints on the kernel route, unless QF_PRINT_ROUTE=user asks for the user route.
_pq_install() {  # <build> <output folder> <name>
  rm -rf "$2/$3.autosave"
  mkdir -p "$2/$3.autosave"
  _pq_wine "$1" "$1/bin/qfxsetup.exe" /install "/driver=Z:$1/bin/hosted/qfxgraf2.dll" \
    "/dependent=Z:$1/bin/hosted/qfengine.dll" "/dependent=Z:$1/bin/hosted/qfxgraf2k.dll" \
    "/dependent=Z:$1/bin/qfxuser2.dll" "/autosave=Z:$2/$3.autosave" > /dev/null
}
_pq_pdf() {  # <output folder> <name>: the PDF the printer saved, when there is one
  ls "$1/$2.autosave"/*.pdf 2>/dev/null | head -1
}
_pq_wait() {  # <output folder> <name>: until the saved PDF is complete (it ends with %%EOF)
  local i pdf
  for i in $(seq 1200); do
    pdf=$(_pq_pdf "$1" "$2")
    [ -n "$pdf" ] && tail -c 64 "$pdf" | grep -q '%%EOF' && return 0
    sleep 0.1
  done
  return 1
}
_pq_collect() {  # <output folder> <name>: the PDF
  local pdf
  pdf=$(_pq_pdf "$1" "$2")
  [ -n "$pdf" ] && tail -c 64 "$pdf" | grep -q '%%EOF' || { echo "print_queue: no complete PDF in $1/$2.autosave" >&2; return 1; }
  mv "$pdf" "$1/$2.pdf"
}

_pq_wine() {  # <build> <program> <arguments>...: a program of the session, in the program's locale
  local build=$1
  shift
  env LC_ALL=de_DE.UTF-8 "$build/wine-run.sh" "$@"
}

print_queue() {
  local build=$1 folder=$2 folder_win=$3 out=$4 name=$5 remote=$1/bin/varo_remote.exe program
  mkdir -p "$out"
  rm -f "$out/$name.pdf" "$out/$name.json"
  _pq_install "$build" "$out" "$name" || return 1
  _pq_wine "$build" "$remote" choose "$_pq_printer" "$folder_win\\config.ini" > "$out/$name.json" || return 1
  ( cd "$folder" && exec env LC_ALL=de_DE.UTF-8 "$build/wine-run.sh" "$folder_win\\varo.exe" ) </dev/null &
  program=$!
  if ! _pq_wine "$build" "$remote" print; then
    kill "$program" 2>/dev/null
    return 1
  fi
  _pq_wait "$out" "$name"
  if ! _pq_wine "$build" "$remote" close; then
    kill "$program" 2>/dev/null
    return 1
  fi
  wait "$program" 2>/dev/null
  _pq_collect "$out" "$name"
}
