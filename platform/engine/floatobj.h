// The engine's floating-point objects as a driver sees them that may not use the processor's
// floating-point unit (a graphics driver in an x86 kernel): a value in two words that only the
// engine looks into, and the engine's operations on it. The user-mode form of the interface
// (ddi.h) makes FLOATOBJ a plain float with macros of these names; a driver that includes this
// header gets the engine's functions in their place.
//
// Our engine keeps the value's IEEE single-precision bits in the first word (the second stays 0)
// and computes without the floating-point unit, rounding every result to the nearest single as
// the processor's float arithmetic does: a driver gets the same numbers from both.
#pragma once

#include "engine/ddi.h"

#undef FLOATOBJ_SetFloat
#undef FLOATOBJ_SetLong
#undef FLOATOBJ_GetLong
#undef FLOATOBJ_Add
#undef FLOATOBJ_DivLong
#undef FLOATOBJ_Equal

struct KFLOATOBJ {
  ULONG ul1;
  ULONG ul2;
};

extern "C" {
// f's bits: the FLOATL the engine hands to drivers (a float's 32 bits).
VOID APIENTRY FLOATOBJ_SetFloat(KFLOATOBJ* pf, ULONG f);
VOID APIENTRY FLOATOBJ_SetLong(KFLOATOBJ* pf, LONG l);
// The integer part (toward zero); 0x80000000 for what no LONG holds.
LONG APIENTRY FLOATOBJ_GetLong(KFLOATOBJ* pf);
VOID APIENTRY FLOATOBJ_Add(KFLOATOBJ* pf, KFLOATOBJ* pf1);
// Divides by l taken as a float.
VOID APIENTRY FLOATOBJ_DivLong(KFLOATOBJ* pf, LONG l);
// Equal as numbers: 0 equals -0, an undefined value equals nothing.
BOOL APIENTRY FLOATOBJ_Equal(KFLOATOBJ* pf, KFLOATOBJ* pf1);
}
