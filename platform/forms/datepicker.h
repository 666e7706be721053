// The date picker: a date field with a calendar that drops down (the system's date and time
// picker control). Its value is a calendar date; Change comes when the date changes (typed into
// the field, chosen in the calendar or set by code), CloseUp when the calendar closes.
#pragma once

#include <chrono>

#include "forms/forms.h"

namespace forms {

class DatePicker : public Control {
 public:
  DatePicker(Form* form, Container* container = nullptr);
  ~DatePicker() override;

  std::chrono::year_month_day Value() const;
  // Refused for an invalid date or one outside the years the control shows (1753 to 9999).
  bool Value(std::chrono::year_month_day date);

 protected:
  void create_window() override;
  bool notified(const NMHDR& header, LRESULT& result) override;
  bool clicks_from_mouse() const override { return false; }

 private:
  bool push_value();
};

}  // namespace forms
