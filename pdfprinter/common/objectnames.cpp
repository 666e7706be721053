/*
 * Composes the package's object names from a fixed prefix, a number and the object's own part, and
 * stores the set in CommonGlobals.Names. The namespace forms write their prefix first and leave
 * the rest of the buffer to the plain form, so one rule makes every name. The Windows version in
 * CommonGlobals must be filled in before, as it decides whether a namespace is written.
 */
#include "common/objectnames.h"

#include <tchar.h>

#include <cstdio>

#include "common/globals.h"
#include "common/strconv.h"

namespace {

void MakeWithPrefix(const TCHAR* prefix, const TCHAR* name, TCHAR* out, int size) {
  if (size <= 0) return;
  out[0] = 0;
  // Kinds up to 1 get the plain name, as the backslash of a namespace has no meaning there.
  if (CommonGlobals.OsVersionGlobals.KindNt <= 1) {
    MakeObjectName(name, out, size);
    return;
  }
  TCHAR* cursor = out;
  int remaining = size;
  // The append moves the cursor and lowers the room left, so the plain name continues behind the
  // prefix, as in "Global\QFX2DispMtxGlobalCount".
  TAppendStringBounded(&cursor, &remaining, prefix);
  MakeObjectName(name, cursor, remaining);
}

}  // namespace

void MakeObjectName(const TCHAR* name, TCHAR* out, int size) {
  if (size <= 0) return;
  out[0] = 0;
  TCHAR* cursor = out;
  int remaining = size;
  // The prefix is kept as "~QFX" and used without its first character.
  const TCHAR* prefix = TEXT("~QFX") + 1;
  TCHAR number[16];
  _sntprintf(number, 16, TEXT("%d"), 2);
  number[15] = 0;
  TAppendStringBounded(&cursor, &remaining, prefix);
  TAppendStringBounded(&cursor, &remaining, number);
  TAppendStringBounded(&cursor, &remaining, name);
}

void MakeGlobalObjectName(const TCHAR* name, TCHAR* out, int size) { MakeWithPrefix(TEXT("Global\\"), name, out, size); }
void MakeLocalObjectName(const TCHAR* name, TCHAR* out, int size) { MakeWithPrefix(TEXT("Local\\"), name, out, size); }

void MakeObjectNames() {
  // Processes meet only if they build identical names, so a changed text here separates a module
  // from those still using the old one.
  ObjectNames& n = CommonGlobals.Names;
  MakeObjectName(TEXT("_DispWndClass"), n.DispWndClass, kObjectNameSize);
  MakeObjectName(TEXT("SetupProgressWndClass"), n.SetupProgressWndClass, kObjectNameSize);
  MakeObjectName(TEXT("DispShrMemGlobalCount"), n.DispShrMemGlobalCount, kObjectNameSize);
  MakeGlobalObjectName(TEXT("DispMtxGlobalCount"), n.DispMtxGlobalCount, kObjectNameSize);
  MakeGlobalObjectName(TEXT("DispEvtGlobalLastExit"), n.DispEvtGlobalLastExit, kObjectNameSize);
  MakeGlobalObjectName(TEXT("DispMtxGlobalHouse"), n.DispMtxGlobalHouse, kObjectNameSize);
  MakeLocalObjectName(TEXT("DispMtxLocalHouse"), n.DispMtxLocalHouse, kObjectNameSize);
  MakeLocalObjectName(TEXT("DispMtxLocalDisp"), n.DispMtxLocalDisp, kObjectNameSize);
  MakeGlobalObjectName(TEXT("DispEvtGlobalKill"), n.DispEvtGlobalKill, kObjectNameSize);
  // The dispatcher's own kill event is machine-wide despite its name: other sessions set it.
  MakeGlobalObjectName(TEXT("DispEvtLocalKill"), n.DispEvtLocalKill, kObjectNameSize);
}
