/*
 * Keeps the table of standard papers and the user's papers behind one lookup interface, and turns
 * a settings block into page, margin and text measurements. A paper list reads through a pointer
 * and a count: the built-in list points them at a constant table, while the user's list points
 * them at its own vector and sets them again whenever that vector grows or shrinks. Changes to the
 * user's list go to memory first and then to the registry. The geometry functions meet in
 * GetPaperSizePixels, which looks up built-in papers by id and takes larger paper numbers from the
 * block itself. The text functions split a length into whole and fraction, then print it in the
 * paper's own units.
 */
#include "common/papers.h"

#include <tchar.h>

#include <algorithm>
#include <cstdio>

#include "common/msgbox.h"
#include "common/registry_tree.h"
#include "common/registry.h"
#include "common/reports.h"
#include "common/strconv.h"
#include "common/textsearch.h"
#include "qfx_ids.h"

namespace {

// Sizes are in micrometres, so Letter's 215900 is 8.5 inches x 25400. The ids skip 48 and 49, so
// from there on an entry's index is its id less 3, not less 1. Letter has to stay first, because
// index 0 is the fallback for an unknown paper. An entry removed without lowering
// kBuiltinPaperCount would leave a zeroed entry at the end.
constexpr PaperEntry kBuiltinPapers[kBuiltinPaperCount] = {
    {1, TEXT("Letter"), 215900, 279400, 1},
    {2, TEXT("Letter Small"), 215900, 279400, 1},
    {3, TEXT("Tabloid"), 279400, 431800, 1},
    {4, TEXT("Ledger"), 279400, 431800, 1},
    {5, TEXT("Legal"), 215900, 355600, 1},
    {6, TEXT("Statement"), 139700, 215900, 1},
    {7, TEXT("Executive"), 184150, 266700, 1},
    {8, TEXT("A3"), 297000, 420000, 2},
    {9, TEXT("A4"), 210000, 297000, 2},
    {10, TEXT("A4 Small"), 210000, 297000, 2},
    {11, TEXT("A5"), 148000, 210000, 2},
    {12, TEXT("B4 (JIS)"), 257000, 364000, 2},
    {13, TEXT("B5 (JIS)"), 182000, 257000, 2},
    {14, TEXT("Folio"), 215900, 330200, 1},
    {15, TEXT("Quarto"), 215000, 275000, 2},
    {16, TEXT("10x14"), 254000, 355600, 1},
    {17, TEXT("11x17"), 279400, 431800, 1},
    {18, TEXT("Note"), 215900, 279400, 1},
    {19, TEXT("Envelope #9"), 98425, 225425, 1},
    {20, TEXT("Envelope #10"), 104775, 241300, 1},
    {21, TEXT("Envelope #11"), 114300, 263525, 1},
    {22, TEXT("Envelope #12"), 120650, 279400, 1},
    {23, TEXT("Envelope #14"), 127000, 292100, 1},
    {24, TEXT("C size sheet"), 431800, 558800, 1},
    {25, TEXT("D size sheet"), 558800, 863600, 1},
    {26, TEXT("E size sheet"), 863600, 1117600, 1},
    {27, TEXT("Envelope DL"), 110000, 220000, 2},
    {28, TEXT("Envelope C5"), 162000, 229000, 2},
    {29, TEXT("Envelope C3"), 324000, 458000, 2},
    {30, TEXT("Envelope C4"), 229000, 324000, 2},
    {31, TEXT("Envelope C6"), 114000, 162000, 2},
    {32, TEXT("Envelope C65"), 114000, 229000, 2},
    {33, TEXT("Envelope B4"), 250000, 353000, 2},
    {34, TEXT("Envelope B5"), 176000, 250000, 2},
    {35, TEXT("Envelope B6"), 125000, 176000, 2},
    {36, TEXT("Envelope Italy"), 110000, 230000, 2},
    {37, TEXT("Envelope Monarch"), 98425, 190500, 1},
    {38, TEXT("6 3/4 Envelope"), 92075, 165100, 1},
    {39, TEXT("US Std Fanfold"), 279400, 377825, 1},
    {40, TEXT("German Std Fanfold"), 215900, 304800, 1},
    {41, TEXT("German Legal Fanfold"), 215900, 330200, 1},
    {42, TEXT("B4 (ISO)"), 250000, 353000, 2},
    {43, TEXT("Japanese Postcard"), 100000, 148000, 2},
    {44, TEXT("9x11"), 228600, 279400, 1},
    {45, TEXT("10x11"), 254000, 279400, 1},
    {46, TEXT("11x15"), 279400, 381000, 1},
    {47, TEXT("Envelope Invite"), 220000, 220000, 2},
    {50, TEXT("Letter Extra"), 241300, 304800, 1},
    {51, TEXT("Legal Extra"), 241300, 381000, 1},
    {52, TEXT("Tabloid Extra"), 296926, 457200, 1},
    {53, TEXT("A4 Extra"), 235458, 322326, 2},
    {54, TEXT("Letter Transverse"), 215900, 279400, 1},
    {55, TEXT("A4 Transverse"), 210000, 297000, 2},
    {56, TEXT("Letter Extra Transverse"), 241300, 304800, 1},
    {57, TEXT("SuperA/SuperA/A4"), 227000, 356000, 2},
    {58, TEXT("SuperB/SuperB/A3"), 305000, 487000, 2},
    {59, TEXT("Letter Plus"), 215900, 322326, 1},
    {60, TEXT("A4 Plus"), 210000, 330000, 2},
    {61, TEXT("A5 Transverse"), 148000, 210000, 2},
    {62, TEXT("B5 (JIS) Transverse"), 182000, 257000, 2},
    {63, TEXT("A3 Extra"), 322000, 445000, 2},
    {64, TEXT("A5 Extra"), 174000, 235000, 2},
    {65, TEXT("B5 (ISO) Extra"), 201000, 276000, 2},
    {66, TEXT("A2"), 420000, 594000, 2},
    {67, TEXT("A3 Transverse"), 297000, 420000, 2},
    {68, TEXT("A3 Extra Transverse"), 322000, 445000, 2},
};

// Micrometres in an inch, used both to get pixels from dots per inch and to print lengths in
// inches.
constexpr DWORD kInch = 25400;
constexpr DWORD kMillimetre = 1000;

const TCHAR* FindText(const TCHAR* text, const TCHAR* part) {
#ifdef UNICODE
  return wcsstr(text, part);
#else
  // In a double-byte code page the second byte of a character can have the value of a backslash,
  // so a plain byte search could find a separator inside a letter.
  return StrStrDbcs(text, part, -1);
#endif
}

// A paper's name becomes a key name: it must name exactly one key below the list's key.
bool IsUsablePaperName(const TCHAR* name) { return name && *name && FindText(name, TEXT("\\")) == nullptr; }

}  // namespace

