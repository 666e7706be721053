// Menus: the menu bar and popup menus are built from the menu controls whenever one changes.
#include "runtime.h"

namespace forms {

namespace {
// The counter is shared by every form and only goes up: the first menu gets 1000, the next 1001,
// so a command id leads to one menu.
UINT next_menu_id() {
  static UINT id = 1000;
  return id++;
}
}  // namespace

Menu::Menu(Form* form, std::string caption) : Control(form, nullptr), id_(next_menu_id()) {
  p_.caption = std::move(caption);
  if (form) form->register_menu(this);
}

// An item of a submenu registers with its parent alone, not with the form; build() and find()
// reach it through items_.
Menu::Menu(Menu* parent, std::string caption)
    : Control(parent ? parent->GetForm() : nullptr, nullptr), parent_(parent), id_(next_menu_id()) {
  p_.caption = std::move(caption);
  if (parent) parent->items_.push_back(this);
}

void Menu::changed() {
  if (form_ && form_->Loaded()) form_->rebuild_menu_bar();
}

bool Menu::Caption(std::string text) { return set(p_.caption, std::move(text), true, [&] { changed(); }); }

bool Menu::Enabled(bool on) { return set(p_.enabled, on, true, [&] { changed(); }); }

bool Menu::Visible(bool on) { return set(p_.visible, on, true, [&] { changed(); }); }

bool Menu::Checked(bool on) { return set(p_.checked, on, true, [&] { changed(); }); }

// Gives a new handle at each call, which the caller owns. Submenus go in through MF_POPUP and are
// destroyed with the menu that holds them. The "-" test comes first, so such an item is a
// separator even if it has items.
HMENU Menu::build() const {
  HMENU m = CreatePopupMenu();
  for (Menu* item : items_) {
    if (!item->p_.visible) continue;
    UINT flags = (item->p_.enabled ? 0 : MF_GRAYED) | (item->p_.checked ? MF_CHECKED : 0);
    if (item->p_.caption == "-") {
      AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    } else if (!item->items_.empty()) {
      AppendMenuA(m, MF_POPUP | flags, reinterpret_cast<UINT_PTR>(item->build()), item->p_.caption.c_str());
    } else {
      AppendMenuA(m, MF_STRING | flags, item->id_, item->p_.caption.c_str());
    }
  }
  return m;
}

// Searches depth first, itself included.
Menu* Menu::find(UINT id) {
  if (id == id_) return this;
  for (Menu* item : items_)
    if (Menu* m = item->find(id)) return m;
  return nullptr;
}

}  // namespace forms
