// What the PDF printer's libraries tell their user goes through here: a failure is one value with
// its context, handed to the sink the program installed; a question goes to the one question
// interface the program installed. No library opens a box itself: the program edge decides how
// (the package's message boxes), tests collect what was reported.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Texts are in the reporting module's own 8-bit form: the ANSI code page in 8-bit modules, UTF-8
// in the wide ones (their box sink turns them back).

enum class QfErrorCode {
  kInternal,    // a step of the library failed; detail names the step
  kCallFailed,  // a platform call failed; detail names the call, system_code holds its error
  kJobFile,     // a job file could not be read or is broken; number: the job-file error number,
                // detail: the description, system_text: the system's reason (may be empty)
  kCannotOpen,  // a file could not be opened; file: its path, system_text: the system's reason
  kWarning,     // something is missing but the work goes on; number: the text's id in the resource
                // library, detail: its insert
  kMessage,     // an error the library words itself (font programs); detail: the whole text
  kNumbered,    // an error worded by the resource library; number: the text's id, detail: its insert
  kInfo,        // a notice, not an error: number: the text's id (detail and more_inserts its
                // inserts), or 0 when detail is the whole text
  kNote,        // for the record only, shown to nobody (outside input left untouched while the work
                // went on): number: the text's id, detail and more_inserts its inserts
};

struct QfError {
  QfErrorCode code = QfErrorCode::kInternal;
  int number = 0;
  std::string file;
  DWORD offset = 0;
  std::string detail;
  DWORD system_code = 0;
  std::string system_text;
  // kNumbered, kWarning, kInfo: the inserts after detail (^2, ^3, ...).
  std::vector<std::string> more_inserts;
  // Behind the box's details button; empty: none.
  std::string details;
};

class QfErrorSink {
 public:
  virtual ~QfErrorSink();
  virtual void Report(const QfError& error) = 0;
};

// Questions a library asks while it works. The answer is IDYES or IDNO (IDRETRY or IDCANCEL where
// said); without an installed
// interface every question gets its default answer.
enum class QfQuestion {
  kPdfLevel,  // a feature needs a higher PDF version than the fixed one: raise it? inserts: needed, fixed
  // No dispatcher answers: try again? Answer IDRETRY or another (give up). inserts: dispatcher
  // title, product title.
  kDispatcherRetry,
  // A server's package differs from this one: update from it? inserts: server, local version,
  // server version, product title.
  kServerVersion,
  // Job files of earlier sessions are left in the jobs folder: convert them now? insert: product title.
  kLeftoverJobs,
  // A settings file was edited since it was written: overwrite it? insert: its path.
  kSettingsFileChanged,
};

class QfQuestions {
 public:
  virtual ~QfQuestions();
  virtual int Ask(QfQuestion question, const std::vector<std::string>& inserts, int default_answer) = 0;
  // A question asked only once may be asked again from now on.
  virtual void ForgetAsked(QfQuestion question) = 0;
};

// The sink and the question interface in use (null: none). Both are process-wide, set by the
// program edge at its start; each returns the one it replaces.
QfErrorSink* SetQfErrorSink(QfErrorSink* sink);
QfQuestions* SetQfQuestions(QfQuestions* questions);

// Hands the error to the installed sink; without one it goes to the debugger's output only.
void ReportQfError(const QfError& error);
void ReportInternalError(const char* step);
// A platform call failed: takes GetLastError() now, before anything else can change it.
void ReportCallFailed(const char* call);
int AskQfQuestion(QfQuestion question, const std::vector<std::string>& inserts, int default_answer);
// The installed interface forgets that it asked the question (see QfQuestions::ForgetAsked).
void ForgetQfQuestionAsked(QfQuestion question);

// Collects every report instead of showing it, and answers questions from a script (default
// answers when it runs out), for as long as it lives; what was installed before comes back after.
class QfCollectingSink : public QfErrorSink, public QfQuestions {
 public:
  QfCollectingSink();
  ~QfCollectingSink() override;
  QfCollectingSink(const QfCollectingSink&) = delete;
  QfCollectingSink& operator=(const QfCollectingSink&) = delete;
  void Report(const QfError& error) override;
  int Ask(QfQuestion question, const std::vector<std::string>& inserts, int default_answer) override;
  void ForgetAsked(QfQuestion question) override;

  std::vector<QfError> errors;
  std::vector<QfQuestion> questions;
  std::vector<int> answers;
  std::vector<QfQuestion> forgotten;  // the questions it was told to ask again

 private:
  QfErrorSink* previous_sink_;
  QfQuestions* previous_questions_;
};
