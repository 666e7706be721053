// The dialog the Print command shows before the document's pages go to a real printer: the
// destination printer (every printer but the package's own), the copies and their collation, and
// the printer driver's own properties dialog for the job's DEVMODE. The choices are kept per PDF
// printer: the destination under the PDF printer's key, collation and DEVMODE under the key of the
// pair, which the print run reads. They are saved on OK and on Cancel alike.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/handle.h"
#include "classlib/dialog.h"

class CPrintPagesDialog : public CDialog {
  CLASSLIB_DECLARE_MESSAGE_MAP()

 public:
  // A null source printer is an empty name.
  CPrintPagesDialog(HWND parent, const char* source_printer);
  ~CPrintPagesDialog() override;

  // After IDOK: what the run prints with.
  int GetCopies() const { return copies_; }
  int GetCollate() const { return collate_; }
  const std::string& GetDestination() const { return destination_; }
  // The stored DEVMODE copy (empty: the printer's default one).
  const std::vector<BYTE>& GetDevMode() const { return devmode_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void DoDataExchange(CDataExchange* dx) override;

  bool HandleCopiesChange(Message& m);
  bool HandleCollate(Message& m);
  bool HandleProperties(Message& m);
  bool HandlePrinterChange(Message& m);

 private:
  // The destination's name, collation and DEVMODE from the registry.
  void LoadSettings();
  // The pair's collation and DEVMODE for the destination now chosen.
  void LoadPairSettings();
  void SaveSettings();
  // The destination and the collate box; the copies too when their text is a number in range.
  void ReadControlsQuietly();
  void FillPrinters();
  void SelectPrinter();
  void Widen();
  void ShowCollatePicture();
  void EnableCollate();
  void CancelBecomesClose();

  std::string source_;
  std::vector<BYTE> devmode_;
  int copies_ = 1;
  int collate_ = 1;
  std::string destination_;
  int initialised_ = 0;
  base::Icon collate_icon_;  // the picture shown now, given back when replaced
};
