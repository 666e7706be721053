// Fonts of the player: what a font's first use fills in (metrics, language flags, the font program
// from the device context) and the job's own font files.
//
// A job's font file is outside input. It is parsed, checked as far as the system's rasteriser will
// trust it (a damaged TrueType font is refused with a note, and its text takes the face the system
// substitutes) and renamed before the system sees it, written only into the temporary folder under
// a name the player makes, and installed privately for this process and hidden from font lists, so
// that neither other programs of the session nor a later job can meet it. It is removed with the
// player.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "codec/report.h"
#include "common/atm.h"
#include "common/file.h"
#include "common/fontmeasure.h"
#include "common/globals.h"
#include "common/private_fonts.h"
#include "common/type1_private.h"
#include "jobfile/fontlist.h"
#include "jobfile/qffile.h"
#include "jobfile/ttc.h"
#include "jobfile/ttf.h"
#include "jobfile/type1font.h"

namespace {

// The font program a player keeps per font: only the tables that measuring and placing text need.
class CQfFontInfoTtf : public CTtf {
 public:
  explicit CQfFontInfoTtf(HDC dc) { LoadFromDC(dc); }
  ~CQfFontInfoTtf() override;
  int IsTableWanted(const CTtfTable* entry, DWORD) override {
    static const char* const kKept[] = {"CFF ", "cmap", "head", "hhea", "hmtx", "loca", "maxp", "name", "OS/2"};
    for (const char* tag : kKept) {
      if (entry->Is(tag)) return 1;
    }
    return 0;
  }
};

CQfFontInfoTtf::~CQfFontInfoTtf() = default;

// The code page the text of a font's character set is converted in.
UINT CodePageOfCharset(BYTE charset) {
  CHARSETINFO info = {};
  if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<ULONG_PTR>(charset)), &info, TCI_SRCCHARSET)) {
    return info.ciACP;
  }
  return charset == SYMBOL_CHARSET ? CP_SYMBOL : GetACP();
}

// What keeps a font program of a job from being installed: the damage of a font that the system
// would trust while drawing. Data that is no font program at all is left to the renaming, which
// fails the record.
const char* FontDamage(CTtf* font) { return font->HasFontTag() ? font->FindDamage() : nullptr; }

// The 8-bit name as a UTF-16 name of a new name-table entry.
void PutWideName(TtfFaceName* entry, const char* name) {
  WCHAR wide[33] = {};
  MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 32);
  std::memcpy(entry->name, wide, sizeof wide);
}

}  // namespace

void CQfFile::MakeVerticalFaceName(char* face, int size) {
  if (face[0] == '@' || size < 2) return;
  const int length = static_cast<int>(strnlen(face, static_cast<size_t>(size - 1)));
  const int kept = length < size - 2 ? length : size - 2;
  std::memmove(face + 1, face, static_cast<size_t>(kept));
  face[0] = '@';
  face[kept + 1] = 0;
}

