/*
 * Turns the driver's data into typed records with a length and appends them to the job file, or to
 * the spool output in the kernel build. BeginRecord, WriteJobData and EndRecord must be called in
 * that order; the length given first selects the head and decides whether the body may be
 * compressed. While a compressed body is open, WriteJobData feeds its stream, whose output leaves
 * through JobFileSink; otherwise the bytes go straight out. The functions share the job state of
 * the QfPdev: the running offset, the open and the spare body, and the failed flag.
 */
#include "driver/writer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "codec/codec.h"
#include "common/file.h"
#include "common/memory.h"
#include "common/strconv.h"
#include "driver/kernel.h"

namespace {

// Bytes out to where the document goes (the job file, or the spool data in the kernel build); the
// stream offset counts them.
int WriteOut(QfPdev* pdev, const void* bytes, DWORD n) {
#ifdef QF_KERNEL_BUILD
  DWORD written = 0;
  return WriteSpoolDirect(pdev, bytes, n, &written);
#else
  // A document that was never opened has no file: its writes fail instead of reaching nothing.
  if (!pdev->job.job_file || !pdev->job.job_file->Write(bytes, n)) return 0;
  pdev->job.stream_offset += n;
  return 1;
#endif
}

}  // namespace

// The compressed body's output goes straight out, and the stream offset counts it.
class JobFileSink : public ZByteSink {
 public:
  explicit JobFileSink(QfPdev* pdev) : pdev_(pdev) {}
  ~JobFileSink() override;
  // Goes to WriteOut rather than WriteJobData, which would feed the compressed bytes back into the
  // stream that is producing them.
  int Write(const void* data, DWORD n) override { return WriteOut(pdev_, data, n); }

 private:
  QfPdev* pdev_;
};

JobFileSink::~JobFileSink() = default;

// Built by placement new in DriverAlloc memory, so DeleteBody runs the destructor by hand.
// DeleteBody does not free the stream, which writes to the sink: where it still exists, the caller
// frees it first.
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

void DeleteBody(QfCompressedBody* body) {
  if (!body) return;
  body->~QfCompressedBody();
  DriverFree(body);
}

}  // namespace

int WriteJobData(QfPdev* pdev, const void* bytes, DWORD n) {
  if (pdev->job.failed) return 0;
  if (n == 0) return 1;
  if (pdev->job.body) {
    if (ZStreamWrite(pdev->job.body->stream, bytes, static_cast<int>(n)) > 0) return 1;
    return Fail(pdev);
  }
  return WriteOut(pdev, bytes, n) ? 1 : Fail(pdev);
}

int WriteJobU8(QfPdev* pdev, BYTE value) { return WriteJobData(pdev, &value, 1); }

int WriteJobU16(QfPdev* pdev, WORD value) {
  // Low byte first whatever the machine: 0x1234 goes out as 34 12.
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
  // The data goes out in pieces of the buffer's size: 10000 bytes through a capacity of 4096 make
  // writes of 4096, 4096 and 1808. A capacity of 0 is refused above, as the loop would not end.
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
  // Zeros hold the place of lengths not known yet. For a record starting at offset 1000 the
  // placeholder is 1003 and the second length sits at 1007; codec 0 has just the one.
  if (!WriteJobU32(pdev, 0)) return 0;
  return codec == 0 || WriteJobU32(pdev, 0);
}

