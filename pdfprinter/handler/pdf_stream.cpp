#include "handler/pdf_stream.h"

#include <cstring>
#include <new>
#include <vector>

#include "codec/report.h"
#include "common/titles.h"
#include "handler/pdf_file.h"
#include "handler/pdf_output.h"

namespace {

bool Names(const std::string& filter, const char* name) { return filter.find(name) != std::string::npos; }

}  // namespace

CPdfStreamWriter::CPdfStreamWriter(CPdfFile& owner, CPdfOutput& file) : owner_(owner), file_(file) {}

int CPdfStreamWriter::BeginStream(int open_dictionary, int length_object, int length1_object, int length2_object,
                                  int length3_object, const char* filter, const char* extra_entries) {
  if (open_dictionary && !file_.Write("<<\n")) return 0;
  filter_.clear();
  if (filter && *filter) {
    filter_ = filter;
    const int slashes = CountCharA(filter, static_cast<int>(std::strlen(filter)), '/', 0);
    if (!file_.Write((slashes == 1 ? "/Filter " : "/Filter [") + filter_ + (slashes == 1 ? "\n" : "]\n"))) return 0;
  }
  if (!file_.Write("/Length " + std::to_string(length_object) + " 0 R\n")) return 0;
  const int extra[3] = {length1_object, length2_object, length3_object};
  for (int i = 0; i < 3; ++i) {
    length_objects_[i] = extra[i];
    if (extra[i] > 0 && !file_.Write("/Length" + std::to_string(i + 1) + " " + std::to_string(extra[i]) + " 0 R\n"))
      return 0;
  }
  if (extra_entries && *extra_entries && !file_.Write(extra_entries)) return 0;
  if (!file_.Write(">>\nstream\r\n")) return 0;
  data_start_ = file_.Tell();
  length_object_ = length_object;
  key_ = owner_.ComputeObjectKey(owner_.GetOpenObject(file_));
  binary_ = false;
  return 1;
}

int CPdfStreamWriter::WriteText(const std::string& text) {
  binary_ = false;
  return file_.Write(text);
}

int CPdfStreamWriter::WriteData(const void* bytes, DWORD count, const char* filter) {
  const std::string names = filter ? filter : "";
  if (Names(names, "/FlateDecode")) {
    const DWORD start = file_.Tell();
    DWORD compressed = 0;
    HANDLE sink = file_.Handle();
    if (sink == INVALID_HANDLE_VALUE || !PdfCompressToHandle(bytes, count, sink, &compressed) || !file_.Resync())
      return 0;
    if (Names(names, "/A85")) {
      // The ASCII85 form is longer than the compressed bytes, so it can replace them in place.
      std::vector<BYTE> data;
      if (compressed) {
        try {
          data.resize(compressed);
        } catch (const std::bad_alloc&) {
          ReportInternalError("CPdfStreamWriter::WriteData could not allocate memory");
          return 0;
        }
      }
      if (!file_.Seek(start) || !file_.Read(data.data(), compressed) || !file_.Seek(start) ||
          !file_.WriteAscii85(data.data(), compressed, 70))
        return 0;
      binary_ = false;
    } else {
      binary_ = true;
    }
    filter_.clear();
    return 1;
  }
  if (Names(names, "/A85")) {
    binary_ = false;
    return file_.WriteAscii85(bytes, count, 70);
  }
  binary_ = true;
  return file_.Write(bytes, count);
}

int CPdfStreamWriter::GetDataLength(DWORD* length) {
  const DWORD end = file_.Tell();
  DWORD position = end > data_start_ ? end : data_start_;
  if (!binary_ && position > data_start_) {
    // Step back over line ends, never past the start of the data, then return to the end.
    while (position > data_start_) {
      const DWORD look = position - data_start_ < 16 ? position - data_start_ : 16;
      char tail[16];
      if (!file_.Seek(position - look) || !file_.Read(tail, look)) return 0;
      DWORD i = look;
      while (i > 0 && (tail[i - 1] == '\r' || tail[i - 1] == '\n')) --i;
      position -= look - i;
      if (i > 0) break;
    }
    if (!file_.Seek(end)) return 0;
  }
  *length = position - data_start_;
  return 1;
}

