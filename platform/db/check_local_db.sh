#!/bin/bash
# A file of the local database engine opens in the host's sqlcipher tool with the password and with
# nothing else; plain sqlite3 cannot read it. Its folder holds nothing else (a file beside it was left
# by the engine or by a case that no longer runs).
set -u
f=$1
fail=0
others=$(ls -A "$(dirname "$f")" | grep -vxF "$(basename "$f")")
if [ -n "$others" ]; then echo "beside the file: $others"; fail=1; fi
got=$(sqlcipher -batch -cmd "PRAGMA key='qv8';" "$f" "select Nachname from Kunden;" 2>&1)
if ! grep -qx 'Müller' <<<"$got"; then echo "sqlcipher with the password: $got"; fail=1; fi
if sqlcipher -batch -cmd "PRAGMA key='falsch';" "$f" "select count(*) from sqlite_master;" >/dev/null 2>&1; then
  echo "sqlcipher opened the file with a wrong password"; fail=1
fi
if sqlcipher -batch "$f" "select count(*) from sqlite_master;" >/dev/null 2>&1; then
  echo "sqlcipher opened the file without a password"; fail=1
fi
if sqlite3 -batch "$f" "select count(*) from sqlite_master;" >/dev/null 2>&1; then
  echo "sqlite3 read the file"; fail=1
fi
[ $fail = 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
