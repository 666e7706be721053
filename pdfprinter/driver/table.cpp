// The driver's function table, and the font queries: the device has no fonts of its own.
#include "driver/driver.h"

// Answers the engine's font queries for a device without fonts and lists the entry points the
// driver offers. Each font query returns its call's own value for failure or nothing, while the
// glyph mode asks for glyphs as bitmaps. The engine picks functions from the table by index, so
// the order of the rows does not matter.
ULONG APIENTRY DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }
PIFIMETRICS APIENTRY DrvQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*) { return nullptr; }
PVOID APIENTRY DrvQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) { return nullptr; }
// Other results of this call are sizes, so failure has a value of its own instead of zero.
LONG APIENTRY DrvQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) { return FD_ERROR; }
BOOL APIENTRY DrvQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) { return FALSE; }
ULONG APIENTRY DrvFontManagement(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }


// The table holds every entry as the interface's generic function type.
#define QF_DRVFN(index, fn) DRVFN{index, reinterpret_cast<PFN>(reinterpret_cast<void*>(fn))}

// The cast drops each function's signature, so a row that pairs an index with the wrong function
// still compiles. The bound has to match the number of rows: one row too many does not compile,
// but one too few leaves a zeroed entry with a null function at the end.
const DRVFN kDriverFunctions[28] = {
    QF_DRVFN(INDEX_DrvDisableDriver, DrvDisableDriver),
    QF_DRVFN(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    QF_DRVFN(INDEX_DrvResetPDEV, DrvResetPDEV),
    QF_DRVFN(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    QF_DRVFN(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    QF_DRVFN(INDEX_DrvEnableSurface, DrvEnableSurface),
    QF_DRVFN(INDEX_DrvDisableSurface, DrvDisableSurface),
    QF_DRVFN(INDEX_DrvSendPage, DrvSendPage),
    QF_DRVFN(INDEX_DrvStartPage, DrvStartPage),
    QF_DRVFN(INDEX_DrvStartDoc, DrvStartDoc),
    QF_DRVFN(INDEX_DrvEndDoc, DrvEndDoc),
    QF_DRVFN(INDEX_DrvBitBlt, DrvBitBlt),
    QF_DRVFN(INDEX_DrvStretchBlt, DrvStretchBlt),
    QF_DRVFN(INDEX_DrvCopyBits, DrvCopyBits),
    QF_DRVFN(INDEX_DrvTextOut, DrvTextOut),
    QF_DRVFN(INDEX_DrvGetGlyphMode, DrvGetGlyphMode),
    QF_DRVFN(INDEX_DrvDestroyFont, DrvDestroyFont),
    QF_DRVFN(INDEX_DrvQueryFont, DrvQueryFont),
    QF_DRVFN(INDEX_DrvQueryFontTree, DrvQueryFontTree),
    QF_DRVFN(INDEX_DrvQueryFontData, DrvQueryFontData),
    QF_DRVFN(INDEX_DrvQueryAdvanceWidths, DrvQueryAdvanceWidths),
    QF_DRVFN(INDEX_DrvFontManagement, DrvFontManagement),
    QF_DRVFN(INDEX_DrvStrokePath, DrvStrokePath),
    QF_DRVFN(INDEX_DrvFillPath, DrvFillPath),
    QF_DRVFN(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    QF_DRVFN(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    QF_DRVFN(INDEX_DrvEscape, DrvEscape),
    QF_DRVFN(INDEX_DrvDrawEscape, DrvDrawEscape),
};