CPaperList::~CPaperList() = default;

// The entries are borrowed, not copied: they must outlive the list or be replaced by another call.
// Any change that can move the vector's storage has to be followed by this call.
void CPaperList::SetEntries(const PaperEntry* entries, WORD count) {
  entries_ = entries;
  count_ = count;
}

const PaperEntry* CPaperList::GetAt(int index) const {
  // The cast makes one comparison cover both ends: -1 becomes 65535, which is not below any count
  // a WORD can hold, and 65536 wraps to 0.
  const WORD i = static_cast<WORD>(index);
  return i < count_ ? &entries_[i] : nullptr;
}

const PaperEntry* CPaperList::FindByName(const TCHAR* name) const {
  if (name == nullptr) return nullptr;
  // The first match wins, and the pointer returned stays good until the list is next changed or
  // loaded.
  for (WORD i = 0; i < count_; ++i)
    if (lstrcmpi(entries_[i].name, name) == 0) return &entries_[i];
  return nullptr;
}

const PaperEntry* CPaperList::FindById(WORD id) const {
  // 0 marks a paper that has no id yet, so it must not match an entry.
  if (id == 0) return nullptr;
  for (WORD i = 0; i < count_; ++i)
    if (entries_[i].id == id) return &entries_[i];
  return nullptr;
}

