// Test helper: the kind of Windows the test's prefix stands for, as the test run declares it in
// TEST_WINDOWS (see qf_test). Where the two kinds answer differently, a test expects the answer of
// the declared kind, so a prefix of the wrong kind fails instead of passing either way.
#pragma once

namespace test {

// True for 64-bit Windows, on which our 32-bit programs run under WOW64 (today's machines and the
// run's main prefix, also when TEST_WINDOWS is not set); false for 32-bit Windows ("win32").
bool windows_64bit();

}  // namespace test
