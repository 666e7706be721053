#!/bin/bash
# Checks a PostScript file that a test printed on the Wine printer (tests/wine_printer.h): renders
# it with Ghostscript, reads barcodes with zbarimg and text with Ghostscript's text extraction.
# Usage: check_printed_ps.sh FILE.ps [--pages N] [--barcode P:TEXT]... [--barcodes P:N]... [--text P:TEXT]...
#                                    [--landscape P]...
#   --pages N         the file holds N pages
#   --barcode P:TEXT  page P carries a barcode that reads as TEXT (upright or turned)
#   --barcodes P:N    page P carries exactly N different barcodes that read (zbarimg reports
#                     symbols of the same text once)
#   --text P:TEXT     the text of page P holds TEXT (upright text only)
#   --landscape P     page P was printed in landscape: on the portrait sheet its content is turned
#                     by a quarter, so its barcode reads down the columns, not along the rows
set -uo pipefail
ps=$1
shift
[ -s "$ps" ] || { echo "no printed file: $ps" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r150 -sOutputFile="$work/page-%d.png" "$ps" 2>"$work/gs.err" ||
  { cat "$work/gs.err" >&2; echo "Ghostscript cannot render $ps" >&2; exit 1; }
pages=$(ls "$work"/page-*.png 2>/dev/null | wc -l)
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
page_png() { echo "$work/page-$1.png"; }
# zbarimg prints each symbol as "TEXT" with --raw; exit 4 means nothing was found.
read_codes() { zbarimg --raw -q "$@" 2>/dev/null; }

while [ $# -gt 0 ]; do
  case $1 in
    --pages)
      [ "$pages" = "$2" ] || fail "$pages pages, expected $2"
      shift 2 ;;
    --barcode)
      p=${2%%:*} want=${2#*:}
      got=$(read_codes "$(page_png "$p")")
      if grep -qxF -- "$want" <<<"$got"; then echo "page $p: barcode $want"
      else fail "page $p: barcode '$want' not read (read: '${got//$'\n'/, }')"; fi
      shift 2 ;;
    --barcodes)
      p=${2%%:*} want=${2#*:}
      got=$(read_codes "$(page_png "$p")" | grep -c .)
      if [ "$got" = "$want" ]; then echo "page $p: $want barcodes"
      else fail "page $p: $got different barcodes read, expected $want"; fi
      shift 2 ;;
    --text)
      p=${2%%:*} want=${2#*:}
      got=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -dFirstPage="$p" -dLastPage="$p" -sOutputFile=- "$ps" 2>/dev/null |
            sed 's/\xc2\xa0/ /g')  # Wine's fonts name the blank's glyph as the no-break space
      if grep -qF -- "$want" <<<"$got"; then echo "page $p: text $want"
      else fail "page $p: text '$want' not found in: $got"; fi
      shift 2 ;;
    --landscape)
      p=$2 png=$(page_png "$2")
      if [ -z "$(read_codes -Sy-density=0 "$png")" ]; then fail "page $p: no barcode reads down the columns"
      elif [ -n "$(read_codes -Sx-density=0 "$png")" ]; then fail "page $p: a barcode reads along the rows (not turned)"
      else echo "page $p: landscape"; fi
      shift 2 ;;
    *)
      echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
exit $failed
