#include "driver/writer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "codec/codec.h"
#include "common/file.h"
#include "common/strconv.h"

// The compressed body's output goes straight to the job file, and the stream offset counts it.
class JobFileSink : public ZByteSink {
 public:
  explicit JobFileSink(QfPdev* pdev) : pdev_(pdev) {}
  ~JobFileSink() override;
  int Write(const void* data, DWORD n) override {
    if (!pdev_->job.job_file || !pdev_->job.job_file->Write(data, n)) return 0;
    pdev_->job.stream_offset += n;
    return 1;
  }

 private:
  QfPdev* pdev_;
};

JobFileSink::~JobFileSink() = default;

struct QfCompressedBody {
  explicit QfCompressedBody(QfPdev* pdev) : sink(pdev) {}
  JobFileSink sink;
  ZStream* stream = nullptr;
};

namespace {

int Fail(QfPdev* pdev) {
  pdev->job.failed = 1;
  return 0;
}

}  // namespace

int WriteJobData(QfPdev* pdev, const void* bytes, DWORD n) {
  if (pdev->job.failed) return 0;
  if (n == 0) return 1;
  if (pdev->job.body) {
    if (ZStreamWrite(pdev->job.body->stream, bytes, static_cast<int>(n)) > 0) return 1;
    return Fail(pdev);
  }
  // A document that was never opened has no file: its writes fail instead of reaching nothing.
  if (!pdev->job.job_file || !pdev->job.job_file->Write(bytes, n)) return Fail(pdev);
  pdev->job.stream_offset += n;
  return 1;
}

int WriteJobU8(QfPdev* pdev, BYTE value) { return WriteJobData(pdev, &value, 1); }

int WriteJobU16(QfPdev* pdev, WORD value) {
  const BYTE b[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  return WriteJobData(pdev, b, 2);
}

int WriteJobU32(QfPdev* pdev, DWORD value) {
  const BYTE b[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                     static_cast<BYTE>(value >> 24)};
  return WriteJobData(pdev, b, 4);
}

int WriteJobPoint(QfPdev* pdev, POINTL point) {
  return WriteJobU16(pdev, static_cast<WORD>(point.x)) && WriteJobU16(pdev, static_cast<WORD>(point.y));
}

int WriteThroughStaging(QfPdev* pdev, const void* bytes, DWORD n) {
  if (!pdev->job.staging || !pdev->job.staging_capacity) return Fail(pdev);
  const BYTE* p = static_cast<const BYTE*>(bytes);
  while (n) {
    const DWORD chunk = std::min(n, pdev->job.staging_capacity);
    std::memcpy(pdev->job.staging, p, chunk);
    if (!WriteJobData(pdev, pdev->job.staging, chunk)) return 0;
    p += chunk;
    n -= chunk;
  }
  return 1;
}

int BeginCompressedRecord(QfPdev* pdev, BYTE type, BYTE codec, DWORD* placeholder) {
  pdev->job.last_type = type;
  const BYTE head[3] = {type, 255, codec};
  if (!WriteJobData(pdev, head, 3)) return 0;
  *placeholder = pdev->job.stream_offset;
  if (!WriteJobU32(pdev, 0)) return 0;
  return codec == 0 || WriteJobU32(pdev, 0);
}

int BeginRecord(QfPdev* pdev, BYTE type, DWORD length, int suppress_compression) {
  pdev->job.last_type = type;
  if (length < 254) {
    const BYTE head[2] = {type, static_cast<BYTE>(length)};
    if (!WriteJobData(pdev, head, 2)) return 0;
  } else if (!suppress_compression && (pdev->settings.priv.Compression & kCompressRecords)) {
    if (!BeginCompressedRecord(pdev, type, CodecDeflate, &pdev->job.placeholder_offset)) return 0;
    // The body of the last compressed record, finished and reset, when there is one.
    QfCompressedBody* body = pdev->job.spare_body;
    pdev->job.spare_body = nullptr;
    if (!body) {
      body = new (std::nothrow) QfCompressedBody(pdev);
      if (body) body->stream = ZStreamOpenWriteTo(&body->sink, ZStreamRawDeflate);
    }
    if (!body || !body->stream) {
      delete body;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return Fail(pdev);
    }
    pdev->job.body = body;
  } else if (length <= 0xFFFF) {
    const BYTE head[2] = {type, 254};
    if (!WriteJobData(pdev, head, 2) || !WriteJobU16(pdev, static_cast<WORD>(length))) return 0;
  } else {
    const BYTE head[3] = {type, 255, 0};
    if (!WriteJobData(pdev, head, 3) || !WriteJobU32(pdev, length)) return 0;
  }
  pdev->job.longest_record = std::max(pdev->job.longest_record, length);
  return 1;
}

int EndRecord(QfPdev* pdev) {
  QfCompressedBody* body = pdev->job.body;
  if (!body) return 1;
  pdev->job.body = nullptr;
  DWORD in = 0, out = 0;
  // Finished and kept for the next compressed record: most records are short, and setting up a
  // compressed stream costs more than compressing them.
  if (ZStreamFinish(body->stream, &in, &out) != Z_OK) {
    delete body;  // the stream went with the failure
    return Fail(pdev);
  }
  if (pdev->job.spare_body) {
    ZStreamFree(pdev->job.spare_body->stream);
    delete pdev->job.spare_body;
  }
  pdev->job.spare_body = body;
  return PatchJobU32(pdev, pdev->job.placeholder_offset, out) &&
         PatchJobU32(pdev, pdev->job.placeholder_offset + 4, in);
}

void FreeSpareCompressedBody(QfPdev* pdev) {
  QfCompressedBody* body = pdev->job.spare_body;
  if (!body) return;
  pdev->job.spare_body = nullptr;
  ZStreamFree(body->stream);
  delete body;
}

void DiscardCompressedBody(QfPdev* pdev) {
  QfCompressedBody* body = pdev->job.body;
  if (!body) return;
  pdev->job.body = nullptr;
  ZStreamFree(body->stream);
  delete body;
}

int WriteRecord(QfPdev* pdev, BYTE type, DWORD length, const void* body) {
  return BeginRecord(pdev, type, length, 0) && WriteJobData(pdev, body, length) && EndRecord(pdev);
}

int WriteRecordStringW(QfPdev* pdev, BYTE type, const WCHAR* text) {
  const DWORD length = static_cast<DWORD>(2 * (wcslen(text) + 1));
  return WriteRecord(pdev, type, length, text);
}

int WriteRecordStringA(QfPdev* pdev, BYTE type, const char* text) {
  WCHAR wide[260];
  AnsiToWide(wide, 260, text, CP_ACP);
  return WriteRecordStringW(pdev, type, wide);
}

int PatchJobU32(QfPdev* pdev, DWORD offset, DWORD value) {
  File* f = pdev->job.job_file;
  if (!f || !f->PushPosition()) return Fail(pdev);
  const int ok = f->Seek(static_cast<LONG>(offset), FILE_BEGIN) && f->WriteDword(value);
  if (!f->PopPosition() || !ok) return Fail(pdev);
  return 1;
}
