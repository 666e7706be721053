// The common library's way to the error sink and the question interface (codec/report.h), from
// its own texts, which are TCHAR in both builds. A report carries them in the module's 8-bit form
// (ReportText); the box sink of the same build turns them back (FromReportText). What the user
// sees is decided at the program edge (common/report_box.h).
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "codec/report.h"
#include "common/globals.h"

std::string ReportText(const TCHAR* text);
tstring FromReportText(const std::string& text);

// A numbered text of the resource library with its inserts in order (^1, ^2, ...); code is
// kNumbered (an error), kWarning or kInfo. Details, when given, go behind the details button.
void ReportNumbered(QfErrorCode code, UINT id, std::initializer_list<const TCHAR*> inserts,
                    const TCHAR* details = nullptr);
// An internal failure (message 10009 frames the step).
void ReportInternalText(const TCHAR* step);
// A platform call failed: with GetLastError() taken at once, or with the code given.
void ReportLastError(const TCHAR* call);
void ReportSystemError(const TCHAR* call, DWORD code);
// A whole text of the library's own, shown as an error (kMessage) or a notice (kInfo).
void ReportMessageText(QfErrorCode code, const TCHAR* text);
int AskQuestion(QfQuestion question, std::initializer_list<const TCHAR*> inserts, int default_answer);
