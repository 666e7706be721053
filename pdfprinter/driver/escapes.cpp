// Printer escapes: the support query, the technology name, name/value pairs handed through to the
// job file's trailer, and the path escapes of older printing (a path built from ordinary drawing
// calls, then drawn, or made the clip). Every input is read within the size the application gave:
// what does not lie within it is refused.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/byte_cursor.h"
#include "driver/driver.h"
#include "driver/paths.h"
#include "driver/writer.h"
#include "driver/kernel.h"
#include "jobfile/records.h"

namespace {

constexpr ULONG kBeginPath = 4096, kClipToPath = 4097, kEndPath = 4098;
constexpr WORD kClipSave = 0, kClipRestore = 1, kClipInclusive = 2;
constexpr size_t kNameValueChars = 31;
// The maker's name, by which the package's own tools recognise its printers.
constexpr char kTechnologyName[] = "Tavrin";

// The next zero-terminated string of 8-bit or 16-bit units; false when no terminator lies within
// the input.
bool TakeString(ByteCursor* in, bool wide, std::wstring* out) {
  out->clear();
  for (;;) {
    if (!in->Has(wide ? 2 : 1)) return false;
    const unsigned unit = wide ? in->U16() : in->U8();
    if (!unit) return true;
    if (wide) {
      out->push_back(static_cast<wchar_t>(unit));
    } else {
      const char c = static_cast<char>(unit);
      wchar_t w = 0;
      MultiByteToWideChar(CP_ACP, 0, &c, 1, &w, 1);
      out->push_back(w);
    }
  }
}

// Name/value pairs up to the empty name (or the input's end after a value) as one block at the
// head of the device state's list; the UTF-16 units stored, 0 when refused.
ULONG AddNameValues(QfPdev* pdev, ByteCursor in, bool wide) {
  QfJobState& j = pdev->job;
  if (j.failed || !j.doc_open) return 0;
  std::vector<wchar_t> units;
  std::wstring name, value;
  while (in.left() > 0) {
    if (!TakeString(&in, wide, &name)) return 0;
    if (name.empty()) break;
    if (!TakeString(&in, wide, &value)) return 0;
    for (std::wstring* text : {&name, &value}) {
      text->resize(std::min(text->size(), kNameValueChars));
      units.insert(units.end(), text->begin(), text->end());
      units.push_back(0);
    }
  }
  units.push_back(0);
  auto* block = static_cast<QfNameValueBlock*>(DriverAlloc(sizeof(QfNameValueBlock), 1));
  BYTE* bytes = static_cast<BYTE*>(DriverAlloc(units.size() * 2, 0));
  if (!block || !bytes) {
    DriverFree(block);
    DriverFree(bytes);
    return 0;
  }
  for (size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<BYTE>(units[i]);
    bytes[2 * i + 1] = static_cast<BYTE>(units[i] >> 8);
  }
  block->size = static_cast<DWORD>(units.size() * 2);
  block->bytes = bytes;
  block->next = j.name_values;
  j.name_values = block;
  return static_cast<ULONG>(units.size());
}

ULONG HandlePassthroughData(QfPdev* pdev, ByteCursor in) {
  const WORD type = in.U16();
  if (!in.ok()) return 0;
  if (type == 1) return AddNameValues(pdev, in, false);
  if (type == 2) return AddNameValues(pdev, in, true);
  return 0;
}

// The flags byte of the packed path's last figure, or null.
BYTE* LastFigureFlags(std::vector<BYTE>* packed) {
  ByteCursor in(packed->data(), static_cast<DWORD>(packed->size()));
  auto count = [&in]() -> DWORD {
    const BYTE n = in.U8();
    return n == 254 ? in.U16() : n;
  };
  in.U8();
  const DWORD figures = count();
  BYTE* last = nullptr;
  for (DWORD i = 0; i < figures && in.ok(); ++i) {
    const DWORD at = in.pos();
    in.U8();
    const DWORD points = count();
    if (!in.Skip(4 * points)) return nullptr;
    last = packed->data() + at;
  }
  return in.ok() ? last : nullptr;
}

// The 32 bytes of PATHINFO that END_PATH reads.
struct PathInfoEscape {
  std::int16_t render_mode;
  BYTE fill_mode, background_mode;
  DWORD pen_style;
  LONG pen_width_x, pen_width_y;
  DWORD pen_color;
  DWORD brush_style, brush_color;
  LONG brush_hatch;
};

int EndPathEscape(QfPdev* pdev, QfEscapePath* path, const PathInfoEscape& info) {
  if (BYTE* flags = LastFigureFlags(&path->packed)) {
    if (info.render_mode == 2)
      *flags = static_cast<BYTE>(*flags | PD_CLOSEFIGURE);
    else
      *flags = static_cast<BYTE>(*flags & ~PD_CLOSEFIGURE);
  }
  const bool pen = info.pen_style != PS_NULL, brush = info.brush_style != BS_HOLLOW;
  if (!pen && !brush) return 1;
  const BYTE type = !pen ? OpFillPathEx : !brush ? OpStrokePathEx : OpStrokeFillPathEx;
  GraphicsRequest state{};
  state.flags = kQfStateFillMode;
  state.fill_mode = info.fill_mode;
  if (pen) SetStatePen(&state, info.pen_style, info.pen_color, info.pen_width_x, R2_COPYPEN);
  if (brush) {
    state.flags |= kQfStateBrushColor | kQfStateBrushMix;
    state.brush_id = GetEscapeBrushId(pdev, info.brush_style, info.brush_color, static_cast<DWORD>(info.brush_hatch));
    state.brush_mix = R2_COPYPEN;
  }
  QfJobState& j = pdev->job;
  const bool no_pen = !pen || state.pen_id == 0x80000000;
  const bool no_brush = !brush || state.brush_id == 0x80000000 || state.brush_id == kHollowBrush;
  if (no_pen && no_brush && j.stream_offset == j.page_start) return 1;
  if (!WriteGraphicsStateRecord(pdev, state) ||
      !WriteRecord(pdev, type, static_cast<DWORD>(path->packed.size()), path->packed.data()))
    return 0;
  j.largest_figure = std::max(j.largest_figure, path->info.largest);
  AddToPageBounds(pdev, path->info.bounds);
  return 1;
}

// `drawing`: a page of a sound document is open, so the clip can be written now (else it is
// written before the next drawing).
ULONG ClipToPath(QfPdev* pdev, WORD mode, bool drawing) {
  switch (mode) {
    case kClipSave:
      if (pdev->clip_depth >= kEscapeClipStack) return 0;
      pdev->clip_stack[pdev->clip_depth++] = pdev->escape_path;
      return 1;
    case kClipRestore: {
      if (pdev->clip_depth == 0) return 0;
      QfEscapePath* top = pdev->clip_stack[pdev->clip_depth - 1];
      QfEscapePath* collected = pdev->escape_path;
      --pdev->clip_depth;
      if (collected != top) {
        bool saved = false;
        for (int i = 0; i < pdev->clip_depth; ++i) saved = saved || pdev->clip_stack[i] == collected;
        if (!saved) delete collected;
        pdev->escape_path = top;
      }
      return 1;
    }
    case kClipInclusive:
      if (!pdev->escape_path) return 0;
      pdev->escape_path->kind = 2;
      pdev->escape_path->clip = true;
      if (!drawing) return 1;
      return UpdateClipRecord(pdev, nullptr, pdev->escape_path->info.bounds) ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace

ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  QfPdev* pdev = PdevFromSurface(pso, 1, 1);
  if (!pdev) return 0;
  try {
    ByteCursor in(static_cast<const BYTE*>(pvIn), pvIn ? cjIn : 0);
    const bool path_escapes = pdev->settings.priv.PathEscapes != 0;
    switch (iEsc) {
      case QUERYESCSUPPORT: {
        const DWORD code = in.U32();
        if (!in.ok()) return 0;
        if (code == QUERYESCSUPPORT || code == PASSTHROUGH || code == GETTECHNOLOGY) return 1;
        if (code == kBeginPath || code == kClipToPath || code == kEndPath) return pdev->settings.priv.PathEscapes;
        return 0;
      }
      case PASSTHROUGH:
        return HandlePassthroughData(pdev, in);
      case GETTECHNOLOGY:
        // The name and its terminator, only into an output that holds them.
        if (!pvOut || cjOut < sizeof kTechnologyName) return 0;
        std::memcpy(pvOut, kTechnologyName, sizeof kTechnologyName);
        return sizeof kTechnologyName - 1;
      case kBeginPath:
        if (!path_escapes) return 0;
        ++pdev->path_nesting;
        return 1;
      case kClipToPath: {
        if (!path_escapes) return 0;
        const WORD mode = in.U16();
        return in.ok() ? ClipToPath(pdev, mode, PdevFromSurface(pso, 0, 0) != nullptr) : 0;
      }
      case kEndPath: {
        if (!path_escapes) return 0;
        BYTE raw[32] = {};
        if (in.size()) std::memcpy(raw, in.data(), std::min<DWORD>(in.size(), sizeof raw));
        PathInfoEscape info;
        ByteCursor fields(raw, sizeof raw);
        info.render_mode = static_cast<std::int16_t>(fields.U16());
        info.fill_mode = fields.U8();
        info.background_mode = fields.U8();
        info.pen_style = fields.U32();
        info.pen_width_x = static_cast<LONG>(fields.U32());
        info.pen_width_y = static_cast<LONG>(fields.U32());
        info.pen_color = fields.U32();
        info.brush_style = fields.U32();
        info.brush_color = fields.U32();
        info.brush_hatch = static_cast<LONG>(fields.U32());
        if (pdev->path_nesting > 0) --pdev->path_nesting;
        if (!pdev->escape_path) return 0;
        if (info.render_mode == 0) return 1;
        if (info.render_mode != 1 && info.render_mode != 2) return 0;
        if (!PdevFromSurface(pso, 0, 0)) return 0;  // drawing needs an open page of a sound document
        return EndPathEscape(pdev, pdev->escape_path, info) ? 1 : 0;
      }
      default:
        return 0;
    }
  } catch (...) {
    DriverSetLastError(ERROR_GEN_FAILURE);
    return 0;
  }
}

ULONG APIENTRY DrvDrawEscape(SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) { return 0; }
