#include "handler/pdf_propsheet.h"

#include <cstring>

#include "common/devmode_store.h"
#include "common/file.h"
#include "common/msgbox.h"
#include "common/process.h"
#include "common/registry.h"
#include "common/serverexists.h"
#include "handler/mapi_mail.h"
#include "handler/output_name.h"
#include "handler/pdf_converter.h"
#include "jobfile/qffile.h"
#include "qfx_ids.h"

namespace {

const char kCollectJobs[] = "CollectJobs";
const char kAutoSaveNameUnique[] = "AutoSaveNameUnique";

// The action word's low bits, the automatic-command bit and its delay field (minutes - 1).
enum { kShowWindow = 1, kSaveAutomatically = 2, kAutoCommandBit = 8 };
constexpr int kAutoDelayShift = 4;
constexpr DWORD kAutoDelayMask = 0xFFF;
// The window's commands that an automatic command posts.
enum : UINT { kCommandClose = 2, kCommandView = 287, kCommandSend = 288, kCommandRunExec = 3211 };

// A text field of the job record as a string that ends within the field.
std::string Field(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// CollectJobs of the printer's key when it has the value, else of the product key; where it was
// found goes to key (0 nowhere, 1 printer, 2 product).
LONG ReadCollectJobs(const char* printer, int* key) {
  *key = 0;
  CPrinterKey printer_key(printer, 0);
  if (printer_key.GetKey() && printer_key.ValueExists(kCollectJobs)) {
    *key = 1;
    return static_cast<LONG>(printer_key.GetDword(kCollectJobs, 0));
  }
  CProductRegistryKey product_key(0);
  if (product_key.GetKey() && product_key.ValueExists(kCollectJobs)) {
    *key = 2;
    return static_cast<LONG>(product_key.GetDword(kCollectJobs, 0));
  }
  return 0;
}

void WriteCollectJobs(const char* printer, int key, DWORD value) {
  if (key == 1) {
    CPrinterKey printer_key(printer, 1);
    if (printer_key.GetKey()) printer_key.SetDword(kCollectJobs, value);
  } else if (key == 2) {
    CProductRegistryKey product_key(1);
    if (product_key.GetKey()) product_key.SetDword(kCollectJobs, value);
  }
}

// The job-file signatures: a plain job file or a packed container.
int HasJobFileSignature(const char* path) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  BYTE signature[4] = {};
  DWORD read = 0;
  const BOOL ok = ReadFile(h, signature, 4, &read, nullptr);
  CloseHandle(h);
  if (!ok || read != 4) return 0;
  DWORD value;
  std::memcpy(&value, signature, 4);
  return value == kQfSignature || value == kQfPackedSignature;
}

}  // namespace

std::string StoredExecCommand(const char* printer) {
  DriverDevMode block;
  LoadUserDriverDevMode(TEXT(""), printer, kLoadOnlyFound, &block);
  if (!(block.priv.ValidFlags & kValidExec)) return std::string();
  return Field(block.priv.Exec, sizeof block.priv.Exec);
}

CPdfPropSheet::CPdfPropSheet(const char* printer, int mode) : printer_(printer ? printer : ""), mode_(mode) {}

CPdfPropSheet::~CPdfPropSheet() {
  // The list closes with the object: temporary files that went into a PDF go with it.
  for (const Job& job : jobs_) {
    if (job.temporary && job.converted) DeleteFileQuiet(job.path.c_str(), 1);
  }
}

void CPdfPropSheet::StopConversion(int) {}

void CPdfPropSheet::SetAutoCommand(DWORD minutes, UINT first, UINT second, const std::string& text) {
  auto_command_.minutes = minutes;
  auto_command_.first = first;
  auto_command_.second = second;
  auto_command_.text = text;
}

int CPdfPropSheet::IsActive() const { return jobs_.empty() ? 0 : 1; }

int CPdfPropSheet::AddJob(const char* path, int temporary) {
  if (!path || !*path || !HasJobFileSignature(path)) {
    MsgBoxErrorId(IDS_NOT_A_JOB_FILE, path ? path : "");
    return 0;
  }
  Job job;
  job.path = path;
  job.temporary = temporary;
  jobs_.push_back(job);
  return 1;
}

