// The stream writer of the PDF file: a stream's dictionary entries, its data written straight
// into the file, and at its end compression and encryption in place, the indirect /Length objects
// and a cut of whatever a longer uncompressed form left behind. A stream of an encrypted document
// is encrypted with the key of the object it belongs to: the one begun in its file when the
// stream begins.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "handler/pdf_security.h"

class CPdfFile;
class CPdfOutput;

class CPdfStreamWriter {
 public:
  CPdfStreamWriter(CPdfFile& owner, CPdfOutput& file);

  // The caller has begun the object; with open_dictionary 0 it has also written "<<\n" and its
  // own entries. Length objects 0 or below are not written.
  int BeginStream(int open_dictionary, int length_object, int length1_object, int length2_object,
                  int length3_object, const char* filter, const char* extra_entries);
  int BeginStream(int open_dictionary, int length_object, const char* filter) {
    return BeginStream(open_dictionary, length_object, 0, 0, 0, filter, nullptr);
  }
  // Bytes of the stream, compressed and/or ASCII85-encoded as the filter names.
  int WriteData(const void* bytes, DWORD count, const char* filter);
  // Text written straight into the file (operators of a content stream).
  int WriteText(const std::string& text);
  int EndStream(DWORD length1, DWORD length2, DWORD length3);
  int EndStream() { return EndStream(0, 0, 0); }
  // Bytes of data so far; trailing CR and LF of text data do not count.
  int GetDataLength(DWORD* length);

  int WriteStream(const void* data, DWORD count, int open_dictionary, int length_object, const char* filter);
  int WriteFontFile2(const void* data, DWORD count, int open_dictionary, int length_object, int length1_object,
                     const char* filter);
  int WriteFontFile3(const void* data, DWORD count, int open_dictionary, int length_object, const char* filter);
  // PFB data: three segments with 6-byte headers. Fails on data whose lengths do not fit.
  int WriteType1FontFile(const void* pfb, DWORD size, int open_dictionary, int length_object, int length1_object,
                         int length2_object, int length3_object, const char* filter);

 private:
  // The first length bytes of data into memory.
  int ReadData(DWORD length, std::vector<BYTE>* data);
  // Encrypts the first length bytes of data in place.
  int EncryptData(DWORD length);

  CPdfFile& owner_;
  CPdfOutput& file_;
  int length_object_ = 0;
  int length_objects_[3] = {};
  DWORD data_start_ = 0;
  std::string filter_;
  PdfKey key_;  // of the stream's object; empty when the document is not encrypted
  bool binary_ = false;  // the data as it stands is binary: every byte counts
};

// Compresses with the zlib codec (codec 3) into the sink handle at its current position.
int PdfCompressToHandle(const void* bytes, DWORD count, HANDLE sink, DWORD* compressed_size);
