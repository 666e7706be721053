// The information centre: the five info lines of a layout (the designer's or the main window's, as
// the opener says in `mainfenster`), read from and saved into the layout's own file, and the
// program's help and online pages.
//
// No web-browser engine comes with the program: the browser panel names the page, and the page
// itself opens in the system's browser through the shell's open verb, its https address passed as
// one argument. Local help documents open the same way; no command line is built from a path.
// The info lines take at most 249 characters, what the settings store reads back, so that a line
// saved is the line shown at the next opening.
#pragma once

#include <string>

#include "forms/forms.h"

class designer_InfoText : public forms::Form {
 public:
  designer_InfoText();
  ~designer_InfoText() override;

  forms::PictureBox Picture3{this};
  forms::Label Label_1{this, &Picture3};
  forms::PictureBox Picture2{this};
  forms::PictureBox Picture4{this, &Picture2};
  forms::PictureBox Picture5{this};
  forms::Label Label4{this, &Picture5};
  forms::CommandButton support_anfrage{this, &Picture5};
  forms::CommandButton Hilfe{this, &Picture5};
  forms::CommandButton Command3{this, &Picture5};
  forms::CommandButton Command2{this, &Picture5};
  forms::CommandButton online_schulung{this, &Picture5};
  forms::TextBox lbl_pr_info{this};
  forms::Label WebBrowser{this};
  forms::PictureBox Picture6{this};
  forms::Label Label3{this, &Picture6};
  forms::TextBox Info{this}, Info2{this}, Info3{this}, Info4{this}, Info5{this};
  forms::PictureBox Picture1{this};
  forms::Label Label1{this, &Picture1};
  forms::Label lbl_layout_name{this, &Picture1};
  forms::Label Label2{this, &Picture1};
  forms::Label Lbl_layout_pfad{this, &Picture1};
  forms::PictureBox cmd_SPEICHERN_exit{this, &Picture1};

  // "Designer" or "frmlabel_queue1": whose layout is meant. Set by the opener before showing.
  std::string mainfenster;

  void Form_Load() override;
  void cmd_SPEICHERN_exit_Click();
  void Picture4_Click();
  void Command2_Click();  // "Update Infos"
  void Command3_Click();  // "Online Hilfe"
  void Hilfe_Click();     // "lokale Programm Hilfe"
  void online_schulung_Click();
  void support_anfrage_Click();

  // The page addresses, on the update server's host.
  static std::string Adresse(const std::string& pfad);

 private:
  forms::TextBox& Zeile(int z);
  // The opener's layout: name and path; false for an opener this window does not know.
  bool Layout(std::string& name, std::string& pfad) const;
  // Shows the page in the browser panel and opens it; an empty address only clears the panel.
  bool Navigieren(const std::string& adresse);
  // The file's text into the box; false when it cannot be read.
  bool Text_laden(const std::string& pfad);
};
