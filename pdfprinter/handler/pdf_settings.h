// What one conversion asks of the PDF writer: document information, the PDF level, security and
// the viewer options. The conversion window fills a record when a conversion starts; the
// converter hands it to CPdfFile::Open and sets the viewer options from it.
#pragma once

#include <windows.h>

#include <string>

struct CPdfDocInfo {
  std::string Title, Subject, Author, Keywords;
};

struct CPdfDocSettings : CPdfDocInfo {
  WORD PdfLevel = 0;  // major << 8 | minor; 0 = automatic
  DWORD Security = 0;  // non-zero: encrypt
  WORD KeyLength = 128;  // 40 or 128
  DWORD Permissions = 0xFFFFFFFC;
  std::string OwnerPassword, UserPassword;
  // Non-zero when a password these settings ask for could not be had (a stored one that cannot be
  // unprotected for this user, or no random owner password): the writer then refuses to encrypt
  // rather than write the document with an empty password.
  DWORD PasswordUnavailable = 0;
  DWORD PageLayout = 0;  // 0 none, 1 one page, 2 two pages
  DWORD Continuous = 0;
  DWORD OddPagesLeft = 1;
  DWORD PageMode = 0;  // 0 none, 1 UseOutlines, 2 UseThumbs, 3 UseOC
  DWORD FullScreen = 0;
  DWORD DisplayDocTitle = 0, HideMenubar = 0, HideToolbar = 0, HideWindowUI = 0, CenterWindow = 0, FitWindow = 0;
  DWORD OpenPage = 0;
  DWORD ZoomMode = 0;  // 0 to 4
  DWORD ZoomValue = 0;  // per cent
  DWORD OutlineItemsOpen = 1;
  // Bookmarks: one bookmark per job file, and the heading formats of the Bookmarks tab. Text drawn
  // in a font that matches format k is a heading of rank k. A format whose lfOutPrecision is not 0
  // is not used.
  DWORD BookmarkEachJob = 0;
  DWORD HeadingFormatCount = 0;  // 0 to 9
  LOGFONTA HeadingFormats[9] = {};
};

// The form in which heading formats are stored and compared: heights (tenths of a point) rounded
// to a multiple of 5, weights 300, 400 or 700, italic 0 or 1, everything else of the description
// but the face name 0. An empty face name gives a description of zeros.
void NormalizeLogFont(LOGFONTA* font);

// How links made from addresses in the text look: the five values of the Links tab of the
// conversion window. Border 1 underlines the address, 2 draws a box, any other value nothing;
// the width is stored minus 1; with Recolor the address is drawn in Color.
struct LinkStyle {
  DWORD Border = 2;
  DWORD Width = 0;
  DWORD Dashed = 0;
  DWORD Recolor = 0;
  COLORREF Color = 0;
};
