// An owner-drawn list box with a check box before every item (the option list of the Customize
// tab). The list keeps a check state and an enabled state per item beside the list box's own items;
// a click on an enabled item's box, or the space key, changes an automatic box and tells the parent
// with WM_COMMAND code kCheckChange. The list box needs LBS_OWNERDRAWFIXED | LBS_HASSTRINGS and a
// parent that is a window object (the parent hands the drawing on to the list).
#pragma once

#include <windows.h>

#include <vector>

#include "classlib/window.h"

class CCheckListBoxEx : public CWnd {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT kCheckChange = 40;  // notification code: an item's check state changed
  static constexpr COLORREF kDisabledText = 0x808080;
  static constexpr COLORREF kTextOnEqualGround = 0xC0C0C0;

  CCheckListBoxEx();
  ~CCheckListBoxEx() override;

  // BS_CHECKBOX, BS_AUTOCHECKBOX (the default), BS_3STATE or BS_AUTO3STATE.
  void SetCheckStyle(UINT style) { check_style_ = style; }
  UINT GetCheckStyle() const { return check_style_; }
  // 0 unchecked, 1 checked, 2 indeterminate; items out of range read 0.
  void SetCheck(int index, int check);
  int GetCheck(int index) const;
  // A disabled item shows grey and cannot be checked by the user.
  void Enable(int index, BOOL enable = TRUE);
  BOOL IsEnabled(int index) const;

  int AddString(const char* text) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }

  // The item's check box in client coordinates, from its item rectangle.
  static RECT CheckBoxRect(const RECT& item);
  // The item's rectangle right of its check box: where its text is drawn.
  static RECT TextRect(const RECT& item);

 protected:
  // The text part of an item (its rectangle right of the check box).
  virtual void DrawItem(const DRAWITEMSTRUCT& item);

  bool OnDrawItem(Message& m);
  bool OnItemAdded(Message& m);
  bool OnItemDeleted(Message& m);
  bool OnReset(Message& m);
  bool OnButtonDown(Message& m);
  bool OnKeyDown(Message& m);

 private:
  struct ItemState {
    int check = 0;
    bool enabled = true;
  };
  void DrawCheckBox(const DRAWITEMSTRUCT& item);
  // Changes an automatic box as a click would and tells the parent.
  void Toggle(int index);

  std::vector<ItemState> states_;
  UINT check_style_ = BS_AUTOCHECKBOX;
};
