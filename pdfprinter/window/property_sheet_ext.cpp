/*
 * Keeps a property sheet's tab control and pages in step with its frame and copies the pages out
 * as wide records. Initialisation remembers the window's size; from then on a WM_SIZE is turned
 * into the difference to last_size_, which ResizeBy hands to the tab control and the pages. The
 * same remembered size answers WM_GETMINMAXINFO, so both depend on RememberMinimumSize having run.
 * Exported records point into wide_texts_, so they need this object to stay alive.
 */
#include "window/property_sheet_ext.h"

#include <cstddef>
#include <cstring>

#include "common/wndplace.h"
#include "window/property_page_ext.h"

// The wide records are filled from the 8-bit ones: the fields lie at the same places.
static_assert(offsetof(PROPSHEETPAGEA, pszTemplate) == offsetof(PROPSHEETPAGEW, pszTemplate));
static_assert(offsetof(PROPSHEETPAGEA, pszIcon) == offsetof(PROPSHEETPAGEW, pszIcon));
static_assert(offsetof(PROPSHEETPAGEA, pszTitle) == offsetof(PROPSHEETPAGEW, pszTitle));
// The wide fields up to this one fill kPropSheetPageSize exactly, so copying that many bytes cuts
// no field in two.
static_assert(offsetof(PROPSHEETPAGEW, pszHeaderSubTitle) + sizeof(LPCWSTR) == kPropSheetPageSize);

CLASSLIB_IMPLEMENT_RUNTIME(CPropertySheetExt, CPropertySheet)

CLASSLIB_BEGIN_MESSAGE_MAP(CPropertySheetExt, CPropertySheet)
  OnMessage(WM_SIZE, &CPropertySheetExt::HandleSize),
  OnMessage(WM_GETMINMAXINFO, &CPropertySheetExt::HandleGetMinMaxInfo),
  OnMessage(WM_ACTIVATE, &CPropertySheetExt::HandleActivate),
  OnNotify(static_cast<UINT>(TTN_NEEDTEXTA), &CPropertySheetExt::HandleNeedTextA),
  OnNotify(static_cast<UINT>(TTN_NEEDTEXTW), &CPropertySheetExt::HandleNeedTextW),
CLASSLIB_END_MESSAGE_MAP()

namespace {

// A page's texts are at most this many characters when they go to another program's sheet.
constexpr int kExportedTextChars = 256;

// A name field holds a text (not a resource number) when its value lies above 0xFFFF; the
// flags tell where the field holds a template or an icon handle instead.
const char* PageText(const PROPSHEETPAGEA& page, LPCSTR field, DWORD handle_flag) {
  // Reading a resource number as a pointer would fault in strlen. Null falls out here too, as 0 is
  // not above 0xFFFF.
  if (reinterpret_cast<ULONG_PTR>(field) <= 0xFFFF) return nullptr;
  if (handle_flag && (page.dwFlags & handle_flag)) return nullptr;
  return field;
}

// Counts the end mark: 5 characters need 6 places, and 300 are cut to 256 and need 257.
int ExportedChars(const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  return (length < kExportedTextChars ? length : kExportedTextChars) + 1;
}

}  // namespace

CPropertySheetExt::CPropertySheetExt(const char* caption, HWND parent, UINT select_page)
    : CPropertySheet(caption, parent, select_page) {}

CPropertySheetExt::~CPropertySheetExt() = default;

INT_PTR CPropertySheetExt::OnToolHitTest(POINT point, TOOLINFOA* info) const { return tool_tips_.HitTest(point, info); }

void CPropertySheetExt::PostNcDestroy() {}

BOOL CPropertySheetExt::OnInitDialog() {
  const BOOL result = CPropertySheet::OnInitDialog();
  RememberMinimumSize();
  return result;
}

void CPropertySheetExt::RememberMinimumSize() {
  const RECT r = GetWindowRect();
  min_track_ = last_size_ = SIZE{r.right - r.left, r.bottom - r.top};
}

void CPropertySheetExt::OnDeactivateSheet() { active_ = FALSE; }
void CPropertySheetExt::OnActivateSheet() { active_ = TRUE; }

void CPropertySheetExt::ResizeBy(int dx, int dy) {
  GrowWindow(GetTabControl(), dx, dy);
  for (CPropertyPage* page : pages_) {
    GrowWindow(page->m_hWnd, dx, dy);
    if (page->IsKindOf(RUNTIME_CLASS(CPropertyPageExt))) static_cast<CPropertyPageExt*>(page)->OnSizeDelta(dx, dy);
  }
}

// A change of zero still reaches OnSizeDelta of our pages, which HandleSize would skip.
void CPropertySheetExt::RecalcLayout() { ResizeBy(0, 0); }

