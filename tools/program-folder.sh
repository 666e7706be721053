# Sourced by run.sh and the end-to-end print tests: the label program's folder in a Wine prefix.
# Usage: program_folder <build folder> <folder in the prefix> <the same as a Windows path>
#          the program as built into the folder, with "layouts" and "data" beside it
#        program_file <source> <place in the folder>
#          a file of the source tree (UTF-8) written into the folder as the program reads its files:
#          Windows-1252 with CR LF, "%PROGRAMM%" replaced by the folder's Windows path. A file
#          already there is left as it is, so changes made in the program survive the next run.
#        program_picture <script> <place in the folder>
#          a picture that a script of the source tree draws (it writes the file to its standard
#          output), where none is yet

program_folder() {  # <build> <folder> <folder as a Windows path>
  _pf_folder=$2 _pf_win=$3
  mkdir -p "$_pf_folder/layouts" "$_pf_folder/data"
  cp "$1/bin/varo.exe" "$_pf_folder/varo.exe"
}

program_file() {  # <file of the source tree> <place in the program folder>
  [ -e "$_pf_folder/$2" ] && return 0
  sed "s/%PROGRAMM%/$(printf '%s' "$_pf_win" | sed 's/\\/\\\\/g')/g" "$1" \
    | sed 's/$/\r/' | iconv -f UTF-8 -t CP1252 > "$_pf_folder/$2.new"
  mv "$_pf_folder/$2.new" "$_pf_folder/$2"
}

program_picture() {  # <script of the source tree> <place in the program folder>
  [ -e "$_pf_folder/$2" ] && return 0
  mkdir -p "$(dirname "$_pf_folder/$2")"
  python3 "$1" > "$_pf_folder/$2.new" && mv "$_pf_folder/$2.new" "$_pf_folder/$2"
}