int BeginRecord(QfPdev* pdev, BYTE type, DWORD length, int suppress_compression) {
  pdev->job.last_type = type;
  // The second byte is the length itself up to 253; 254 and 255 announce longer forms. A plain
  // body of 100 bytes gets a head of 2 bytes, one of 300 gets 4 and one of 70000 gets 7.
  if (length < 254) {
    const BYTE head[2] = {type, static_cast<BYTE>(length)};
    if (!WriteJobData(pdev, head, 2)) return 0;
  } else if (!suppress_compression && (pdev->settings.priv.Compression & kCompressRecords)) {
    // The head must go out before job.body is set, or it would be compressed along with the body.
    if (!BeginCompressedRecord(pdev, type, CodecDeflate, &pdev->job.placeholder_offset)) return 0;
    // The body of the last compressed record, finished and reset, when there is one.
    QfCompressedBody* body = pdev->job.spare_body;
    // Taken out of the job state while in use, so that the open and the spare body are not the
    // same object.
    pdev->job.spare_body = nullptr;
    if (!body) {
      void* block = DriverAlloc(sizeof(QfCompressedBody), 0);
      body = block ? new (block) QfCompressedBody(pdev) : nullptr;
      if (body) body->stream = ZStreamOpenWriteTo(&body->sink, ZStreamRawDeflate);
    }
    if (!body || !body->stream) {
      DeleteBody(body);
      DriverSetLastError(ERROR_NOT_ENOUGH_MEMORY);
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
  // Cleared first, so that a failing finish leaves no pointer to a deleted body for
  // DiscardCompressedBody to find.
  pdev->job.body = nullptr;
  DWORD in = 0, out = 0;
  // Finished and kept for the next compressed record: most records are short, and setting up a
  // compressed stream costs more than compressing them.
  if (ZStreamFinish(body->stream, &in, &out) != Z_OK) {
    DeleteBody(body);  // the stream went with the failure
    return Fail(pdev);
  }
  if (pdev->job.spare_body) {
    ZStreamFree(pdev->job.spare_body->stream);
    DeleteBody(pdev->job.spare_body);
  }
  pdev->job.spare_body = body;
  // The placeholder gets the compressed size and the place 4 bytes on the original size; both are
  // known only once ZStreamFinish has run.
  return PatchJobU32(pdev, pdev->job.placeholder_offset, out) &&
         PatchJobU32(pdev, pdev->job.placeholder_offset + 4, in);
}

void FreeSpareCompressedBody(QfPdev* pdev) {
  QfCompressedBody* body = pdev->job.spare_body;
  if (!body) return;
  pdev->job.spare_body = nullptr;
  ZStreamFree(body->stream);
  DeleteBody(body);
}

void DiscardCompressedBody(QfPdev* pdev) {
  QfCompressedBody* body = pdev->job.body;
  if (!body) return;
  pdev->job.body = nullptr;
  ZStreamFree(body->stream);
  DeleteBody(body);
}

int WriteRecord(QfPdev* pdev, BYTE type, DWORD length, const void* body) {
  return BeginRecord(pdev, type, length, 0) && WriteJobData(pdev, body, length) && EndRecord(pdev);
}

int WriteRecordStringW(QfPdev* pdev, BYTE type, const WCHAR* text) {
  // Counted in bytes with the terminator: a text of 3 characters takes 8.
  const DWORD length = static_cast<DWORD>(2 * (wcslen(text) + 1));
  return WriteRecord(pdev, type, length, text);
}

int WriteRecordStringA(QfPdev* pdev, BYTE type, const char* text) {
  WCHAR wide[260];
  AnsiToUnicodeK(wide, 260, text);
  return WriteRecordStringW(pdev, type, wide);
}

#ifdef QF_KERNEL_BUILD

void AnsiToUnicodeK(WCHAR* out, DWORD capacity, const char* text) {
  if (!capacity) return;
  ULONG filled = 0;
  EngMultiByteToUnicodeN(out, (capacity - 1) * sizeof(WCHAR), &filled, const_cast<char*>(text),
                         static_cast<ULONG>(std::strlen(text)));
  out[filled / sizeof(WCHAR)] = 0;
}

void* DriverAlloc(size_t size, int zero) {
  if (size > 0x7FFFFFFF) return nullptr;
  return EngAllocMem(zero ? FL_ZERO_MEMORY : 0, static_cast<ULONG>(size), kPoolTag);
}

void DriverFree(void* block) {
  if (block) EngFreeMem(block);
}

// The pool has no resizing: a new block takes what the old one held.
void* DriverRealloc(void* block, size_t had, size_t size) {
  void* fresh = DriverAlloc(size, 0);
  // As with realloc, the old block stays with the caller when no new one can be had.
  if (!fresh) return nullptr;
  if (block) std::memcpy(fresh, block, std::min(had, size));
  DriverFree(block);
  return fresh;
}

int WriteSpoolDirect(QfPdev* pdev, const void* bytes, DWORD n, DWORD* written) {
  *written = 0;
  if (!EngWritePrinter(pdev->printer, const_cast<void*>(bytes), n, written)) return 0;
  pdev->job.stream_offset += n;
  return 1;
}

int AddPatch(QfPdev* pdev, DWORD offset, DWORD value) {
  QfJobState& j = pdev->job;
  if (!j.last_patch || j.last_patch->count == kPatchNodePairs) {
    auto* node = static_cast<QfPatchNode*>(DriverAlloc(sizeof(QfPatchNode), 1));
    if (!node) {
      EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return Fail(pdev);
    }
    if (j.last_patch)
      j.last_patch->next = node;
    else
      j.first_patch = node;
    j.last_patch = node;
  }
  j.last_patch->pairs[j.last_patch->count++] = QfPatchPair{offset, value};
  return 1;
}

// The kernel build cannot go back in its output: the value travels as a patch of the placeholder.
int PatchJobU32(QfPdev* pdev, DWORD offset, DWORD value) { return AddPatch(pdev, offset, value); }

#else

void AnsiToUnicodeK(WCHAR* out, DWORD capacity, const char* text) { AnsiToWide(out, capacity, text, CP_ACP); }

void* DriverAlloc(size_t size, int zero) { return CheckedMalloc(size, zero); }

void DriverFree(void* block) { std::free(block); }

void* DriverRealloc(void* block, size_t, size_t size) { return std::realloc(block, size); }

int PatchJobU32(QfPdev* pdev, DWORD offset, DWORD value) {
  File* f = pdev->job.job_file;
  if (!f || !f->PushPosition()) return Fail(pdev);
  const int ok = f->Seek(static_cast<LONG>(offset), FILE_BEGIN) && f->WriteDword(value);
  // The position goes back even after a failed write, because the records that follow are appended
  // from there. stream_offset is left alone, as the patch adds no bytes.
  if (!f->PopPosition() || !ok) return Fail(pdev);
  return 1;
}

#endif
