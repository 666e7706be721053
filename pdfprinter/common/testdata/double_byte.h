// Test fixture for the double-byte aware helpers: DBCS handling on, and code page 932 as the
// double-byte code page (in the Japanese run the system's code page is 932 itself).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "common/globals.h"
#include "common/strconv.h"

class DoubleByte : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CommonGlobals.DbcsEnabled;
    CommonGlobals.DbcsEnabled = 1;
    SetDbcsCodePageForTests(GetACP() == 932 ? 0 : 932);
  }
  void TearDown() override {
    CommonGlobals.DbcsEnabled = saved_;
    SetDbcsCodePageForTests(0);
  }
  int saved_ = 0;
};
