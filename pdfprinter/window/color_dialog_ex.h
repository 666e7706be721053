// The system's colour dialog for one solid colour, from the resource library's template when it has
// one. Without custom colours the dialog cannot be opened fully and leaves out the custom-colour
// row: it becomes shorter by the row's height.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "classlib/window.h"

class CColorDialogEx : public CWnd {
 public:
  // custom_colors: 16 colours that the dialog shows and changes in place, or null (then the
  // dialog has none). template_id: the resource library's template to look for, 0 none.
  CColorDialogEx(COLORREF initial, COLORREF* custom_colors, HWND parent, UINT template_id);
  ~CColorDialogEx() override;

  // IDOK with the chosen colour in GetColor(), else IDCANCEL.
  virtual INT_PTR DoModal();
  COLORREF GetColor() const { return m_cc.rgbResult; }

  CHOOSECOLORA m_cc;

 protected:
  // After the system's initialisation, with the object attached to the dialog.
  virtual BOOL OnInitDialog();
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  static UINT_PTR CALLBACK Hook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  void EraseCustomColors();

  UINT template_id_;
  COLORREF no_custom_colors_[16];  // the dialog needs an array even when it shows none
};
