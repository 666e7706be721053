// The small topmost box for progress, information and the auto-print question with its countdown.
// It answers the question through the main window's AUTO_DB_CONNECT_print_now and abbruch.
#pragma once

#include <cstdint>

#include "forms/forms.h"

class Dialog : public forms::Form {
 public:
  Dialog();
  ~Dialog() override;

  forms::Label Label1{this};
  forms::Label Label2{this};
  forms::ProgressBar Fortschritt{this};
  forms::PictureBox Picture2{this};
  forms::Label Label3{this, &Picture2};
  forms::PictureBox cmd_ok{this, &Picture2};
  forms::PictureBox cmd_abbruch{this, &Picture2};
  forms::Timer Timer1_auto_print{this};

  void Form_Load() override;
  void cmd_ok_Click();
  void cmd_abbruch_Click();
  void Form_Click();
  void Timer1_auto_print_Timer();

  std::int16_t Zaehler() const { return zaehler_; }

 private:
  std::int16_t zaehler_ = 0;  // countdown ticks of the auto-print question
};
