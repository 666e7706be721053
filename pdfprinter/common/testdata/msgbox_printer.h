// For benchmarks, which run unattended: every box the package asks for is printed to stderr and
// answered with its default, never shown in a window that waits; what the libraries report goes
// the program edge's way, into such boxes.
#pragma once

#include <cstdio>

#include "common/msgbox.h"
#include "common/report_box.h"

class MsgBoxPrinter : public MsgBoxResponder {
 public:
  MsgBoxPrinter() { SetMsgBoxResponder(this); }
  ~MsgBoxPrinter() override { SetMsgBoxResponder(nullptr); }
  int Answer(const MsgBoxCall& call) override {
    std::fprintf(stderr, "%s\n", call.text.c_str());
    return DefaultMsgBoxAnswer(call.type);
  }

 private:
  ScopedMsgBoxReports reports_;
};
