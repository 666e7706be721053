// Papers of the PDF printer: the 66 built-in papers, the user's own papers in the registry (ids
// from 300 up), the paper geometry of a settings block in pixels and millimetres, and the texts
// that show a paper's size. Registry failures of the user's papers give 0, false or nothing.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

#include "common/devmode.h"
#include "common/globals.h"

#ifdef UNICODE
inline constexpr int kPaperNameSize = 65;
#else
inline constexpr int kPaperNameSize = 66;
#endif

struct PaperEntry {
  WORD id;  // dmPaperSize: DMPAPER numbers for built-in papers, 300 and above for the user's
  TCHAR name[kPaperNameSize];  // also the form name
  DWORD width;   // micrometres
  DWORD height;  // micrometres
  WORD units;    // shown in: 1 inches, 2 millimetres

  // The width or height in the entry's units; the size as "smaller x larger" (80 characters).
  void FormatWidth(TCHAR* out) const;
  void FormatHeight(TCHAR* out) const;
  void FormatSize(TCHAR* out /* 80 */) const;
  // The name, the orientation's word (orientation 0: none) and, unless the name shows it, the size.
  tstring GetDescription(int orientation, int with_size) const;
};

static_assert(offsetof(PaperEntry, width) == 2 + kPaperNameSize * sizeof(TCHAR));
static_assert(sizeof(PaperEntry) == (sizeof(TCHAR) == 1 ? 80 : 144));

inline constexpr int kBuiltinPaperCount = 66;
inline constexpr WORD kFirstCustomPaperId = 300;

class CPaperList {
 public:
  CPaperList() = default;
  virtual ~CPaperList();
  CPaperList(const CPaperList&) = delete;
  CPaperList& operator=(const CPaperList&) = delete;

  WORD GetCount() const { return count_; }
  const PaperEntry* GetAt(int index) const;
  const PaperEntry* FindByName(const TCHAR* name) const;  // without regard to case
  const PaperEntry* FindById(WORD id) const;              // none for id 0
  void Clear();

 protected:
  void SetEntries(const PaperEntry* entries, WORD count);
  std::vector<PaperEntry> owned_;

 private:
  const PaperEntry* entries_ = nullptr;
  WORD count_ = 0;
};

class CBuiltinPaperList : public CPaperList {
 public:
  CBuiltinPaperList();
  ~CBuiltinPaperList() override;
  // The entry of DefaultPaper, else the first ("Letter").
  const PaperEntry* GetDefault() const;
};

// The user's papers: HKCU <product key>\CustomPapers, one sub-key per paper named by its name,
// with the DWORD values "ID", "Width", "Height" and "Units". A name that is empty or holds a
// backslash is refused: it would name the whole list's key or a key below another paper.
class CCustomPaperList : public CPaperList {
 public:
  CCustomPaperList() = default;
  ~CCustomPaperList() override;
  // The list's key (name none) or a paper's key, created when asked; 0 when it cannot be opened.
  int OpenKey(const TCHAR* name, int create, class CRegistryKey* key) const;
  // Reads the list afresh; papers without "ID" get free ids, written back only when `create`.
  int Load(int create);
  int AddOrUpdate(const PaperEntry& entry);
  void Remove(const TCHAR* name);
  WORD NextFreeId() const;
};

// The process-wide lists; the user's list is loaded by InitCommonLibrary.
CBuiltinPaperList& BuiltinPapers();
CCustomPaperList& CustomPapers();

// a x b / c rounded, as the system's MulDiv computes it; the kernel-mode driver, which cannot call
// the system, hands in its engine's EngMulDiv.
using MulDivFn = int(WINAPI*)(int a, int b, int c);

// Geometry of a block at its Resolution (a paper below 256 from the built-in table, Letter when
// absent; a paper of 256 or above from dmPaperWidth/dmPaperLength), turned by dmOrientation.
void GetPaperSizePixels(const DriverDevMode* block, int* width, int* height, int* width_mm, int* height_mm,
                        MulDivFn mul_div = MulDiv);
void GetPaperRect(const DriverDevMode* block, RECT* rect);
void GetPrintableRect(const DriverDevMode* block, RECT* rect);
int GetMarginLeftPixels(const DriverDevMode* block, MulDivFn mul_div = MulDiv);
int GetMarginTopPixels(const DriverDevMode* block, MulDivFn mul_div = MulDiv);
int GetMarginRightPixels(const DriverDevMode* block, MulDivFn mul_div = MulDiv);
int GetMarginBottomPixels(const DriverDevMode* block, MulDivFn mul_div = MulDiv);
int GetMarginLeftMm(const DriverDevMode* block, MulDivFn mul_div = MulDiv);
int GetMarginTopMm(const DriverDevMode* block, MulDivFn mul_div = MulDiv);
int GetMarginRightMm(const DriverDevMode* block, MulDivFn mul_div = MulDiv);
int GetMarginBottomMm(const DriverDevMode* block, MulDivFn mul_div = MulDiv);
// Whether no side of the page passes 32767 pixels; otherwise says so in an error box.
bool CheckPaperSizeLimit(const DriverDevMode* block);

// Lengths in micrometres as decimal texts: unit 25400 inches, 1000 millimetres; ten-thousandths,
// with rests within 25 micrometres of a whole number rounded to it.
void SplitDecimal(DWORD micrometres, DWORD unit, int* whole, int* fraction);
void FormatDecimal(int whole, int fraction, TCHAR* out /* 32 */);
void FormatInches(DWORD micrometres, TCHAR* out);
void FormatMillimetres(DWORD micrometres, TCHAR* out);
void FormatLength(DWORD micrometres, int units, TCHAR* out);  // units other than 1, 2: empty
