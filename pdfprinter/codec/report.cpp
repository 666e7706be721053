/*
 * Routes errors and questions to whichever sink and question interface are installed, held in two
 * process-wide pointers. The setters swap a pointer and hand back the old one, which lets a
 * QfCollectingSink install itself on construction and restore the earlier pair on destruction.
 * Collectors that overlap must therefore end in the reverse order of their creation.
 */
#include "codec/report.h"

namespace {

// Neither pointer is owned: nothing here deletes what it points to, so an installed object must be
// taken out before it dies. No lock guards them.
QfErrorSink* g_sink = nullptr;
QfQuestions* g_questions = nullptr;

}  // namespace

QfErrorSink::~QfErrorSink() = default;
QfQuestions::~QfQuestions() = default;

QfErrorSink* SetQfErrorSink(QfErrorSink* sink) {
  QfErrorSink* previous = g_sink;
  g_sink = sink;
  return previous;
}

QfQuestions* SetQfQuestions(QfQuestions* questions) {
  QfQuestions* previous = g_questions;
  g_questions = questions;
  return previous;
}

void ReportQfError(const QfError& error) {
  if (g_sink) {
    g_sink->Report(error);
    return;
  }
  // Nobody to tell: a program that installed no sink still leaves a trace for a debugger.
  std::string line = "QfError " + std::to_string(static_cast<int>(error.code)) + " " +
                     std::to_string(error.number) + " " + error.file + " " + error.detail + "\n";
  OutputDebugStringA(line.c_str());
}

void ReportInternalError(const char* step) {
  QfError error;
  error.code = QfErrorCode::kInternal;
  error.detail = step;
  ReportQfError(error);
}

void ReportCallFailed(const char* call) {
  QfError error;
  error.code = QfErrorCode::kCallFailed;
  error.system_code = GetLastError();
  error.detail = call;
  ReportQfError(error);
}

int AskQfQuestion(QfQuestion question, const std::vector<std::string>& inserts, int default_answer) {
  return g_questions ? g_questions->Ask(question, inserts, default_answer) : default_answer;
}

void ForgetQfQuestionAsked(QfQuestion question) {
  if (g_questions) g_questions->ForgetAsked(question);
}

QfCollectingSink::QfCollectingSink()
    : previous_sink_(SetQfErrorSink(this)), previous_questions_(SetQfQuestions(this)) {}

QfCollectingSink::~QfCollectingSink() {
  SetQfErrorSink(previous_sink_);
  SetQfQuestions(previous_questions_);
}

void QfCollectingSink::Report(const QfError& error) { errors.push_back(error); }

void QfCollectingSink::ForgetAsked(QfQuestion question) { forgotten.push_back(question); }

// Scripted answers are used up from the front: with answers {IDNO}, the first question gets IDNO
// and the second its default.
int QfCollectingSink::Ask(QfQuestion question, const std::vector<std::string>&, int default_answer) {
  questions.push_back(question);
  if (answers.empty()) return default_answer;
  const int answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}
