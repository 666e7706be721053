// The file an automatic save writes: an output path set by other software in the registry (the
// one-shot OutputFile, deleted once used, or the permanent OutputFilePerm; the printer's key before
// the product key), or a name made from the job's name in the printer's auto-save folder.
//
// A path from the registry is taken only when it names a regular file that can be written (or a
// file still to be made in an existing folder); its attributes are never changed. A generated name
// is a plain file name made safe and joined to its folder, so it stays inside it.
#pragma once

#include <windows.h>

#include <string>

struct OutputFileSetting {
  std::string path;  // empty: none
  // Where a one-shot OutputFile came from: 0 none (or the permanent value), 1 the printer's key,
  // 2 the product key.
  int one_shot_in = 0;
};

OutputFileSetting GetOutputFileSetting(const char* printer);
// Deletes a one-shot value from the key it was read from.
void DeleteOneShotOutputFile(const char* printer, const OutputFileSetting& setting);
// 1 when the path can be the output: a full path of a regular, writable file, or of a missing
// file in an existing folder; never a folder or a device.
int IsUsableOutputPath(const char* path);
std::string MakeOutputFileName(const char* printer, const std::string& setting, const char* job_name, int unique);
// The auto-save folder (created when missing), else the temporary folder, and the job's name made
// into a safe file name with ".pdf"; with unique "_1", "_2", ... before ".pdf" while such a file
// exists.
std::string MakeTempPdfName(const char* printer, const char* job_name, int unique);