std::string CPdfPropSheet::FirstJobName() const {
  for (const Job& job : jobs_) {
    CQfFile file;
    if (!file.Open(job.path.c_str(), 0, 0, nullptr)) continue;
    // A file whose pages are all deleted does not name the document.
    if (file.GetNumPages(0) == 0 && file.GetNumPages(1) > 0) continue;
    return file.GetJobName();
  }
  return std::string();
}

int CPdfPropSheet::StartConversion(const std::string& output) {
  std::vector<ConversionJob> list;
  for (const Job& job : jobs_) list.push_back(ConversionJob{job.path, {}});
  CPdfConverter converter(printer_);
  const int ok = converter.Convert(list, output.c_str(), nullptr, CPdfDocSettings());
  if (ok) {
    for (Job& job : jobs_) job.converted = 1;
  }
  return ok;
}

void CPdfPropSheet::OnEndDoc(QfJob* job, int* result, int* release) {
  const int has_window = 0;  // the conversion window is not built yet
  if (startup_counter_) {
    *result = 0;
    *release = 0;
    return;
  }
  *result = 1;
  *release = has_window ? 0 : 1;
  // The exact values 3 and 4 are shorthands of an automatic save.
  if (job->action == 3) {
    job->action = kSaveAutomatically;
    job->pdf_action = kPdfActionMail;
  } else if (job->action == 4) {
    job->action = kSaveAutomatically;
    job->pdf_action = 0;
  }
  const DWORD mode = job->action & 7;
  const std::string printer = job->printer_name[0] ? Field(job->printer_name, sizeof job->printer_name) : printer_;
  const std::string path = Field(job->job_file, sizeof job->job_file);
  const int temporary = job->end_value2 != 0;
  int collect_key = 0;
  const LONG count = mode == kSaveAutomatically ? ReadCollectJobs(printer.c_str(), &collect_key) : 0;
  if (count < 0) {
    if (temporary) DeleteFileQuiet(path.c_str(), 1);
  } else if (!AddJob(path.c_str(), temporary)) {
    if (temporary) DeleteFileQuiet(path.c_str(), 1);
    return;
  }
  const OutputFileSetting setting = GetOutputFileSetting(printer.c_str());
  if (mode <= kShowWindow) {
    if (job->action & kAutoCommandBit) {
      UINT first = kCommandClose;
      if (job->pdf_action == kPdfActionOpen) first = kCommandView;
      else if (job->pdf_action == kPdfActionMail) first = kCommandSend;
      else if (job->pdf_action == kPdfActionExec) first = kCommandRunExec;
      // The command to run is the printer's stored one, never the one that came with the job.
      SetAutoCommand(((job->action >> kAutoDelayShift) & kAutoDelayMask) + 1, first, kCommandClose,
                     StoredExecCommand(printer.c_str()));
    }
    if (!has_window) output_name_ = setting.path;
    return;  // the window would show the job; it stays in the list
  }
  if (mode != kSaveAutomatically) return;
  if (count > 1) {
    WriteCollectJobs(printer.c_str(), collect_key, static_cast<DWORD>(count - 1));
    *release = 0;
    return;
  }
  int ok = 0;
  std::string output;
  if (!jobs_.empty()) {
    CPrinterKey printer_key(printer.c_str(), 0);
    const DWORD unique = printer_key.GetKey() ? printer_key.GetDword(kAutoSaveNameUnique, 1) : 1;
    output = MakeOutputFileName(printer.c_str(), setting.path, FirstJobName().c_str(), unique ? 1 : 0);
    ok = StartConversion(output);
  }
  DeleteOneShotOutputFile(printer.c_str(), setting);
  WriteCollectJobs(printer.c_str(), collect_key, 0);
  if (!ok) return;
  switch (job->pdf_action) {
    case kPdfActionOpen:
      OpenDocument(output.c_str(), nullptr);
      break;
    case kPdfActionExec:
      // Only the printer's stored command runs, never one that came with the job.
      RunExecCommand(StoredExecCommand(printer.c_str()).c_str(), output.c_str());
      break;
    case kPdfActionMail: {
      // No owner window: the dispatcher's thread has none to offer the client's windows.
      const EmailSettings mail = LoadEmailSettings(printer.c_str());
      SendFileByMail(output.c_str(), nullptr, mail, mail.view_message ? 1 : 0);
      break;
    }
    default:
      break;
  }
}