int CQfFile::GetFontInfo(QfFontEntry* entry) {
  const HDC dc = GetDeviceContext();
  if (!entry->filled) {
    entry->code_page = CodePageOfCharset(entry->font.lfCharSet);
    EscapementMatrix(entry->font.lfEscapement, entry->matrix);
    entry->truetype = 1;
    if (dc) {
      entry->language_flags = GetFontLanguageInfo(dc);
      if (entry->language_flags == GCP_ERROR) entry->language_flags = 0;
      // A font of a CJK character set holds double-byte text even where the system does not say so.
      if (CommonGlobals.OsVersionGlobals.KindNt && !(entry->language_flags & GCP_DBCS) && IsCjkCharset(&entry->font))
        entry->language_flags |= GCP_DBCS;
      if (IsAtmType1Font(dc)) {
        entry->truetype = 0;
      } else {
        WCHAR glyph[2] = {};
        GCP_RESULTSA placement = {};
        placement.lStructSize = sizeof placement;
        placement.lpGlyphs = glyph;
        placement.nGlyphs = 1;
        if (GetCharacterPlacementA(dc, " ", 1, 0, &placement, entry->language_flags & 0x103B))
          entry->space_glyph = glyph[0];
      }
      if (!GetTextMetricsA(dc, &entry->metrics)) entry->metrics = TEXTMETRICA();
      INT width = 0;
      entry->space_width = GetCharWidth32A(dc, ' ', ' ', &width) ? width : 0;
      entry->line_height = entry->metrics.tmHeight + entry->metrics.tmExternalLeading;
    }
    entry->filled = 1;
  }
  if (!dc || !user_) return 1;
  current_ttf_ = nullptr;
  current_type1_ = nullptr;
  if (!font_data_) font_data_ = std::make_unique<CFontDataList>();
  if (entry->truetype) {
    CTtf* found = font_data_->FindTtf(dc);
    if (!found) {
      auto made = std::make_unique<CQfFontInfoTtf>(dc);
      if (!made->Parse() || !font_data_->AddTtf(made.get())) return 0;
      found = made.release();
    }
    current_ttf_ = found;
    const WORD space = found->LookupGlyph(' ');
    if (space) entry->space_glyph = space;
    return 1;
  }
  if (CommonGlobals.OsVersionGlobals.Kind9x) return 1;
  CType1Font* found = font_data_->FindType1(dc);
  if (!found) {
    auto made = std::make_unique<CType1Font>();
    if (!made->LoadFromDC(dc) || !made->ParseSegments() || !font_data_->AddType1(made.get())) return 0;
    found = made.release();
  }
  current_type1_ = found;
  return 1;
}

int CQfFile::EnumFonts(LOGFONTA* fonts, DWORD* count) {
  if (!fonts) {
    const QfToc* t = GetToc();
    *count = t ? t->font_count : 0;
    return 1;
  }
  if (!ParseObjects()) return 0;
  const DWORD room = *count;
  *count = static_cast<DWORD>(fonts_.size());
  if (room < fonts_.size()) return 0;
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    fonts[i] = fonts_[i].font;
    GetDisplayFaceName(fonts_[i], fonts[i].lfFaceName, LF_FACESIZE);
  }
  return 1;
}

void CQfFile::GetDisplayFaceName(const QfFontEntry& entry, char* out, int size) const {
  const LOGFONTA& f = entry.font;
  if (f.lfClipPrecision == 0x80 && f.lfFaceName[0] && FindEmbeddedFont(0, 0, f.lfFaceName, 1, out, size)) return;
  lstrcpynA(out, f.lfFaceName, size);
}

std::vector<const QfFontEntry*> CQfFile::GetSortedFonts() {
  std::vector<std::pair<std::string, const QfFontEntry*>> named;
  try {
    named.reserve(fonts_.size());
    for (const QfFontEntry& entry : fonts_) {
      char face[LF_FACESIZE] = {};
      GetDisplayFaceName(entry, face, LF_FACESIZE);
      named.emplace_back(face, &entry);
    }
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
      return lstrcmpiA(a.first.c_str(), b.first.c_str()) < 0;
    });
    std::vector<const QfFontEntry*> sorted;
    sorted.reserve(named.size());
    for (const auto& n : named) sorted.push_back(n.second);
    return sorted;
  } catch (const std::bad_alloc&) {
    ReportError(QfErrorMemory, "could not allocate sorted font list", "");
    return {};
  }
}

void ReportFontError(const char* text) {
  QfError error;
  error.code = QfErrorCode::kWarning;
  error.number = 10609;
  error.detail = text;
  ReportQfError(error);
}

// ---- the job's font files ----

int CQfFile::OnFontFile(QfOpcode* record) {
  const DWORD length = record->codec ? record->decompressed_length : QfStoredLength(*record);
  if (record->type == OpEmbeddedFont) return InstallEmbeddedFont(0, record->data, length);
  if (length < 8) return 0;
  DWORD id = 0, size = 0;
  std::memcpy(&id, record->data, 4);
  std::memcpy(&size, record->data + 4, 4);
  if (size != length - 8) {
    ReportError(QfErrorFault, "font file length differs from its record", "");
    return 0;
  }
  return InstallEmbeddedFont(id, record->data + 8, size);
}

