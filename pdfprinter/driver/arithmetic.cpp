/*
 * Gives each of four arithmetic helpers two bodies, chosen at compile time by QF_KERNEL_BUILD: one
 * set works through FLOATOBJ calls and EngMulDiv, the other copies the bits into a float and lets
 * the processor compute. The scaling steps and MulDiv are handed out as function pointers, so
 * shared code can run on either arithmetic without knowing the build.
 */
#include "driver/arithmetic.h"

#include <cstring>

#ifdef QF_KERNEL_BUILD

#include "engine/floatobj.h"

namespace {

// The engine's floating-point object as the number type of the cell steps.
class EngineFloat {
 public:
  void SetLong(long l) { FLOATOBJ_SetLong(&value_, l); }
  void DivLong(long l) { FLOATOBJ_DivLong(&value_, l); }
  void Add(EngineFloat& other) { FLOATOBJ_Add(&value_, &other.value_); }
  long GetLong() { return FLOATOBJ_GetLong(&value_); }

 private:
  KFLOATOBJ value_{};
};

int BuildStepsWithEngine(CScaleSteps* steps, int n, int m) { return steps->BuildWith<EngineFloat>(n, m); }

}  // namespace

LONG WholeOfFloatL(const FLOAT_LONG& value) {
  // The FLOATL's bits, handed to the engine as they are.
  KFLOATOBJ f;
  FLOATOBJ_SetFloat(&f, static_cast<ULONG>(value.l));
  return FLOATOBJ_GetLong(&f);
}

bool SameFloatL(DWORD a, DWORD b) {
  KFLOATOBJ x, y;
  FLOATOBJ_SetFloat(&x, a);
  FLOATOBJ_SetFloat(&y, b);
  return FLOATOBJ_Equal(&x, &y) != 0;
}

ScaleStepsFn DriverScaleSteps() { return BuildStepsWithEngine; }

MulDivFn DriverMulDiv() { return EngMulDiv; }

#else

LONG WholeOfFloatL(const FLOAT_LONG& value) {
  float f;
  // The bits are copied, not converted as an integer: 0x40200000 becomes 2.5, and the cast then
  // yields 2.
  std::memcpy(&f, &value.e, sizeof f);
  return static_cast<LONG>(f);
}

bool SameFloatL(DWORD a, DWORD b) {
  float x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

ScaleStepsFn DriverScaleSteps() { return nullptr; }

MulDivFn DriverMulDiv() { return MulDiv; }

#endif
