#!/bin/bash
# Makes a small installer database for the update tests with msitools' msibuild: its summary, a
# Property table naming the product and a binary stream, as a driver installer carries them.
# Usage: tools/test_installer.sh <file.msi>
set -euo pipefail
ziel=$1
mkdir -p "$(dirname "$ziel")"
tmp=$ziel.making.$$
rm -f "$tmp"
msibuild "$tmp" -s "MySQL ODBC Treiber" "Etiketten Test" "Intel;1033" "{6D1A3C52-8E4B-4F7A-9C21-5B0E7D3A9F14}"
msibuild "$tmp" -q 'CREATE TABLE `Property` (`Property` CHAR(72) NOT NULL, `Value` LONGCHAR NOT NULL PRIMARY KEY `Property`)'
msibuild "$tmp" -q "INSERT INTO \`Property\` (\`Property\`, \`Value\`) VALUES ('ProductName', 'MySQL ODBC 5.1 Driver')"
printf 'Treiberdateien der Testinstallation\n%.0s' $(seq 1 64) >"$tmp.bin"
msibuild "$tmp" -a "Treiber.cab" "$tmp.bin"
rm -f "$tmp.bin"
mv -f "$tmp" "$ziel"