int CQfFile::EnsureEmbeddedFont(QfResourceId id) {
  for (const QfEmbeddedFont& f : embedded_fonts_) {
    if (f.id == id && lstrcmpiA(f.job_path.c_str(), path_) == 0) return 1;
  }
  if (resources_enumerated_ || !IsQfOffsetId(id)) return 0;
  return LoadResourceAt(id & kQfIdMask);
}

int CQfFile::FindEmbeddedFont(QfResourceId id, DWORD index, const char* name, int mode, char* out, int size) const {
  if (name && name[0] == '@') ++name;
  for (const QfEmbeddedFont& f : embedded_fonts_) {
    if (lstrcmpiA(f.job_path.c_str(), path_) != 0) continue;
    if (id != 0 && f.id != id) continue;
    for (DWORD k = 0; k < f.names.size(); ++k) {
      const auto& pair = f.names[k];
      if (pair.first.empty() || pair.second.empty()) continue;
      if (id != 0 ? k != index : (!name || pair.second != name)) continue;
      if (out && size > 0) lstrcpynA(out, (mode == 1 ? pair.first : pair.second).c_str(), size);
      return 1;
    }
  }
  return 0;
}

int CQfFile::PatchFamilyName(CTtf* font, const char* new_name, QfEmbeddedFont* entry) {
  if (!font->Parse()) {
    ReportFontError("CQfFile::PatchFamilyName call to CTtf::Parse failed");
    return 0;
  }
  char old_name[80] = {};
  if (!font->GetFamilyName(old_name, sizeof old_name) || !old_name[0]) {
    ReportFontError("CQfFile::PatchFamilyName call to CTtf::GetFamilyName failed");
    return 0;
  }
  std::vector<TtfFaceName> names;
  TtfFaceName mac = {};
  mac.platformID = 1;
  lstrcpynA(reinterpret_cast<char*>(mac.name), new_name, sizeof mac.name);
  names.push_back(mac);
  const WORD language = GetSystemDefaultLangID();
  for (WORD encoding : {WORD(0), WORD(1)}) {
    for (WORD lang : {WORD(1033), language}) {
      if (lang == language && language == 1033 && names.back().platformID == 3) continue;
      TtfFaceName w = {};
      w.platformID = 3;
      w.encodingID = encoding;
      w.languageID = lang;
      PutWideName(&w, new_name);
      names.push_back(w);
    }
  }
  const CmapFormat4Info& cmap = font->GetCmapFormat4();
  if (cmap.segCount && cmap.encodingID > 1) {
    TtfFaceName w = {};
    w.platformID = 3;
    w.encodingID = cmap.encodingID;
    w.languageID = 1033;
    PutWideName(&w, new_name);
    names.push_back(w);
  }
  if (!font->SetFamilyName(names.data(), static_cast<int>(names.size()), nullptr, font->IsBold(), font->IsItalic()))
    return 0;
  entry->names.emplace_back(old_name, new_name);
  return 1;
}

int CQfFile::PatchFamilyName(const BYTE* data, DWORD length, const char* new_name, QfEmbeddedFont* entry,
                             std::vector<BYTE>* renamed) {
  CType1Font font;
  if (!font.LoadFromMemory(data, length)) return 0;
  if (!font.ParseSegments()) {
    ReportFontError("CQfFile::PatchFamilyName call to CType1Font::ParseSegments failed");
    return 0;
  }
  if (font.GetFamilyName().empty() || !font.WriteRenamed(new_name, renamed)) {
    ReportFontError("CQfFile::PatchFamilyName call to CType1Font::GetFamilyName failed");
    return 0;
  }
  entry->names.emplace_back(font.GetFamilyName(), new_name);
  return 1;
}