int CPdfStreamWriter::EndStream(DWORD length1, DWORD length2, DWORD length3) {
  DWORD length = 0;
  if (!GetDataLength(&length)) return 0;
  if (Names(filter_, "/FlateDecode")) {
    // Empty data too: an empty stream that names the filter must still decode.
    std::vector<BYTE> data;
    const std::string filter = filter_;
    if (!ReadData(length, &data) || !file_.Seek(data_start_) || !WriteData(data.data(), length, filter.c_str()) ||
        !GetDataLength(&length))
      return 0;
  }
  if (!key_.empty() && length > 0 && !EncryptData(length)) return 0;
  if (!file_.Write("endstream\n") || !owner_.EndObjectIn(file_)) return 0;
  if (owner_.BeginObjectIn(file_, length_object_) < 0 || !file_.Write(std::to_string(length) + "\n") ||
      !owner_.EndObjectIn(file_))
    return 0;
  const DWORD values[3] = {length1, length2, length3};
  for (int i = 0; i < 3; ++i) {
    if (length_objects_[i] <= 0) continue;
    if (owner_.BeginObjectIn(file_, length_objects_[i]) < 0 || !file_.Write(std::to_string(values[i]) + "\n") ||
        !owner_.EndObjectIn(file_))
      return 0;
  }
  filter_.clear();
  return file_.SetEndOfFile();
}

int CPdfStreamWriter::ReadData(DWORD length, std::vector<BYTE>* data) {
  try {
    data->resize(length);
  } catch (const std::bad_alloc&) {
    ReportInternalError("CPdfStreamWriter::EndStream could not allocate memory");
    return 0;
  }
  return file_.Seek(data_start_) && file_.Read(data->data(), length);
}

int CPdfStreamWriter::EncryptData(DWORD length) {
  // The data as readers take it in (after compression and ASCII85), as a whole; what follows the
  // counted bytes is overwritten by "endstream".
  std::vector<BYTE> data;
  if (!ReadData(length, &data)) return 0;
  CRc4(key_).Crypt(data.data(), length, data.data());
  binary_ = true;
  return file_.Seek(data_start_) && file_.Write(data.data(), length);
}

int CPdfStreamWriter::WriteStream(const void* data, DWORD count, int open_dictionary, int length_object,
                                  const char* filter) {
  return BeginStream(open_dictionary, length_object, filter) && WriteData(data, count, filter) && EndStream();
}

int CPdfStreamWriter::WriteFontFile2(const void* data, DWORD count, int open_dictionary, int length_object,
                                     int length1_object, const char* filter) {
  return BeginStream(open_dictionary, length_object, length1_object, 0, 0, filter, nullptr) &&
         WriteData(data, count, filter) && EndStream(count, 0, 0);
}

int CPdfStreamWriter::WriteFontFile3(const void* data, DWORD count, int open_dictionary, int length_object,
                                     const char* filter) {
  return BeginStream(open_dictionary, length_object, 0, 0, 0, filter, "/Subtype /Type1C\n") &&
         WriteData(data, count, filter) && EndStream();
}

int CPdfStreamWriter::WriteType1FontFile(const void* pfb, DWORD size, int open_dictionary, int length_object,
                                         int length1_object, int length2_object, int length3_object,
                                         const char* filter) {
  const BYTE* p = static_cast<const BYTE*>(pfb);
  DWORD lengths[3];
  DWORD offset = 0;
  std::vector<BYTE> body;
  for (int i = 0; i < 3; ++i) {
    // Each segment: marker, type, u32 length; the lengths come from a font file.
    if (offset > size || size - offset < 6 || p[offset] != 0x80) {
      ReportInternalError("CPdfStreamWriter::WriteType1FontFile: damaged PFB data");
      return 0;
    }
    std::memcpy(&lengths[i], p + offset + 2, 4);
    offset += 6;
    if (lengths[i] > size - offset) {
      ReportInternalError("CPdfStreamWriter::WriteType1FontFile: damaged PFB data");
      return 0;
    }
    body.insert(body.end(), p + offset, p + offset + lengths[i]);
    offset += lengths[i];
  }
  return BeginStream(open_dictionary, length_object, length1_object, length2_object, length3_object, filter,
                     nullptr) &&
         WriteData(body.data(), static_cast<DWORD>(body.size()), filter) &&
         EndStream(lengths[0], lengths[1], lengths[2]);
}