void CPropertySheetExt::AddPage(CPropertyPage* page) {
  CPropertySheet::AddPage(page);
  // HasPage tells whether the base took the page; one it refused gets no owner.
  if (page && HasPage(page) && page->IsKindOf(RUNTIME_CLASS(CPropertyPageExt))) {
    static_cast<CPropertyPageExt*>(page)->SetOwnerSheet(this);
  }
}

// Works in two passes, first summing the room for the texts, then converting them into one block.
// The block must have its full size beforehand because the records keep plain addresses into it.
// Room for GetPageCount() records is the caller's duty.
int CPropertySheetExt::GetPropSheetPagesW(void* entries) {
  const int count = GetPageCount();
  if (!entries || count == 0) return count;
  DWORD chars = 0;
  for (const CPropertyPage* page : pages_) {
    const PROPSHEETPAGEA& record = page->m_psp;
    for (const char* text : {PageText(record, record.pszTemplate, PSP_DLGINDIRECT),
                             PageText(record, record.pszIcon, PSP_USEHICON), PageText(record, record.pszTitle, 0)}) {
      if (text) chars += static_cast<DWORD>(ExportedChars(text));
    }
  }
  if (chars && (!wide_texts_.Alloc(chars * sizeof(WCHAR), GMEM_MOVEABLE, 0) || !wide_texts_.GetAddress())) return 0;
  wide_texts_.SetPos(0);
  auto* next = reinterpret_cast<WCHAR*>(wide_texts_.GetAddress());
  // Converts one text into the block and answers where it went.
  auto convert = [&next](const char* text) -> LPCWSTR {
    const int room = ExportedChars(text);
    // The given length leaves out the end mark, so none is written here and the next line sets it;
    // a failed conversion gives an empty text.
    const int made = MultiByteToWideChar(CP_ACP, 0, text, room - 1, next, room - 1);
    next[made > 0 ? made : 0] = L'\0';
    LPCWSTR converted = next;
    next += room;
    return converted;
  };
  auto* out = static_cast<unsigned char*>(entries);
  for (const CPropertyPage* page : pages_) {
    const PROPSHEETPAGEA& record = page->m_psp;
    PROPSHEETPAGEW wide;
    std::memset(&wide, 0, sizeof wide);
    const DWORD size = record.dwSize < kPropSheetPageSize ? record.dwSize : kPropSheetPageSize;
    std::memcpy(&wide, &record, size);
    // Numbers and handles are right from the copy; a text's pointer still leads to 8-bit
    // characters and is replaced.
    if (const char* text = PageText(record, record.pszTemplate, PSP_DLGINDIRECT)) wide.pszTemplate = convert(text);
    if (const char* text = PageText(record, record.pszIcon, PSP_USEHICON)) wide.pszIcon = convert(text);
    if (const char* text = PageText(record, record.pszTitle, 0)) wide.pszTitle = convert(text);
    std::memcpy(out, &wide, kPropSheetPageSize);
    out += kPropSheetPageSize;
  }
  return count;
}

bool CPropertySheetExt::HandleSize(Message& m) {
  m.result = Default();
  // A minimised window would shrink the pages to nothing. Since last_size_ stays, restoring to the
  // old size gives a difference of 0.
  if (m.wparam == SIZE_MINIMIZED || m.lparam == 0 || last_size_.cx == 0) return true;
  const RECT r = GetWindowRect();
  const SIZE now = {r.right - r.left, r.bottom - r.top};
  const int dx = now.cx - last_size_.cx, dy = now.cy - last_size_.cy;
  // Updated before ResizeBy, so a nested WM_SIZE measures from the new size. Widths 500, 540, 560
  // give 40, then 20.
  last_size_ = now;
  if (dx || dy) ResizeBy(dx, dy);
  return true;
}

bool CPropertySheetExt::HandleGetMinMaxInfo(Message& m) {
  m.result = Default();
  auto* info = reinterpret_cast<MINMAXINFO*>(m.lparam);
  if (info && min_track_.cx > 0 && min_track_.cy > 0) info->ptMinTrackSize = POINT{min_track_.cx, min_track_.cy};
  return true;
}

bool CPropertySheetExt::HandleActivate(Message& m) {
  m.result = Default();
  if (LOWORD(m.wparam) == WA_INACTIVE) {
    OnDeactivateSheet();
  } else {
    OnActivateSheet();
  }
  return true;
}

bool CPropertySheetExt::HandleNeedTextA(Message& m) {
  m.result = tool_tips_.OnNeedTextA(reinterpret_cast<NMHDR*>(m.lparam));
  return true;
}

bool CPropertySheetExt::HandleNeedTextW(Message& m) {
  m.result = tool_tips_.OnNeedTextW(reinterpret_cast<NMHDR*>(m.lparam));
  return true;
}
