// Run-length coded bitmaps of record 18: their run bytes stay in the file while the record is
// read for playback and are decoded here into the record buffer, behind the header and colour
// table, so that every later user sees a plain bottom-up bitmap.
#include <cstring>
#include <vector>

#include "base/run_length.h"
#include "common/dibs.h"
#include "jobfile/qffile.h"

int CQfFile::CheckDibSize(BYTE** body) {
  const DWORD at = static_cast<DWORD>(*body - data_.data()) + sizeof(QfBlitHead);
  BITMAPINFOHEADER h;
  std::memcpy(&h, data_.data() + at, sizeof h);
  if (h.biCompression != BI_RLE8 && h.biCompression != BI_RLE4) return 0;
  int table_bytes = 0, row_bytes = 0;
  GetDibInfo(&h, nullptr, &table_bytes, &row_bytes, nullptr);
  const DWORD height = h.biHeight < 0 ? 0u - static_cast<DWORD>(h.biHeight) : static_cast<DWORD>(h.biHeight);
  const unsigned long long area = static_cast<unsigned long long>(row_bytes) * height;
  const QfToc* toc = GetToc();
  if (h.biWidth <= 0 || row_bytes <= 0 || !toc || area > toc->longest_record) return 0;
  // The bits area is sized here, not assumed: header and colour table lie before it in the buffer.
  const DWORD bits_at = at + sizeof(BITMAPINFOHEADER) + static_cast<DWORD>(table_bytes);
  if (!GetOpcodeBuffer(bits_at + static_cast<DWORD>(area))) return 0;
  *body = data_.data() + (at - sizeof(QfBlitHead));
  std::vector<BYTE> runs(h.biSizeImage);
  if (h.biSizeImage && !reader_.Read(runs.data(), h.biSizeImage)) return 0;
  BYTE* bits = data_.data() + bits_at;
  if (!UnpackRunLength(ByteCursor(runs.data(), h.biSizeImage), h.biCompression == BI_RLE4,
                       static_cast<DWORD>(row_bytes), height, bits))
    return 0;
  h.biCompression = BI_RGB;
  h.biSizeImage = 0;
  std::memcpy(data_.data() + at, &h, sizeof h);
  return 1;
}

int CQfFile::ExpandDibRecord(BYTE** body, DWORD* length) {
  BITMAPINFOHEADER h;
  if (*length < sizeof(QfBlitHead) + sizeof h) return 0;
  std::memcpy(&h, *body + sizeof(QfBlitHead), sizeof h);
  if (h.biCompression != BI_RLE8 && h.biCompression != BI_RLE4) return 1;
  if (!CheckDibSize(body)) return 0;
  int table = 0, row = 0;
  GetDibInfo(&h, nullptr, &table, &row, nullptr);
  const DWORD rows = h.biHeight < 0 ? 0u - static_cast<DWORD>(h.biHeight) : static_cast<DWORD>(h.biHeight);
  *length = sizeof(QfBlitHead) + sizeof h + static_cast<DWORD>(table) + static_cast<DWORD>(row) * rows;
  return 1;
}
