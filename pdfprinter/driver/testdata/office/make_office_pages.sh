#!/bin/bash
# Makes the office program's pages of this folder again: each drawing (NAME.fodg, an A4 page of
# LibreOffice Draw without margins) exported by LibreOffice, headless, to NAME.emf and NAME.pdf.
# The tests use the files made here as fixtures; LibreOffice is needed only to make them again
# (Debian's libreoffice-draw-nogui), never by the tests or the set-up.
# Usage: make_office_pages.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
for kind in emf pdf; do
  HOME=$profile soffice --headless --norestore "-env:UserInstallation=file://$profile/user" \
    --infilter="OpenDocument Drawing Flat XML" --convert-to "$kind" --outdir "$here" "$here"/*.fodg
done
