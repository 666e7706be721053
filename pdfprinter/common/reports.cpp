/*
 * Packs TCHAR texts into 8-bit QfError records and passes them to ReportQfError, or questions to
 * AskQfQuestion. In a UNICODE build the texts travel as UTF-8 and FromReportText reverses that;
 * otherwise they pass unchanged.
 */
#include "common/reports.h"

#include "common/strconv.h"

std::string ReportText(const TCHAR* text) {
  if (!text) return std::string();
#ifdef UNICODE
  return WideToAnsiString(text, CP_UTF8);
#else
  return text;
#endif
}

tstring FromReportText(const std::string& text) {
#ifdef UNICODE
  return AnsiToWideString(text.data(), static_cast<int>(text.size()), CP_UTF8);
#else
  return text;
#endif
}

// Inserts a, b, c become detail a and more_inserts b, c, so the order survives. A null insert
// becomes an empty text and keeps its place, so later inserts do not move up.
void ReportNumbered(QfErrorCode code, UINT id, std::initializer_list<const TCHAR*> inserts, const TCHAR* details) {
  QfError error;
  error.code = code;
  error.number = static_cast<int>(id);
  bool first = true;
  for (const TCHAR* insert : inserts) {
    if (first) error.detail = ReportText(insert);
    else error.more_inserts.push_back(ReportText(insert));
    first = false;
  }
  error.details = ReportText(details);
  ReportQfError(error);
}

void ReportInternalText(const TCHAR* step) {
  QfError error;
  error.code = QfErrorCode::kInternal;
  error.detail = ReportText(step);
  ReportQfError(error);
}

// The error code is read as an argument, before the text conversion can overwrite it.
void ReportLastError(const TCHAR* call) { ReportSystemError(call, GetLastError()); }

void ReportSystemError(const TCHAR* call, DWORD code) {
  QfError error;
  error.code = QfErrorCode::kCallFailed;
  error.system_code = code;
  error.detail = ReportText(call);
  ReportQfError(error);
}

void ReportMessageText(QfErrorCode code, const TCHAR* text) {
  QfError error;
  error.code = code;
  error.detail = ReportText(text);
  ReportQfError(error);
}

int AskQuestion(QfQuestion question, std::initializer_list<const TCHAR*> inserts, int default_answer) {
  std::vector<std::string> texts;
  for (const TCHAR* insert : inserts) texts.push_back(ReportText(insert));
  return AskQfQuestion(question, texts, default_answer);
}
