// Test helpers over written PDF files: the objects by number (checked against the
// cross-reference table), stream data and its /Length, and inflating.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace pdftest {

struct PdfObject {
  std::size_t offset = 0;  // of "N 0 obj"
  std::string body;        // between "N 0 obj\n" and "endobj\n"
};

struct ParsedPdf {
  std::string bytes;
  std::map<int, PdfObject> objects;  // in file order of offsets by number
  std::string trailer;
  int xref_count = 0;
  std::string error;  // empty when the file's structure is sound
};

// Reads and checks a file: every xref entry points at its "N 0 obj", objects follow each other
// without gaps, the trailer's startxref points at "xref".
ParsedPdf ParsePdf(const std::string& path);
// Data of a stream object as it stands in the file (between "stream\r\n" and "endstream").
std::string StreamBytes(const ParsedPdf& pdf, int number);
// The value of the indirect /Length of a stream object.
long StreamLength(const ParsedPdf& pdf, int number);
// The content streams of all pages, unpacked, one after the other.
std::string AllContent(const ParsedPdf& pdf);
std::string Inflate(const std::string& data);
std::string Ascii85Decode(const std::string& text);
// The output folder of the PDFs that the host checks read: pdfwriter_pdfs\<locale>.
std::string OutputFolder();

// One item of a PDF's outline as readers show it: its depth (0 top level), the 1-based page it
// goes to, whether its children are shown (open) and its title.
struct OutlineLine {
  int depth = 0;
  int page = 1;
  bool open = false;
  std::wstring title;
};
// The outline a host check expects of NAME.pdf, in NAME.outline beside it (check_outline.py
// reads it): one item a line in document order, "depth<TAB>page<TAB>open|closed<TAB>title" in
// UTF-8. True when written.
bool WriteOutlineExpectation(const std::string& pdf_path, const std::vector<OutlineLine>& lines);

}  // namespace pdftest
