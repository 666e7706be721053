// What one conversion asks of the PDF writer: document information, the PDF level, security and
// the viewer options. The conversion window fills a record when a conversion starts; the
// converter hands it to CPdfFile::Open and sets the viewer options from it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Where a bookmark inserted by the user goes: under or after the bookmark this names. An empty job
// path names none (the top level, or the first place among the siblings).
struct CBookmarkAnchor {
  int Id = -1;
  std::string JobPath;
  int Page = -1;
  int OutputPage = -1;
  short Y = 0;
};

// Flags of a bookmark.
constexpr DWORD kBookmarkDeleted = 0x1;   // deleted by the user
constexpr DWORD kBookmarkOrder = 0x2;     // orders lines of equal y (set ones after clear ones)
constexpr DWORD kBookmarkPlaced = 0x4;    // an automatic bookmark the user edited, found again by its place
constexpr DWORD kBookmarkInserted = 0x8;  // inserted by the user

// One bookmark, as the conversion window keeps it and as the converter reports a bookmark it made.
// An automatic bookmark is found again by job path, page, level and y; y values are device units
// of the job's page.
struct CBookmarkItem {
  int Id = -1;
  int Level = -1;     // 0 top level
  std::string Title;  // 8-bit
  std::string JobPath;
  int Page = -1;        // in the job file
  int OutputPage = -1;  // 0-based page of the PDF
  short Y = 0;          // baseline of the heading
  short YEnd = -1;      // y plus the line height of the last line merged into the title; -1 unset
  int DestY = 0;        // top of the text on the paper; 0 the top of the page
  int PaperHeight = 0;  // of that page
  int Parent = -1;      // index of the parent among the bookmarks made
  DWORD Flags = 0;      // kBookmark...
  CBookmarkAnchor ParentAnchor;    // inserted bookmarks: the bookmark to go under
  CBookmarkAnchor PreviousAnchor;  // inserted bookmarks: the bookmark to follow

  // Gives the bookmark a number unique in the process when it has none; the number.
  int EnsureId();
};

// The conversion window as a conversion sees it: it is told of every bookmark made while it has
// a window handle.
class CBookmarkWindow {
 public:
  virtual ~CBookmarkWindow();
  virtual HWND GetBookmarkHandle() const = 0;
  // The bookmark about to be sent to the handle (null once the send is over): a window that
  // checks where its messages come from takes a bookmark only when it was offered here first.
  virtual void OfferBookmark(const CBookmarkItem* item);
};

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
  // Bookmarks: the window told of every bookmark made, one bookmark per job file, and the heading
  // formats of the Bookmarks tab. Text drawn in a font that matches format k is a heading of rank
  // k. A format whose lfOutPrecision is not 0 is not used. The definitions are the bookmarks the
  // user edited or inserted, the window's own list.
  CBookmarkWindow* Window = nullptr;
  DWORD BookmarkEachJob = 0;
  DWORD HeadingFormatCount = 0;  // 0 to 9
  LOGFONTA HeadingFormats[9] = {};
  const std::vector<CBookmarkItem>* BookmarkDefinitions = nullptr;

  // A copy of every field (of the heading formats only those counted, the rest zeroed); with no
  // record the bookmark fields are cleared and the others stay.
  void Assign(const CPdfDocSettings* from);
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
