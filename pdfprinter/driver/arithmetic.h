// Where the driver's two builds compute differently. The user-mode build uses the processor's
// floating point and the system's MulDiv; the kernel-mode build may not touch the floating-point
// unit and cannot call the system, so it takes its engine's floating-point objects and EngMulDiv.
// Both round alike, so the two builds write the same job stream.
#pragma once

#include "common/dibreduce.h"
#include "common/papers.h"
#include "driver/qfpdev.h"

// The integer part (toward zero) of a value the engine hands in as a FLOATL (a geometric pen's
// width, an entry of its style).
LONG WholeOfFloatL(const FLOAT_LONG& value);
// Whether two FLOATL values (a float's bits) are equal as numbers: 0 equals -0, an undefined
// value equals nothing.
bool SameFloatL(DWORD a, DWORD b);
// How pictures made smaller spread their cells (null: CScaleSteps' own floating point).
ScaleStepsFn DriverScaleSteps();
// The product and quotient of paper and margin sizes.
MulDivFn DriverMulDiv();
