// The layout file manager: a borderless modal window in which the user picks a layout file to load,
// or a folder and name under which the designer saves its layout. It shows and edits a layout's
// five info lines, offers the layout's companion PDF (opened outside, through the shell), deletes a
// layout file after asking, and leads to the folder in Explorer and to the online layouts.
//
// The caller writes its mode word into mainfenster_dateimanager and shows the form modally; the
// manager leaves the chosen path, or "" for none, in the caller's DATEI_SPEICHERN. The main window's
// is reached through its services; the designer, which lies above this library, hands over its two
// variables in `Designer` before it shows the manager.
//
// Names typed or listed here are plain file names that stay in the shown folder: a name with a
// folder part, a drive or a device name is not taken.
#pragma once

#include <optional>
#include <string>

#include "forms/dateilisten.h"
#include "forms/forms.h"

class Dateimanager : public forms::Form {
 public:
  Dateimanager();
  ~Dateimanager() override;

  forms::PictureBox Picture1{this};
  forms::Label Label_Dateimanager_fenster{this, &Picture1};
  forms::PictureBox Picture8{this};
  forms::PictureBox Picture2{this};
  forms::PictureBox Picture4{this, &Picture2};
  forms::DriveListBox Drive1{this};
  forms::DirListBox Dir1{this};
  forms::FileListBox Listbox_externe_texte{this};
  forms::TextBox txt_suche1{this};
  forms::TextBox temp_load{this};
  forms::PictureBox Picture6{this};
  forms::Label Label3{this, &Picture6};
  forms::PictureBox Picture_PDF{this, &Picture6};
  forms::CommandButton cmd_pdf_view{this, &Picture_PDF};
  forms::Image Image_pdf{this, &Picture_PDF};
  forms::CommandButton cmd_loesche_Datei{this, &Picture6};
  forms::PictureBox Picture_textinfos{this};
  forms::TextBox Info{this, &Picture_textinfos};
  forms::TextBox Info2{this, &Picture_textinfos};
  forms::TextBox Info3{this, &Picture_textinfos};
  forms::TextBox Info4{this, &Picture_textinfos};
  forms::TextBox Info5{this, &Picture_textinfos};
  forms::CommandButton cmd_save_info_text{this, &Picture_textinfos};
  forms::PictureBox Picture_pdfbrowser{this};
  forms::CommandButton cmd_full_screen_pdf{this, &Picture_pdfbrowser};
  // No web-browser engine is installed with the program: the preview panel names the PDF that the
  // button beside it opens outside.
  forms::Label WebBrowser{this, &Picture_pdfbrowser};
  // The bottom bar (the original's element 3 of a picture array; the other elements are decoration).
  forms::PictureBox Picture_menu{this};
  forms::Label Label_Drucker{this, &Picture_menu};
  forms::Label Label1{this, &Picture_menu};
  forms::Label lbl_layout_name{this, &Picture_menu};
  forms::PictureBox cmd_neue_layouts_im_internet{this, &Picture_menu};
  forms::PictureBox Picture3{this, &Picture_menu};
  forms::PictureBox cmdCancel{this, &Picture_menu};
  forms::PictureBox cmdOK{this, &Picture_menu};
  forms::PictureBox cmd_SPEICHERN_exit{this, &Picture_menu};

  // The mode word: "laden", "speichern" or "frmlabel_queue1_laden".
  std::string mainfenster_dateimanager;

  // The designer's public variables the manager fills in (modes "laden" and "speichern").
  struct Designerwerte {
    std::string* DATEI_SPEICHERN = nullptr;
    std::string* layout_nr = nullptr;
  };
  Designerwerte Designer;

  void Form_Load() override;
  void Drive1_Change();
  void Dir1_Change();
  void Dir1_Click();
  void Listbox_externe_texte_Click();
  void Listbox_externe_texte_DblClick();
  void txt_suche1_Change();
  void Info_KeyPress();
  void cmd_save_info_text_Click();
  void cmd_pdf_view_Click();
  void cmd_full_screen_pdf_Click();
  void cmd_loesche_Datei_Click();
  void Picture3_Click();
  void cmd_neue_layouts_im_internet_Click();
  void cmdOK_Click();
  void cmd_SPEICHERN_exit_Click();
  void cmdCancel_Click();

  // The selected file's full path: the file list's folder, a backslash and its selected name.
  std::string Gewaehlte_Datei() const;

 private:
  forms::TextBox* Infozeile(int zeile);
  std::string Layout_Ordner;
  bool Suche_ignorieren = false;
};

namespace dateimanager {

// The companion PDF of a layout: the path with its last three characters replaced by "pdf".
std::string Begleit_PDF(const std::string& layoutpfad);
// The file list's pattern for the text of the name box.
std::string Suchmuster(const std::string& text);
// Where save mode saves the name typed: the folder, a backslash, the name without a final ".lay"
// (exact case) and ".lay". Nothing for a name that is empty or would not stay in the folder.
std::optional<std::string> Speicherziel(const std::string& ordner, const std::string& name);

}  // namespace dateimanager
