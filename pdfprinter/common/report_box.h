// The program edge's side of what the libraries report: a sink that shows each reported error in
// the package's message box with its exact text, and answers questions with the package's boxes
// (Silent answers every one with its default). Programs and DLL entries install it at their start.
#pragma once

#include <string>

#include "codec/report.h"

// "QfFile error %d occurred in CQfFile." with "\n\nDescription: " and "\n\nSystem error: " parts
// when they are not empty.
std::string QfFileErrorText(int code, const char* description, const char* system_text);

// The question about a fixed PDF level is asked once while the sink lives; an unattended run asks
// nothing. Unasked questions get their default answer.
class MsgBoxReportSink : public QfErrorSink, public QfQuestions {
 public:
  ~MsgBoxReportSink() override;
  void Report(const QfError& error) override;
  int Ask(QfQuestion question, const std::vector<std::string>& inserts, int default_answer) override;
  // The question about the PDF level is asked again.
  void ForgetAsked(QfQuestion question) override;
  void SetUnattended(int unattended) { unattended_ = unattended; }
  // The next question about the PDF level is asked again.
  void ForgetPdfLevelAsked() { pdf_level_asked_ = false; }

 private:
  int unattended_ = 0;
  bool pdf_level_asked_ = false;
};

// Installs the box sink for as long as it lives; what was installed before comes back after.
class ScopedMsgBoxReports {
 public:
  ScopedMsgBoxReports();
  ~ScopedMsgBoxReports();
  ScopedMsgBoxReports(const ScopedMsgBoxReports&) = delete;
  ScopedMsgBoxReports& operator=(const ScopedMsgBoxReports&) = delete;
  MsgBoxReportSink& sink() { return sink_; }

 private:
  MsgBoxReportSink sink_;
  QfErrorSink* previous_sink_;
  QfQuestions* previous_questions_;
};