void CPaperList::Clear() {
  entries_ = nullptr;
  count_ = 0;
  owned_.clear();
}

CBuiltinPaperList::CBuiltinPaperList() { SetEntries(kBuiltinPapers, kBuiltinPaperCount); }
CBuiltinPaperList::~CBuiltinPaperList() = default;

const PaperEntry* CBuiltinPaperList::GetDefault() const {
  // The configured number may name no built-in paper, a user's paper for instance; Letter then
  // stands in, so callers get an entry either way.
  const PaperEntry* e = FindById(static_cast<WORD>(CommonGlobals.DefaultPaper));
  return e ? e : GetAt(0);
}

CCustomPaperList::~CCustomPaperList() = default;

// Refuses a bad name before any path is built, so neither the open nor the create can reach a key
// outside the list. A null name is a request for the list's own key, whereas an empty one is
// refused.
int CCustomPaperList::OpenKey(const TCHAR* name, int create, CRegistryKey* key) const {
  if (name != nullptr && !IsUsablePaperName(name)) return 0;
  TCHAR path[MAX_PATH + 80];
  if (name == nullptr)
    _sntprintf(path, MAX_PATH + 80, TEXT("%s\\CustomPapers"), QF_PRODUCT_KEY);
  else
    _sntprintf(path, MAX_PATH + 80, TEXT("%s\\CustomPapers\\%s"), QF_PRODUCT_KEY, name);
  // _sntprintf writes no terminator when the text fills the buffer, so the last place is set by
  // hand.
  path[MAX_PATH + 79] = 0;
  return create ? key->Create(HKEY_CURRENT_USER, path) : key->Open(KEY_READ | KEY_WRITE, HKEY_CURRENT_USER, path);
}

