#!/bin/bash
# Signs a file for the tests with the code-signing certificate of a publisher of the tests' own:
#   eigen  the tests' own publisher ("Testsigner Etiketten" under the root "Testwurzel Etiketten"),
#          the one that signs the programs the tests run, so their updates must come from it;
#   fremd  another publisher with a root of its own ("Fremder Signierer" under "Fremdwurzel").
# Each publisher's root and certificate are made once in <certificates>/<publisher>, the root kept as
# wurzel.der for a test to trust. Programs (PE files) and installer databases (.msi) can be signed;
# <signed> may be <file> itself.
# Usage: tools/sign_for_tests.sh <certificates> <eigen|fremd> <file> <signed>
set -euo pipefail
zertifikate=$1
herausgeber=$2
eingabe=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
ausgabe=$(mkdir -p "$(dirname "$4")" && cd "$(dirname "$4")" && pwd)/$(basename "$4")
case "$herausgeber" in
  eigen) wurzel_cn="Testwurzel Etiketten"; signierer_cn="Testsigner Etiketten" ;;
  fremd) wurzel_cn="Fremdwurzel"; signierer_cn="Fremder Signierer" ;;
  *) echo "sign_for_tests: unknown publisher $herausgeber" >&2; exit 2 ;;
esac
ordner=$zertifikate/$herausgeber
mkdir -p "$ordner"
# Several files are signed at once by the build: the certificates are made under a lock, once.
exec 9>"$ordner/.lock"
flock 9
if [ ! -f "$ordner/wurzel.der" ] || [ ! -f "$ordner/code.crt" ]; then
  (
    cd "$ordner"
    cat >zert.cnf <<CNF
[req]
distinguished_name=dn
prompt=no
[dn]
CN=$wurzel_cn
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
    openssl req -newkey rsa:2048 -nodes -keyout code.key -out code.csr -subj "/CN=$signierer_cn" 2>/dev/null
    openssl x509 -req -in code.csr -CA wurzel.crt -CAkey wurzel.key -CAcreateserial -out code.crt -days 3650 \
      -extfile zert.cnf -extensions code 2>/dev/null
    openssl x509 -in wurzel.crt -outform DER -out wurzel.der
  )
fi
flock -u 9
tmp=$ausgabe.signing.$$
rm -f "$tmp"
osslsigncode sign -certs "$ordner/code.crt" -key "$ordner/code.key" -n "Etiketten Test" -in "$eingabe" -out "$tmp" >/dev/null
mv -f "$tmp" "$ausgabe"
