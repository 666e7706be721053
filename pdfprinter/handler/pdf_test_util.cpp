#include "handler/pdf_test_util.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pdftest {

ParsedPdf ParsePdf(const std::string& path) {
  ParsedPdf pdf;
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  pdf.bytes = all.str();
  const std::string& b = pdf.bytes;
  const std::size_t sx = b.rfind("startxref\n");
  if (sx == std::string::npos) {
    pdf.error = "no startxref";
    return pdf;
  }
  const std::size_t xref = std::strtoul(b.c_str() + sx + 10, nullptr, 10);
  if (b.compare(xref, 5, "xref\n") != 0) {
    pdf.error = "startxref does not point at xref";
    return pdf;
  }
  std::size_t p = xref + 5;
  if (b.compare(p, 2, "0 ") != 0) {
    pdf.error = "xref subsection does not start at 0";
    return pdf;
  }
  pdf.xref_count = std::atoi(b.c_str() + p + 2);
  p = b.find('\n', p) + 1;
  if (b.compare(p, 20, "0000000000 65535 f\r\n") != 0) pdf.error = "bad free entry";
  for (int n = 1; n < pdf.xref_count && pdf.error.empty(); ++n) {
    const std::string entry = b.substr(p + 20u * n, 20);
    if (entry.size() != 20 || entry.compare(10, 10, " 00000 n\r\n") != 0) {
      pdf.error = "bad xref entry " + std::to_string(n);
      break;
    }
    const std::size_t offset = std::strtoul(entry.c_str(), nullptr, 10);
    const std::string head = std::to_string(n) + " 0 obj\n";
    if (b.compare(offset, head.size(), head) != 0) {
      pdf.error = "xref entry " + std::to_string(n) + " does not point at its object";
      break;
    }
    const std::size_t end = b.find("endobj\n", offset);
    PdfObject object;
    object.offset = offset;
    object.body = b.substr(offset + head.size(), end - offset - head.size());
    pdf.objects[n] = object;
  }
  pdf.trailer = b.substr(xref + 5 + 20u * pdf.xref_count);
  if (!pdf.error.empty()) return pdf;
  // Objects follow each other without leftovers: each one ends where the next begins.
  std::map<std::size_t, int> by_offset;
  for (auto& [n, o] : pdf.objects) by_offset[o.offset] = n;
  std::size_t expected = b.find("\r\n") + 2;
  for (auto& [offset, n] : by_offset) {
    if (offset != expected) {
      pdf.error = "bytes before object " + std::to_string(n);
      return pdf;
    }
    expected = b.find("endobj\n", offset) + 7;
  }
  if (expected != xref) pdf.error = "bytes before xref";
  return pdf;
}

std::string StreamBytes(const ParsedPdf& pdf, int number) {
  const std::string& body = pdf.objects.at(number).body;
  const std::size_t s = body.find(">>\nstream\r\n");
  const std::size_t e = body.rfind("endstream\n");
  if (s == std::string::npos || e == std::string::npos) return "";
  return body.substr(s + 11, e - s - 11);
}

long StreamLength(const ParsedPdf& pdf, int number) {
  const std::string& body = pdf.objects.at(number).body;
  const std::size_t l = body.find("/Length ");
  const int length_object = std::atoi(body.c_str() + l + 8);
  return std::atol(pdf.objects.at(length_object).body.c_str());
}

std::string AllContent(const ParsedPdf& pdf) {
  std::string all;
  for (const auto& [number, object] : pdf.objects) {
    const std::size_t at = object.body.find("/Contents ");
    if (object.body.find("/Type /Page\n") == std::string::npos || at == std::string::npos) continue;
    const int stream = std::atoi(object.body.c_str() + at + 10);
    const std::string bytes = StreamBytes(pdf, stream);
    const auto content = pdf.objects.find(stream);
    const bool packed = content != pdf.objects.end() && content->second.body.find("/FlateDecode") != std::string::npos;
    all += packed ? Inflate(bytes) : bytes;
  }
  return all;
}

std::string Inflate(const std::string& data) {
  z_stream z = {};
  inflateInit(&z);
  std::string out;
  char buffer[4096];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int r = Z_OK;
  while (r == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    r = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  return r == Z_STREAM_END ? out : "<inflate failed>";
}

std::string Ascii85Decode(const std::string& text) {
  std::string out;
  unsigned long value = 0;
  int n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '~') break;
    if (c == '\r' || c == '\n' || c == ' ') continue;
    if (c == 'z' && n == 0) {
      out.append(4, '\0');
      continue;
    }
    value = value * 85 + static_cast<unsigned long>(c - '!');
    if (++n == 5) {
      for (int k = 3; k >= 0; --k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
      value = 0;
      n = 0;
    }
  }
  if (n > 0) {
    const int kept = n - 1;
    for (int k = n; k < 5; ++k) value = value * 85 + 84;
    for (int k = 3; k >= 4 - kept; --k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
  }
  return out;
}

std::string OutputFolder() {
  const char* locale = std::getenv("LC_ALL");
  std::string name = locale && std::strlen(locale) >= 5 ? std::string(locale, 5) : "C";
  CreateDirectoryA("pdfwriter_pdfs", nullptr);
  const std::string folder = "pdfwriter_pdfs\\" + name;
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

bool WriteOutlineExpectation(const std::string& pdf_path, const std::vector<OutlineLine>& lines) {
  std::string text;
  for (const OutlineLine& line : lines) {
    char utf8[2048] = {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, line.title.c_str(), static_cast<int>(line.title.size()), utf8,
                                      sizeof utf8, nullptr, nullptr);
    if (n < 0 || (n == 0 && !line.title.empty())) return false;
    text += std::to_string(line.depth) + "\t" + std::to_string(line.page) + "\t" + (line.open ? "open" : "closed") +
            "\t" + std::string(utf8, static_cast<std::size_t>(n)) + "\n";
  }
  const std::string path = pdf_path.substr(0, pdf_path.size() - 4) + ".outline";
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace pdftest
