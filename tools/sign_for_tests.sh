#!/bin/bash
# Makes a signed copy of a program for the tests: a code-signing certificate issued by a root of
# the tests' own (made once per output folder, the root kept as wurzel.der for the test to trust)
# signs <program> into <folder>/<name>.
# Usage: tools/sign_for_tests.sh <program> <folder> <name>
set -euo pipefail
programm=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
ordner=$2
name=$3
mkdir -p "$ordner"
cd "$ordner"
if [ ! -f wurzel.der ] || [ ! -f code.crt ]; then
  cat >zert.cnf <<'CNF'
[req]
distinguished_name=dn
prompt=no
[dn]
CN=Testwurzel Etiketten
[wurzel]
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
subjectKeyIdentifier=hash
[code]
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
CNF
  openssl req -x509 -newkey rsa:2048 -nodes -keyout wurzel.key -out wurzel.crt -days 3650 -config zert.cnf \
    -extensions wurzel 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout code.key -out code.csr -subj "/CN=Testsigner Etiketten" 2>/dev/null
  openssl x509 -req -in code.csr -CA wurzel.crt -CAkey wurzel.key -CAcreateserial -out code.crt -days 3650 \
    -extfile zert.cnf -extensions code 2>/dev/null
  openssl x509 -in wurzel.crt -outform DER -out wurzel.der
fi
rm -f "$name"
osslsigncode sign -certs code.crt -key code.key -n "Etiketten Test" -in "$programm" -out "$name" >/dev/null
