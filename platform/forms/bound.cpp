#include "forms/bound.h"

#include <utility>

namespace forms {

Binding::~Binding() {
  if (rs_) rs_->Unlisten(listen_id_);
}

bool Binding::has_field(const db::Recordset* rs, const std::string& field) {
  return rs->IsOpen() && rs->FieldIndex(field) >= 0;
}

bool Binding::set_source(db::Recordset* rs) {
  if (rs && !field_.empty() && !has_field(rs, field_)) return false;
  attach(rs, field_);
  return true;
}

bool Binding::set_field(std::string field) {
  if (rs_ && !field.empty() && !has_field(rs_, field)) return false;
  attach(rs_, std::move(field));
  return true;
}

void Binding::attach(db::Recordset* rs, std::string field) {
  if (rs_ != rs) {
    if (rs_) rs_->Unlisten(listen_id_);
    listen_id_ = 0;
    rs_ = rs;
    if (rs_) {
      listen_id_ = rs_->Listen([this](db::Recordset::Notice notice, long changed) {
        if (notice == db::Recordset::Notice::Gone) {
          rs_ = nullptr;  // the control keeps what it shows
          listen_id_ = 0;
          return;
        }
        if (notice == db::Recordset::Notice::FieldChanged && rs_->FieldIndex(field_) != changed) return;
        show_current();
      });
    }
  }
  field_ = std::move(field);
  show_current();
}

void Binding::show_current() {
  if (!rs_ || field_.empty()) return;  // unbound: the control keeps what it shows
  db::Value v;
  if (rs_->Get(field_, v).ok()) show_(&v);
  else show_(nullptr);
}

void ShowBound(Label& control, const db::Value* value) { control.Caption(value ? value->ToText() : std::string()); }

void ShowBound(TextBox& control, const db::Value* value) { control.Text(value ? value->ToText() : std::string()); }

void ShowBound(PictureBox& control, const db::Value* value) {
  std::optional<Picture> picture;
  if (value && value->kind() == db::Value::Kind::Binary) picture = LoadPictureFromMemory(value->bytes());
  control.Picture(picture.value_or(Picture{}));
}

}  // namespace forms
