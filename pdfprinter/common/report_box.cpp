/*
 * Turns reported errors and questions into message boxes and returns the user's answers. Report
 * picks a box by the error's code; texts known by a number go through NumberedBox, which spreads
 * the inserts over a fixed argument list. Inserts arrive in 8-bit form and are converted here
 * before they are shown. ScopedMsgBoxReports installs one sink in both roles and restores the
 * earlier pair when it ends.
 */
#include "common/report_box.h"

#include <cstdarg>
#include <cstdio>

#include "common/msgbox.h"
#include "common/reports.h"
#include "qfx_ids.h"
#include "rimport_ids.h"

// A null part counts as empty. Code 5 with description "Disk full" and no system text gives the
// first line, a blank line and "Description: Disk full".
std::string QfFileErrorText(int code, const char* description, const char* system_text) {
  char head[64];
  std::snprintf(head, sizeof head, "QfFile error %d occurred in CQfFile.", code);
  std::string text = head;
  if (description && *description) text += std::string("\n\nDescription: ") + description;
  if (system_text && *system_text) text += std::string("\n\nSystem error: ") + system_text;
  return text;
}

MsgBoxReportSink::~MsgBoxReportSink() = default;

namespace {

using BoxIdForm = int (*)(UINT, ...);

// A numbered box with up to eight inserts: the text takes as many as it names, in order.
int NumberedBox(BoxIdForm box, UINT id, const std::string& first, const std::vector<std::string>& more) {
  // The array owns the converted texts until box returns, since only their pointers are passed.
  // All eight are passed because a variadic function cannot tell how many it got; unused ones are
  // empty strings. The first insert takes slot 0, so at most seven of more fit and later ones are
  // dropped.
  tstring texts[8];
  texts[0] = FromReportText(first);
  for (std::size_t i = 0; i < more.size() && i + 1 < 8; ++i) texts[i + 1] = FromReportText(more[i]);
  return box(id, texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(), texts[4].c_str(),
             texts[5].c_str(), texts[6].c_str(), texts[7].c_str());
}

// A note nobody is shown: its text goes to the debugger's output.
int DebugOutputId(UINT id, ...) {
  TCHAR text[1024];
  va_list args;
  va_start(args, id);
  LoadStringArgsV(text, 1024, id, args);
  va_end(args);
  OutputDebugString(text);
  OutputDebugString(TEXT("\n"));
  return 0;
}

}  // namespace

void MsgBoxReportSink::Report(const QfError& error) {
  // Details are set before the switch, which opens the box. The "%s" keeps a percent sign in the
  // text from being read as a format.
  if (!error.details.empty()) SetMsgBoxDetails(TEXT("%s"), FromReportText(error.details).c_str());
  const tstring detail = FromReportText(error.detail);
  switch (error.code) {
    case QfErrorCode::kInternal:
      MsgBoxInternalError(detail.c_str());
      break;
    case QfErrorCode::kCallFailed:
      MsgBoxSystemError(detail.c_str(), error.system_code);
      break;
    case QfErrorCode::kJobFile:
      MsgBoxError(TEXT("%s"), FromReportText(QfFileErrorText(error.number, error.detail.c_str(),
                                                             error.system_text.c_str())).c_str());
      break;
    case QfErrorCode::kWarning:
      NumberedBox(MsgBoxWarningId, static_cast<UINT>(error.number), error.detail, error.more_inserts);
      break;
    case QfErrorCode::kMessage:
      MsgBoxError(TEXT("%s"), detail.c_str());
      break;
    case QfErrorCode::kNumbered:
      NumberedBox(MsgBoxErrorId, static_cast<UINT>(error.number), error.detail, error.more_inserts);
      break;
    case QfErrorCode::kInfo:
      // Number 0 means detail is the whole text; otherwise detail is the first insert of the
      // numbered text.
      if (error.number == 0) MsgBoxInfo(TEXT("%s"), detail.c_str());
      else NumberedBox(MsgBoxInfoId, static_cast<UINT>(error.number), error.detail, error.more_inserts);
      break;
    case QfErrorCode::kNote:
      NumberedBox(DebugOutputId, static_cast<UINT>(error.number), error.detail, error.more_inserts);
      break;
    case QfErrorCode::kCannotOpen: {
      std::string insert = error.file;
      if (!error.system_text.empty()) insert += " -- " + error.system_text;
      MsgBoxErrorId(10021, FromReportText(insert).c_str());
      break;
    }
  }
}

int MsgBoxReportSink::Ask(QfQuestion question, const std::vector<std::string>& inserts, int default_answer) {
  std::vector<tstring> texts;
  for (const std::string& insert : inserts) texts.push_back(FromReportText(insert));
  // The cases read up to texts[3]; padding gives a missing insert an empty text instead of an
  // index past the end.
  texts.resize(8);
  switch (question) {
    case QfQuestion::kPdfLevel:
      if (inserts.size() < 2 || pdf_level_asked_ || unattended_) return default_answer;
      // Set before the box opens, so a further question gets the default even while this box is
      // up.
      pdf_level_asked_ = true;
      return MsgBoxYesNoId(IDS_PDF_LEVEL_QUESTION, texts[0].c_str(), texts[1].c_str());
    case QfQuestion::kDispatcherRetry:
      SetMsgBoxDetailsId(IDS_DISPATCHER_DETAILS, texts[1].c_str(), texts[0].c_str());
      return MsgBoxRetryCancelId(IDS_DISPATCHER_RETRY, texts[0].c_str());
    case QfQuestion::kServerVersion:
      return MsgBoxYesNoId(IDS_SERVER_VERSION_DIFFERS, texts[0].c_str(), texts[1].c_str(), texts[2].c_str(),
                           texts[3].c_str());
    case QfQuestion::kLeftoverJobs:
      return MsgBoxYesNoId(IDS_LEFTOVER_JOBS, texts[0].c_str());
    case QfQuestion::kSettingsFileChanged:
      return MsgBoxYesNoId(IDS_SETTINGS_FILE_CHANGED, texts[0].c_str());
  }
  return default_answer;
}

void MsgBoxReportSink::ForgetAsked(QfQuestion question) {
  if (question == QfQuestion::kPdfLevel) ForgetPdfLevelAsked();
}

ScopedMsgBoxReports::ScopedMsgBoxReports()
    : previous_sink_(SetQfErrorSink(&sink_)), previous_questions_(SetQfQuestions(&sink_)) {}

ScopedMsgBoxReports::~ScopedMsgBoxReports() {
  // The body runs before sink_ is destroyed, so the library lets go of it in time. Nested scopes
  // must end in reverse order.
  SetQfErrorSink(previous_sink_);
  SetQfQuestions(previous_questions_);
}
