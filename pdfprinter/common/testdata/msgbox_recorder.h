// Test helper: records every box the package asks for and answers from a script (or with the
// box's default answer when the script is empty). It also stands in for the program edge: what
// the libraries report is shown as the program would show it, in boxes.
#pragma once

#include <deque>
#include <vector>

#include "common/msgbox.h"
#include "common/report_box.h"

class MsgBoxRecorder : public MsgBoxResponder {
 public:
  MsgBoxRecorder() { SetMsgBoxResponder(this); }
  ~MsgBoxRecorder() override { SetMsgBoxResponder(nullptr); }
  int Answer(const MsgBoxCall& call) override {
    calls.push_back(call);
    if (call.suppressed || answers.empty()) return DefaultMsgBoxAnswer(call.type);
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::vector<MsgBoxCall> calls;
  std::deque<int> answers;
  ScopedMsgBoxReports reports;
};
