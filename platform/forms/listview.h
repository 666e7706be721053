// The list view in its report form: columns with headers, one row of texts per item, one selected
// row. The rows are kept in the control and pushed to the system's list view window; they belong to
// the loaded form, so an unload empties them, while the columns are part of the design.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "forms/forms.h"

namespace forms {

class ListView : public Control {
 public:
  ListView(Form* form, Container* container = nullptr);
  ~ListView() override;

  bool AddColumn(std::string caption, double width_twips);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  std::optional<std::string> ColumnCaption(int index) const;

  // A row of texts, the first in the first column; texts beyond the columns are refused.
  bool AddRow(std::vector<std::string> texts);
  bool RemoveRow(int index);
  bool Clear();
  int RowCount() const;
  std::optional<std::string> Cell(int row, int col) const;
  int SelectedIndex() const;  // -1: none
  bool SelectedIndex(int index);

 protected:
  void create_window() override;
  bool notified(const NMHDR& header, LRESULT& result) override;
  void after_props_copied() override;

 private:
  void push_row(int index);
  struct Column {
    std::string caption;
    double width;
  };
  std::vector<Column> columns_;
  std::vector<std::vector<std::string>> rows_;
  int selected_ = -1;
};

}  // namespace forms
