// The queue's search box: a small borderless window, always on top, in which the user types a
// search text and picks the column to search in. Its start picture hands both to the main window
// and runs the main window's search there; the box then closes. The column list offers the
// queue's columns as loaded, or the user's own list from such_SPALTEN_Voreinstellung.dat when the
// settings ask for it. The last column and text are kept in config.ini, section Suche.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "forms/forms.h"

class frmlabel_queue1_suche : public forms::Form {
 public:
  frmlabel_queue1_suche();
  ~frmlabel_queue1_suche() override;

  forms::PictureBox Picture2{this};  // title bar
  forms::Label Label_Programm_name{this, &Picture2};
  forms::PictureBox Picture4{this, &Picture2};  // close
  forms::Label Label1{this};
  forms::TextBox txt_Suchstring{this};
  forms::Label Label_spalte_suche{this};
  // Lies over the text field of the list: it shows the chosen column and takes a typed one.
  forms::TextBox txt_suche_in_Spalte{this};
  forms::ComboBox Combo_suche_in_Spalte{this};
  forms::CommandButton cmd_edit_suchspalten{this};
  forms::Image Image1{this};  // starts the search
  forms::TextBox ini_temp_load{this};
  forms::Line Line3{this};
  forms::ControlArray<forms::Line> Line2{this};

  void Form_Load() override;
  void Form_Unload(int& Cancel) override;
  void Image1_Click();
  void Combo_suche_in_Spalte_Click();
  void Combo_suche_in_Spalte_KeyPress(int& KeyAscii);
  void txt_Suchstring_KeyPress(int& KeyAscii);
  void cmd_edit_suchspalten_Click();
  void Picture4_Click();
  void Titelleiste_MouseMove(int Button);
};

// The preset file in the program folder.
inline constexpr std::string_view Datei_Suchspalten = "such_SPALTEN_Voreinstellung.dat";

// The entries of the preset file: every line that is not empty, unchanged, in file order. A line
// ends at CR or CR LF, as the runtime's line input reads it.
std::vector<std::string> Suchspalten_Voreinstellung(std::string_view inhalt);