int CQfFile::InstallEmbeddedFont(QfResourceId id, const BYTE* data, DWORD length) {
  for (const QfEmbeddedFont& f : embedded_fonts_) {
    if (f.id == id && lstrcmpiA(f.job_path.c_str(), path_) == 0) return 1;
  }
  // A Type 1 font file comes in segments, the first of them clear text.
  const bool type1 = length >= 2 && data[0] == 0x80 && data[1] == 1;
  char file_path[MAX_PATH] = {};
  if (!ReserveTempFileWithExt(type1 ? ".PFB" : ".TTF", file_path)) {
    ReportCallFailed("CreateFile");
    return 0;
  }
  char base[MAX_PATH] = {};
  GetFileTitle(file_path, base);
  QfEmbeddedFont entry;
  entry.id = id;
  entry.job_path = path_;
  entry.file_path = file_path;
  entry.type1 = type1;
  if (type1) return InstallType1(entry, base, data, length);
  // The font classes work on a copy that the file outlives only in its renamed form.
  std::vector<BYTE> copy(data, data + length);
  copy.resize(length + 4);
  int ok = 0;
  const char* damage = nullptr;
  File out;
  if (out.Create(file_path)) {
    if (length >= 4 && std::memcmp(data, "ttcf", 4) == 0) {
      CTtc collection(copy.data(), length);  // split at once; its data now holds standalone members
      ok = collection.GetMemberCount() > 0;
      for (int j = 0; ok && !damage && j < collection.GetMemberCount(); ++j) {
        char name[MAX_PATH + 16];
        std::snprintf(name, sizeof name, "%s-%d", base, j);
        damage = FontDamage(collection.GetMember(j));
        ok = damage || PatchFamilyName(collection.GetMember(j), name, &entry);
      }
      ok = ok && !damage && collection.Write(&out);
    } else {
      CTtf font(copy.data(), length);
      damage = FontDamage(&font);
      ok = !damage && PatchFamilyName(&font, base, &entry) && font.Write(&out);
    }
    out.Close();
  }
  if (damage) {
    // The system would trust the damaged part while drawing: the font is not installed, and the
    // records that refer to it get the face the system substitutes.
    DeleteFileA(file_path);
    ReportFontError((std::string("CQfFile::InstallEmbeddedFont refused a damaged font file: ") + damage).c_str());
    QfEmbeddedFont refused;
    refused.id = id;
    refused.job_path = path_;
    refused.refused = true;
    embedded_fonts_.push_back(refused);
    return 1;
  }
  if (ok && AddFontResourceExA(file_path, kPrivateFont, nullptr) <= 0) {
    ReportCallFailed("AddFontResource");
    ok = 0;
  }
  if (!ok) {
    DeleteFileA(file_path);
    return 0;
  }
  embedded_fonts_.push_back(entry);
  return 1;
}

int CQfFile::InstallType1(QfEmbeddedFont& entry, const char* family, const BYTE* data, DWORD length) {
  const char* path = entry.file_path.c_str();
  std::vector<BYTE> renamed;
  int ok = PatchFamilyName(data, length, family, &entry, &renamed);
  if (ok) {
    File out;
    ok = out.Create(path) && out.Write(renamed.data(), static_cast<DWORD>(renamed.size()));
    out.Close();
  }
  if (ok && !InstallPrivateType1Font(family, path, renamed.data(), static_cast<DWORD>(renamed.size()))) {
    ReportCallFailed("AddFontResource");
    ok = 0;
  }
  if (!ok) {
    DeleteFileA(path);
    return 0;
  }
  embedded_fonts_.push_back(entry);
  return 1;
}

void CQfFile::RemoveEmbeddedFonts() {
  for (const QfEmbeddedFont& f : embedded_fonts_) {
    if (f.refused) continue;
    if (f.type1) {
      for (const auto& pair : f.names) RemovePrivateType1Font(pair.second.c_str());
      DeleteFileA(f.file_path.c_str());
      continue;
    }
    RemoveFontResourceExA(f.file_path.c_str(), kPrivateFont, nullptr);
    DeleteFileA(f.file_path.c_str());
  }
  embedded_fonts_.clear();
}
