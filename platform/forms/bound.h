// Controls bound to a field of a record set: they show the field of the current row and follow
// every move of the record set.
//
//   forms::Bound<forms::Label> lblName{this};
//   lblName.DataSource(&rs);           // then
//   if (!lblName.DataField("Name")) ...  // false: the record set has no such field
//
// A label shows the value as its caption, a text box as its text (Change when it changes), a
// picture box loads the bytes of the field (BMP, JPEG, GIF, ICO) as its picture. Without a current
// row (before the first, after the last, on a deleted row) the control shows nothing. Binding to a
// field the open record set does not have fails and leaves the binding as it was, so callers can
// skip the step. DataSource(nullptr) or an empty DataField unbinds; the control keeps what it shows.
// As with the grid, the record set must stay where it is (not be destroyed or moved from) while bound.
#pragma once

#include <functional>
#include <string>

#include "db/recordset.h"
#include "forms/forms.h"

namespace forms {

// The record-set side of a bound control: which field of which record set, and when to show it.
class Binding {
 public:
  // Called with the current row's value, or nullptr when there is no current row.
  explicit Binding(std::function<void(const db::Value*)> show) : show_(std::move(show)) {}
  ~Binding();
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

  db::Recordset* source() const { return rs_; }
  const std::string& field() const { return field_; }
  bool set_source(db::Recordset* rs);
  bool set_field(std::string field);

 private:
  static bool has_field(const db::Recordset* rs, const std::string& field);
  void attach(db::Recordset* rs, std::string field);
  void show_current();

  std::function<void(const db::Value*)> show_;
  db::Recordset* rs_ = nullptr;
  int listen_id_ = 0;
  std::string field_;
};

// How each kind of control shows a value.
void ShowBound(Label& control, const db::Value* value);
void ShowBound(TextBox& control, const db::Value* value);
void ShowBound(PictureBox& control, const db::Value* value);

template <class T>
class Bound : public T {
 public:
  explicit Bound(Form* form, Container* container = nullptr)
      : T(form, container), binding_([this](const db::Value* v) { ShowBound(static_cast<T&>(*this), v); }) {}

  db::Recordset* DataSource() const { return binding_.source(); }
  bool DataSource(db::Recordset* rs) { return this->alive() && binding_.set_source(rs); }
  const std::string& DataField() const { return binding_.field(); }
  bool DataField(std::string field) { return this->alive() && binding_.set_field(std::move(field)); }

 private:
  Binding binding_;
};

using BoundLabel = Bound<Label>;
using BoundTextBox = Bound<TextBox>;
using BoundPictureBox = Bound<PictureBox>;

}  // namespace forms