int CCustomPaperList::Load(int create) {
  // The old entries go first, so each early return below leaves an empty list rather than a stale
  // one.
  Clear();
  CRegistryKey key;
  if (!OpenKey(nullptr, create, &key)) return 0;
  // Count the sub-keys up to the first one that cannot be enumerated with room for 79 characters.
  std::vector<tstring> names;
  for (DWORD i = 0;; ++i) {
    TCHAR name[80];
    // RegEnumKeyEx overwrites the length with that of the name found, so it is set to the full
    // buffer again on each turn.
    DWORD length = 80;
    if (RegEnumKeyEx(key.GetKey(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name);
  }
  // The count is a WORD, so more than 65535 papers cannot be held; the list then stays empty.
  if (names.empty() || names.size() > 0xFFFF) return 0;
  // The entries start zeroed, so a paper whose key does not open keeps id 0 and size 0 and is
  // given an id below.
  owned_.assign(names.size(), PaperEntry{});
  int without_id = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    PaperEntry& e = owned_[i];
    // A key name may have up to 79 characters, more than an entry holds. The entry gets a bounded
    // copy, while the keys are opened by the full name in names.
    TStrCopyBounded(e.name, kPaperNameSize, names[i].c_str());
    CRegistryKey paper;
    if (paper.Open(KEY_READ, key.GetKey(), names[i].c_str())) {
      e.id = static_cast<WORD>(paper.GetDword(TEXT("ID"), 0));
      e.width = paper.GetDword(TEXT("Width"), 0);
      e.height = paper.GetDword(TEXT("Height"), 0);
      e.units = static_cast<WORD>(paper.GetDword(TEXT("Units"), 0));
    }
    if (e.id == 0) ++without_id;
  }
  // This must come before ids are handed out, because NextFreeId reads the entries through
  // GetCount and GetAt.
  SetEntries(owned_.data(), static_cast<WORD>(owned_.size()));
  if (without_id) {
    // A second pass, so that all ids stored in the registry are known before a free one is picked.
    // Each new id goes straight into the entry and counts for the next call: with 300 and 302
    // stored, two papers without id get 301 and 303.
    for (PaperEntry& e : owned_) {
      if (e.id != 0) continue;
      e.id = NextFreeId();
      CRegistryKey paper;
      // The entry's position in the vector is also its position in names, which gives the full key
      // name.
      if (create && paper.Open(KEY_WRITE, key.GetKey(), names[&e - owned_.data()].c_str()))
        paper.SetDword(TEXT("ID"), e.id);
    }
  }
  return GetCount();
}

// Gives the first unused id from 300 up. Ids below 300 are left out, since they would stop the
// search at once.
WORD CCustomPaperList::NextFreeId() const {
  std::vector<WORD> ids;
  for (WORD i = 0; i < GetCount(); ++i)
    if (GetAt(i)->id >= kFirstCustomPaperId) ids.push_back(GetAt(i)->id);
  if (ids.size() >= 0x10000u - kFirstCustomPaperId - 768u) return kFirstCustomPaperId;  // 32467 or more
  std::sort(ids.begin(), ids.end());
  WORD next = kFirstCustomPaperId;
  for (WORD id : ids) {
    // Sorted ids run in step with next until the first gap: for 300, 301, 303 the loop stops at
    // 303 with next at 302.
    if (id != next) break;
    ++next;
  }
  return next;
}

// Adds a paper or replaces the one of the same name, compared without case. Id 0 means that the
// caller has no wish: a known paper keeps its id and a new one gets the next free id.
int CCustomPaperList::AddOrUpdate(const PaperEntry& entry) {
  if (!IsUsablePaperName(entry.name)) return 0;
  PaperEntry stored = entry;
  const PaperEntry* same = FindByName(entry.name);
  if (same != nullptr) {
    // FindByName gives a const pointer; its distance from the start of owned_ leads to the same
    // entry for writing.
    PaperEntry& slot = owned_[same - owned_.data()];
    if (stored.id == 0) stored.id = slot.id;
    slot = stored;
  } else {
    if (GetCount() == 0xFFFF) return 0;
    if (stored.id == 0) stored.id = NextFreeId();
    owned_.push_back(stored);
    // push_back may have moved the storage, and the count has changed, so both are set anew.
    SetEntries(owned_.data(), static_cast<WORD>(owned_.size()));
  }
  CRegistryKey key;
  if (!OpenKey(entry.name, 1, &key)) return 0;
  // Only an id given by the caller is written. One picked here stays in memory, and Load picks one
  // again for a key without "ID".
  if (entry.id != 0) key.SetDword(TEXT("ID"), entry.id);
  key.SetDword(TEXT("Width"), entry.width);
  key.SetDword(TEXT("Height"), entry.height);
  key.SetDword(TEXT("Units"), entry.units);
  return 1;
}

// A paper that is not in the list is left alone in the registry too. The name is still needed
// after the erase, so it must not point into an entry of this list.
void CCustomPaperList::Remove(const TCHAR* name) {
  if (!IsUsablePaperName(name)) return;
  const PaperEntry* e = FindByName(name);
  if (e == nullptr) return;
  owned_.erase(owned_.begin() + (e - owned_.data()));
  SetEntries(owned_.data(), static_cast<WORD>(owned_.size()));
  CRegistryKey key;
  // Opened without create, so removing a paper does not bring an absent list key into being.
  if (OpenKey(nullptr, 0, &key)) DeleteRegistryTree(key.GetKey(), name);
}

CBuiltinPaperList& BuiltinPapers() {
  static CBuiltinPaperList list;
  return list;
}

CCustomPaperList& CustomPapers() {
  static CCustomPaperList list;
  return list;
}

void GetPaperSizePixels(const DriverDevMode* block, int* width, int* height, int* width_mm, int* height_mm,
                        MulDivFn mul_div) {
  const int r = block->priv.Resolution;
  int w, h, wm, hm;
  // Below 256 the number is looked up in the table, and an unknown or negative one falls back to
  // Letter. From 256 up the block's width and length are taken as pixels, and the millimetres are
  // worked out from them.
  if (block->dm.dmPaperSize < 256) {
    const PaperEntry* e = BuiltinPapers().FindById(static_cast<WORD>(block->dm.dmPaperSize));
    if (e == nullptr) e = BuiltinPapers().GetAt(0);
    w = mul_div(static_cast<int>(e->width), r, kInch);
    h = mul_div(static_cast<int>(e->height), r, kInch);
    // This division drops the fraction, so Letter is 215 mm wide, not 216; the other branch
    // rounds.
    wm = static_cast<int>(e->width / kMillimetre);
    hm = static_cast<int>(e->height / kMillimetre);
  } else {
    w = block->dm.dmPaperWidth;
    h = block->dm.dmPaperLength;
    // An inch is 25.4 mm, written as 254 / 10 to stay in integers: 1181 pixels at 300 dpi give
    // 1181 x 254 / 3000, rounded to 100 mm.
    wm = mul_div(w, 254, r * 10);
    hm = mul_div(h, 254, r * 10);
  }
  const int orientation = block->dm.dmOrientation;
  // Sides are swapped only when the shape contradicts the orientation, so a paper already wide is
  // not turned again for landscape. Square papers and other orientation values pass unchanged.
  if ((orientation == DMORIENT_PORTRAIT && h < w) || (orientation == DMORIENT_LANDSCAPE && w < h)) {
    std::swap(w, h);
    std::swap(wm, hm);
  }
  if (width) *width = w;
  if (height) *height = h;
  if (width_mm) *width_mm = wm;
  if (height_mm) *height_mm = hm;
}

void GetPaperRect(const DriverDevMode* block, RECT* rect) {
  int w, h;
  GetPaperSizePixels(block, &w, &h, nullptr, nullptr);
  SetRect(rect, 0, 0, w, h);
}

// Right and bottom margins are taken off the turned page, so margins belong to the page as it is
// oriented. A negative margin moves its edge beyond the paper.
void GetPrintableRect(const DriverDevMode* block, RECT* rect) {
  int w, h;
  GetPaperSizePixels(block, &w, &h, nullptr, nullptr);
  SetRect(rect, GetMarginLeftPixels(block), GetMarginTopPixels(block), w - GetMarginRightPixels(block),
          h - GetMarginBottomPixels(block));
}

// Margins are stored in thousandths of an inch: 500 at 300 dpi is 500 x 300 / 1000 = 150 pixels.
int GetMarginLeftPixels(const DriverDevMode* b, MulDivFn mul_div) {
  return mul_div(b->priv.MarginLeft, b->priv.Resolution, 1000);
}
int GetMarginTopPixels(const DriverDevMode* b, MulDivFn mul_div) {
  return mul_div(b->priv.MarginTop, b->priv.Resolution, 1000);
}
int GetMarginRightPixels(const DriverDevMode* b, MulDivFn mul_div) {
  return mul_div(b->priv.MarginRight, b->priv.Resolution, 1000);
}
int GetMarginBottomPixels(const DriverDevMode* b, MulDivFn mul_div) {
  return mul_div(b->priv.MarginBottom, b->priv.Resolution, 1000);
}
// A thousandth of an inch is 0.0254 mm, hence 254 / 10000; 500 gives 12.7, rounded to 13.
int GetMarginLeftMm(const DriverDevMode* b, MulDivFn mul_div) {
  return mul_div(b->priv.MarginLeft, 254, 10000);
}
int GetMarginTopMm(const DriverDevMode* b, MulDivFn mul_div) {
  return mul_div(b->priv.MarginTop, 254, 10000);
}
int GetMarginRightMm(const DriverDevMode* b, MulDivFn mul_div) {
  return mul_div(b->priv.MarginRight, 254, 10000);
}
int GetMarginBottomMm(const DriverDevMode* b, MulDivFn mul_div) {
  return mul_div(b->priv.MarginBottom, 254, 10000);
}

bool CheckPaperSizeLimit(const DriverDevMode* block) {
  int w, h, wm, hm;
  GetPaperSizePixels(block, &w, &h, &wm, &hm);
  if (std::max(w, h) <= 32767) return true;
  // 832281 is 32767 x 25.4 without its fraction: the longest side in millimetres at one dot per inch.
  const int larger_mm = std::max(std::max(wm, hm), 1);
  const int resolution = std::max<int>(block->priv.Resolution, 1);
  TCHAR text[512];
  const int n = _sntprintf(text, 511,
                           TEXT("Paper size \"%s\" is too big.\n\nmax resolution for this paper size = %d dpi\n")
                               TEXT("max paper dimension at current resolution (%d dpi) = %d mm"),
                           block->dm.dmFormName, 832281 / larger_mm, static_cast<int>(block->priv.Resolution),
                           832281 / resolution);
  // A negative result means that the text was cut at 511 characters; the terminator then goes in
  // the last place.
  text[n < 0 ? 511 : n] = 0;
  ReportMessageText(QfErrorCode::kMessage, text);
  return false;
}

void SplitDecimal(DWORD value, DWORD unit, int* whole, int* fraction) {
  DWORD w = value / unit;
  DWORD rest = value % unit;
  // Rests below 25 drop to the whole number and rests above unit - 25 go up to the next, hiding
  // small conversion errors: 210024 shows as 210 mm and 210976 as 211. For both units used here
  // the fraction therefore stays below 10000 and fits four digits.
  if (rest < 25) {
    rest = 0;
  } else if (rest > unit - 25) {
    ++w;
    rest = 0;
  }
  *whole = static_cast<int>(w);
  *fraction = MulDiv(static_cast<int>(rest), 10000, static_cast<int>(unit));
}

void FormatDecimal(int whole, int fraction, TCHAR* out) {
  if (fraction == 0) {
    _stprintf(out, TEXT("%d"), whole);
    return;
  }
  // The four digits keep leading zeros: 100050 micrometres split into 100 and 500, print as
  // 100.0500 and end as 100.05. As the fraction is not 0, stripping stops at a digit before it
  // reaches the point.
  _stprintf(out, TEXT("%d.%04d"), whole, fraction);
  TCHAR* end = out + _tcslen(out);
  while (end[-1] == '0') *--end = 0;
}

void FormatInches(DWORD micrometres, TCHAR* out) {
  int whole, fraction;
  SplitDecimal(micrometres, kInch, &whole, &fraction);
  FormatDecimal(whole, fraction, out);
}

void FormatMillimetres(DWORD micrometres, TCHAR* out) {
  int whole, fraction;
  SplitDecimal(micrometres, kMillimetre, &whole, &fraction);
  FormatDecimal(whole, fraction, out);
}

void FormatLength(DWORD micrometres, int units, TCHAR* out) {
  if (units == 1)
    FormatInches(micrometres, out);
  else if (units == 2)
    FormatMillimetres(micrometres, out);
  else
    out[0] = 0;
}

void PaperEntry::FormatWidth(TCHAR* out) const { FormatLength(width, units, out); }
void PaperEntry::FormatHeight(TCHAR* out) const { FormatLength(height, units, out); }

void PaperEntry::FormatSize(TCHAR* out) const {
  TCHAR a[32], b[32];
  FormatWidth(a);
  FormatHeight(b);
  // The smaller side is named first whatever way the paper lies, so a 300 x 200 mm paper reads 200
  // x 300.
  const bool width_first = width <= height;
  // The size texts are numbered by units: 10063 + 1 inches, 10063 + 2 millimetres.
  LoadStringArgs(out, 80, IDS_PAPER_SIZE_INCHES - 1 + units, width_first ? a : b, width_first ? b : a);
}

tstring PaperEntry::GetDescription(int orientation, int with_size) const {
  tstring text = name;
  // An orientation other than 0 and portrait takes the landscape word. An unnamed paper gets no
  // word, so its text can be the size alone.
  if (!text.empty() && orientation != 0) {
    TCHAR word[80];
    LoadStringArgs(word, 80, orientation == DMORIENT_PORTRAIT ? IDS_PORTRAIT : IDS_LANDSCAPE);
    text += TEXT(", ");
    text += word;
  }
  // The spaces matter: "Card 5 x 7" already shows its size, while "10x14" does not count and has
  // the size added.
  if (with_size && FindText(name, TEXT(" x ")) == nullptr) {
    if (!text.empty()) text += TEXT(" - ");
    TCHAR size[80];
    FormatSize(size);
    text += size;
  }
  return text;
}
