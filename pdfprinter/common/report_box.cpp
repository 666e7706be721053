#include "common/report_box.h"

#include <cstdio>

#include "common/msgbox.h"
#include "qfx_ids.h"

std::string QfFileErrorText(int code, const char* description, const char* system_text) {
  char head[64];
  std::snprintf(head, sizeof head, "QfFile error %d occurred in CQfFile.", code);
  std::string text = head;
  if (description && *description) text += std::string("\n\nDescription: ") + description;
  if (system_text && *system_text) text += std::string("\n\nSystem error: ") + system_text;
  return text;
}

MsgBoxReportSink::~MsgBoxReportSink() = default;

void MsgBoxReportSink::Report(const QfError& error) {
  switch (error.code) {
    case QfErrorCode::kInternal:
      MsgBoxInternalError(error.detail.c_str());
      break;
    case QfErrorCode::kCallFailed:
      MsgBoxSystemError(error.detail.c_str(), error.system_code);
      break;
    case QfErrorCode::kJobFile:
      MsgBoxError(TEXT("%s"),
                  QfFileErrorText(error.number, error.detail.c_str(), error.system_text.c_str()).c_str());
      break;
    case QfErrorCode::kWarning:
      MsgBoxWarningId(static_cast<UINT>(error.number), error.detail.c_str());
      break;
    case QfErrorCode::kMessage:
      MsgBoxError(TEXT("%s"), error.detail.c_str());
      break;
    case QfErrorCode::kNumbered:
      MsgBoxErrorId(static_cast<UINT>(error.number), error.detail.c_str());
      break;
    case QfErrorCode::kCannotOpen: {
      std::string insert = error.file;
      if (!error.system_text.empty()) insert += " -- " + error.system_text;
      MsgBoxErrorId(10021, insert.c_str());
      break;
    }
  }
}

int MsgBoxReportSink::Ask(QfQuestion question, const std::vector<std::string>& inserts, int default_answer) {
  switch (question) {
    case QfQuestion::kPdfLevel:
      if (inserts.size() < 2 || pdf_level_asked_ || unattended_) return default_answer;
      pdf_level_asked_ = true;
      return MsgBoxYesNoId(IDS_PDF_LEVEL_QUESTION, inserts[0].c_str(), inserts[1].c_str());
  }
  return default_answer;
}

ScopedMsgBoxReports::ScopedMsgBoxReports()
    : previous_sink_(SetQfErrorSink(&sink_)), previous_questions_(SetQfQuestions(&sink_)) {}

ScopedMsgBoxReports::~ScopedMsgBoxReports() {
  SetQfErrorSink(previous_sink_);
  SetQfQuestions(previous_questions_);
}
