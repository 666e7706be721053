// Forms and controls over real Win32 windows.
//
// A form is a class deriving from forms::Form; its controls are members constructed with the
// form (and, inside a container, the container) as arguments; its event handlers are bound in its
// constructor. The control object holds the truth of every property and pushes it to its window
// while the form is loaded. Geometry is kept in twips and read and written in the container's
// current scale. Property sets and methods return false when they could not be done, so callers
// can skip the step. See README.md for a small example.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "base/gdi.h"
#include "picture.h"
#include "units.h"

namespace forms {

class Form;
class Container;
class Control;
class ControlArrayBase;
template <class T>
class ControlArray;
class Menu;
namespace detail {
struct Runtime;  // the dispatcher and the window procedures (runtime.h, inside the library)
}

enum : int { vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4 };
enum : int { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };
enum : int { vbModeless = 0, vbModal = 1 };
enum : int { vbUnchecked = 0, vbChecked = 1, vbGrayed = 2 };
// Mouse pointers the program sets.
enum : int {
  vbDefault = 0, vbArrow = 1, vbCrosshair = 2, vbIbeam = 3, vbSizeAll = 5, vbSizeNESW = 6,
  vbSizeNS = 7, vbSizeNWSE = 8, vbSizeWE = 9, vbHourglass = 11,
};

// Events, as the window procedures and the tests hand them to the dispatcher. Mouse positions
// are in the control's own scale for forms and picture boxes, in twips for all other controls.
struct MouseDown { int Button = vbLeftButton; int Shift = 0; double X = 0, Y = 0; };
struct MouseMove { int Button = 0; int Shift = 0; double X = 0, Y = 0; };
struct MouseUp { int Button = vbLeftButton; int Shift = 0; double X = 0, Y = 0; };
struct Click {};
struct DblClick {};
struct Change {};
struct Scroll {};
struct KeyDown { int KeyCode = 0; int Shift = 0; };
struct KeyUp { int KeyCode = 0; int Shift = 0; };
struct KeyPress { int KeyAscii = 0; };
struct GotFocus {};
struct LostFocus {};
struct TimerTick {};
// Grids: the current cell changed (LastRow is the bookmark of the row before, 0 for none); a
// column header was clicked (0-based column).
struct RowColChange { long LastRow = 0; int LastCol = 0; };
struct HeadClick { int ColIndex = 0; };
// Date pickers: the calendar drop-down closed.
struct CloseUp {};
using Event = std::variant<MouseDown, MouseMove, MouseUp, Click, DblClick, Change, Scroll, KeyDown, KeyUp,
                           KeyPress, GotFocus, LostFocus, TimerTick, RowColChange, HeadClick, CloseUp>;

// The one path from window procedures (and tests) to the handlers. Key handlers may change or
// zero the key; the event comes back as they left it. A handler's exception is reported to the
// error sink and goes no further.
Event fire(Control& control, Event event);
void set_error_sink(std::function<void(const std::string&)> sink);  // default: OutputDebugString

// Handlers of a single control.
struct Events {
  std::function<void()> Click, DblClick, Change, Scroll, GotFocus, LostFocus, Timer;
  std::function<void(int Button, int Shift, double X, double Y)> MouseDown, MouseMove, MouseUp;
  std::function<void(int& KeyCode, int Shift)> KeyDown, KeyUp;
  std::function<void(int& KeyAscii)> KeyPress;
  std::function<void(long LastRow, int LastCol)> RowColChange;
  std::function<void(int ColIndex)> HeadClick;
  std::function<void()> CloseUp;
};

// Handlers of a control array: the same with the element's index first.
struct IndexedEvents {
  std::function<void(int Index)> Click, DblClick, Change, Scroll, GotFocus, LostFocus, Timer;
  std::function<void(int Index, int Button, int Shift, double X, double Y)> MouseDown, MouseMove, MouseUp;
  std::function<void(int Index, int& KeyCode, int Shift)> KeyDown, KeyUp;
  std::function<void(int Index, int& KeyAscii)> KeyPress;
  std::function<void(int Index, long LastRow, int LastCol)> RowColChange;
  std::function<void(int Index, int ColIndex)> HeadClick;
  std::function<void(int Index)> CloseUp;
};

struct Font {
  std::string Name = "MS Sans Serif";
  double Size = 8.25;  // points, as realised on the screen
  bool Bold = false, Italic = false, Underline = false;
};

// Colours are stored as given (0x00BBGGRR or a system colour 0x800000xx) and resolved when painting.
COLORREF ResolveColor(std::uint32_t color);

// Every property a control may have, in one plain value: cloning an array element and resetting a
// form to its design values are copies of it.
struct Props {
  double left = 0, top = 0, width = 1215, height = 375;  // twips
  bool visible = true, enabled = true;
  std::string caption, text, tooltip, tag;
  std::uint32_t fore = 0x80000012, back = 0x8000000F;
  Font font;
  int mouse_pointer = vbDefault;
  int border_style = 1, alignment = 0, back_style = 1, style = 0;
  bool auto_size = false, auto_redraw = false, stretch = false, multi_line = false, locked = false;
  int scroll_bars = 0;
  char password_char = 0;
  int value = 0, min = 0, max = 32767, small_change = 1, large_change = 1;
  int interval = 0;
  std::vector<std::string> items;
  int list_index = -1;
  int sel_start = 0, sel_length = 0;
  Picture picture;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // twips, lines
  int border_width = 1;
  std::uint32_t border_color = 0x80000008;
  int draw_width = 1, draw_style = 0, draw_mode = 13;
  double current_x = 0, current_y = 0;  // twips
  Scale scale;
  // forms
  bool key_preview = false, show_in_taskbar = true, topmost = false, checked = false;
  int start_position = 0, window_state = 0;
  Picture icon;
};

class Control {
 public:
  Control(Form* form, Container* container);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Events on;

  // Geometry in the container's current scale (forms: screen twips).
  double Left() const;
  double Top() const;
  double Width() const;
  double Height() const;
  bool Left(double v);
  bool Top(double v);
  bool Width(double v);
  bool Height(double v);
  bool Move(double left, double top, std::optional<double> width = {}, std::optional<double> height = {});

  bool Visible() const { return p_.visible; }
  virtual bool Visible(bool v);
  bool Enabled() const { return p_.enabled; }
  bool Enabled(bool v);
  const std::string& ToolTipText() const { return p_.tooltip; }
  bool ToolTipText(std::string text);
  const std::string& Tag() const { return p_.tag; }
  void Tag(std::string tag) {
    p_.tag = std::move(tag);
    value_changed();
  }
  std::uint32_t ForeColor() const { return p_.fore; }
  bool ForeColor(std::uint32_t c);
  std::uint32_t BackColor() const { return p_.back; }
  virtual bool BackColor(std::uint32_t c);
  const Font& GetFont() const { return p_.font; }
  bool SetFont(const Font& f);
  const std::string& FontName() const { return p_.font.Name; }
  bool FontName(std::string name);
  double FontSize() const { return p_.font.Size; }
  bool FontSize(double points);  // read back as realised (8 -> 8.25)
  bool FontBold(bool b);
  bool FontItalic(bool b);
  bool FontUnderline(bool b);
  int MousePointer() const { return p_.mouse_pointer; }
  virtual bool MousePointer(int pointer);
  bool ZOrder(int position = 0);  // 0 front, 1 back among siblings
  bool SetFocus();
  HWND hWnd();  // loads the form

  int Index() const { return index_; }  // -1 outside a control array
  Form* GetForm() const { return form_; }
  Container* GetContainer() const { return container_; }
  bool IsContainer() const { return is_container_; }
  Props& props() { return p_; }
  const Props& props() const { return p_; }
  HWND window() const { return hwnd_; }  // without loading
  bool alive() const { return alive_; }  // false once unloaded from its array

 protected:
  // The runtime's side of a control: windows, messages and the design copy. Programs reach none
  // of it; the dispatcher, the containers and the control arrays do through the friends below.
  virtual void create_window();
  virtual void destroy_window();
  void recreate();
  virtual bool message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  virtual void notify(int code) { (void)code; }  // WM_COMMAND from the window
  virtual void scrolled(int code, int pos) { (void)code; (void)pos; }
  // WM_NOTIFY from the window (common controls); true when handled, with the result in `result`.
  virtual bool notified(const NMHDR& header, LRESULT& result) {
    (void)header;
    (void)result;
    return false;
  }
  virtual HBRUSH ctl_color(HDC dc);
  virtual void after_props_copied() {}
  // Called after every change a program can read back from the control: a property set by code,
  // text typed, a place the system gave the window, a size a picture gave its box, a new stacking
  // place, and, for an element of a control array, its load and its unload (then alive() is false).
  // A class that keeps a model beside its controls overrides it to follow them; before any event
  // the change fires.
  virtual void value_changed() {}
  void join_array(ControlArrayBase* array, int index);
  void copy_props_from(const Control& other) { p_ = other.p_; after_props_copied(); }
  void snapshot_design() { design_ = p_; }
  void restore_design() { p_ = design_; after_props_copied(); }
  // The parent window to create children in.
  HWND parent_window() const;
  void place();  // pushes the geometry to the window
  HFONT font_handle();
  void kill() { alive_ = false; }
  // Mouse position in event units from client pixels.
  virtual double event_x(int px) const;
  virtual double event_y(int py) const;

  // Create the window of a standard class and subclass it.
  HWND make_window(const char* cls, DWORD style, DWORD ex_style, const char* text);
  virtual bool clicks_from_mouse() const { return true; }  // false: Click comes from a notification
  void touch() const;                                      // loads a default instance on first touch
  bool usable() const;                                     // alive and part of a form
  void update_tooltip();
  // From the container's scale to twips: positions and sizes.
  double pos_x(double v) const;
  double pos_y(double v) const;
  double size_w(double v) const;
  double size_h(double v) const;

  // Every property set has one shape: refused when the control is not usable or the value is not
  // allowed, else stored in the control and then shown through `then` (if the window exists,
  // that is for `then` to ask).
  template <class T, class V, class Then>
  bool set(T& field, V&& value, bool allowed, Then&& then) {
    if (!usable() || !allowed) return false;
    field = std::forward<V>(value);
    then();
    value_changed();
    return true;
  }
  template <class T, class V>
  bool set(T& field, V&& value, bool allowed = true) {
    return set(field, std::forward<V>(value), allowed, [] {});
  }
  // One part of the font, the rest as it is.
  template <class T>
  bool set_font_field(T Font::*field, T value) {
    Font f = p_.font;
    f.*field = std::move(value);
    return SetFont(f);
  }
  // The usual ways a property is shown: repainted, or given to the window as its text. Inside a
  // container that draws one surface, a repaint is that container's.
  void repaint(bool erase = false);
  // Brings what was repainted onto the screen now.
  void update_now();
  // The container that draws this control onto its one surface; nullptr when the control's own
  // window paints it.
  Container* surface_owner() const;
  // Whether the control's look can be drawn anywhere (draw_look), and drawing it: its client area
  // at 0,0 of dc, rc its client rectangle, as its window paints it; `at` is where that client area
  // lies in its container's client area.
  virtual bool draws_look() const { return false; }
  virtual void draw_look(HDC dc, const RECT& rc, POINT at) { (void)dc, (void)rc, (void)at; }
  void show_text(const std::string& text);
  // A caption that is the window's text (buttons, forms).
  bool set_window_caption(std::string text);
  // The container's children, this control included (none outside a container).
  const std::vector<Control*>& siblings() const;

  Form* form_;
  Container* container_;
  HWND hwnd_ = nullptr;
  WNDPROC old_proc_ = nullptr;
  Props p_;
  Props design_;
  bool is_container_ = false;
  bool alive_ = true;
  int index_ = -1;
  int in_event_ = 0;
  ControlArrayBase* array_ = nullptr;
  HFONT font_ = nullptr;  // shared with the controls of the same font (font_handle)
  gdi::Brush brush_;
  std::uint32_t brush_color_ = 0;
  // mouse state for the press / release / click order
  int pressed_ = 0;
  bool after_dblclick_ = false;
  int last_x_ = INT32_MIN, last_y_ = INT32_MIN;

  friend struct detail::Runtime;
  friend class Container;
  friend class Form;
  friend class ControlArrayBase;
  template <class T>
  friend class ControlArray;
};

enum class LineKind { Line, Box, FilledBox };

// Forms, picture boxes and frames: children, a current scale and a persistent image.
class Container : public Control {
 public:
  Container(Form* form, Container* container);
  ~Container() override;

  int ScaleMode() const { return p_.scale.Mode(); }
  bool ScaleMode(int mode);
  double ScaleWidth() const;
  double ScaleHeight() const;
  double ScaleLeft() const { return p_.scale.Left(); }
  double ScaleTop() const { return p_.scale.Top(); }
  bool ScaleWidth(double w);
  bool ScaleHeight(double h);
  bool ScaleLeft(double l);
  bool ScaleTop(double t);
  // Converts between this container's scale and twips.
  double ToTwipsX(double x) const { return p_.scale.XToTwips(x, client_w()); }
  double ToTwipsY(double y) const { return p_.scale.YToTwips(y, client_h()); }
  double FromTwipsX(double x) const { return p_.scale.XFromTwips(x, client_w()); }
  double FromTwipsY(double y) const { return p_.scale.YFromTwips(y, client_h()); }

  // Drawing: into the persistent image with AutoRedraw, else onto the window.
  bool AutoRedraw() const { return p_.auto_redraw; }
  bool AutoRedraw(bool on);
  HDC hDC();
  bool Cls();
  bool Line(double x1, double y1, double x2, double y2, std::optional<std::uint32_t> color = {},
            LineKind kind = LineKind::Line);
  bool PaintPicture(const forms::Picture& picture, double x, double y, std::optional<double> width = {},
                    std::optional<double> height = {});
  // As Cls and then PaintPicture(picture, 0, 0) with AutoRedraw: the box shows the picture alone
  // over its background. The picture goes into the persistent image only when something reads or
  // draws on that image (hDC, Image, drawing, a child painting over it); until then the window,
  // or the surface it lies on, draws it straight, so a picture replaced before anyone looks costs
  // no drawing into the image.
  bool ShowPicture(forms::Picture picture);
  bool Refresh();
  forms::Picture Image();  // the persistent image as a picture
  const forms::Picture& Picture() const { return p_.picture; }
  virtual bool Picture(forms::Picture picture);
  // One surface: the labels, images and picture boxes inside are drawn by this container into one
  // image and shown in one repaint of its window, however many of them change. Their windows stay
  // (mouse, tool tips, stacking, reading back) but paint only their part of that image. Other
  // child windows paint themselves as before.
  bool OneSurface() const { return one_surface_; }
  bool OneSurface(bool on);
  int DrawWidth() const { return p_.draw_width; }
  bool DrawWidth(int w);
  int DrawStyle() const { return p_.draw_style; }
  bool DrawStyle(int s);
  int DrawMode() const { return p_.draw_mode; }
  bool DrawMode(int m);
  double CurrentX() const { return FromTwipsX(p_.current_x); }
  double CurrentY() const { return FromTwipsY(p_.current_y); }
  void CurrentX(double x) { p_.current_x = ToTwipsX(x); }
  void CurrentY(double y) { p_.current_y = ToTwipsY(y); }
  bool BackColor(std::uint32_t c) override;
  using Control::BackColor;

  // Client size in twips.
  virtual double client_w() const;
  virtual double client_h() const;

 protected:
  double event_x(int px) const override;
  double event_y(int py) const override;
  std::vector<Control*>& children() { return children_; }
  // Copies the persistent image (back colour, picture, what was drawn with AutoRedraw) from
  // (x, y) of this container into dc; false when there is none yet.
  bool copy_image(HDC dc, const RECT& to, int x, int y);
  void create_children();
  // The window's client width (or height) in twips; nothing before the window exists.
  std::optional<double> window_client(bool width) const;
  // A child window of the runtime's own class with its image and its children (frames, boxes).
  void make_container_window(DWORD style, DWORD ex_style, const char* text);
  bool message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  void destroy_window() override;
  void after_props_copied() override;
  void make_image();        // (re)builds the persistent image at the client size, keeping its content
  void paint_background();  // back colour and picture into the image
  void settle();            // the picture ShowPicture left to show goes into the image
  HDC draw_dc();
  void done_drawing(HDC dc);
  virtual void paint(HDC dc);
  bool draws_look() const override;
  void draw_look(HDC dc, const RECT& rc, POINT at) override;
  // The one surface: out of date as a whole, where one child lies, or in where the children lie;
  // made again where it is out of date when it is shown or copied from.
  void surface_changed();
  void surface_changed(const Control& child);
  void surface_layout_changed();
  void refresh_surface();
  bool copy_surface(HDC dc, const RECT& to, int x, int y);
  std::vector<Control*> children_;
  gdi::MemoryImage image_;
  // What ShowPicture asked to show and the image does not hold yet (an empty picture: the
  // background alone).
  std::optional<forms::Picture> shown_;
  bool one_surface_ = false;
  gdi::MemoryImage surface_;
  // Where each child window drawn onto the surface lies, bottom of the stack first; made again
  // after a child moved, showed, hid, restacked, came or went.
  struct SurfacePart {
    Control* control;
    RECT outer;    // the window, frame included
    POINT origin;  // its client area's top left corner
    RECT inner;    // its client rectangle
    bool border, edge;
  };
  std::vector<SurfacePart> surface_parts_;
  bool parts_stale_ = true;
  bool surface_all_ = true;          // the whole surface is out of date
  std::vector<RECT> surface_dirty_;  // else these places
  // The element being drawn onto the surface over nothing but this container's image, which the
  // surface holds there already (see paint_under).
  const Control* under_ready_ = nullptr;
  bool repaint_asked_ = false;       // the window has been told to repaint as a whole since it last did
  std::size_t places_told_ = 0;     // the changed places the window has been told of (the first few)
  void ask_repaint(const RECT* place);  // nullptr: the whole window
  void tell_places();                   // tells the window the changed places it has not been told

  friend struct detail::Runtime;
  friend class Control;
};

class Form : public Container {
 public:
  Form();
  ~Form() override;

  // Form events; override the ones the form has.
  virtual void Form_Load() {}
  virtual void Form_Unload(int& Cancel) { (void)Cancel; }
  virtual void Form_Resize() {}

  bool Load();    // loads hidden and runs Form_Load; true when loaded
  bool Unload();  // false when Form_Unload cancelled
  bool Show(int modal = vbModeless, Form* owner = nullptr);
  bool Hide();
  bool Loaded() const { return loaded_; }
  bool Visible(bool v) override;
  using Control::Visible;

  const std::string& Caption() const { return p_.caption; }
  bool Caption(std::string text);
  const forms::Picture& Icon() const { return p_.icon; }
  bool Icon(forms::Picture icon);
  int BorderStyle() const { return p_.border_style; }
  bool BorderStyle(int style);  // 0 none, 1 fixed single, 2 sizable, 3 fixed dialog
  bool ShowInTaskbar() const { return p_.show_in_taskbar; }
  bool ShowInTaskbar(bool show);  // takes effect at the next load, as in the original
  int StartUpPosition() const { return p_.start_position; }
  bool StartUpPosition(int pos);  // 0 manual, 1 centre on owner, 2 centre on screen
  bool Topmost() const { return p_.topmost; }
  bool Topmost(bool on);
  bool KeyPreview() const { return p_.key_preview; }
  void KeyPreview(bool on) { p_.key_preview = on; }
  int WindowState() const { return p_.window_state; }
  bool WindowState(int state);
  bool MousePointer(int pointer) override;  // over the whole form, children included
  using Control::MousePointer;
  bool RoundRegion(int ellipse_w_px, int ellipse_h_px);  // rounded window corners
  // Shows a submenu at the cursor; the chosen item's Click has run when this returns true.
  bool PopupMenu(Menu& menu);

  // Sees every message of the form window before the runtime does (a subclass); returning a
  // value ends the message there. Children forward the mouse wheel to the form.
  std::function<std::optional<LRESULT>(UINT msg, WPARAM wp, LPARAM lp)> Hook;

  double client_w() const override;
  double client_h() const override;
  HWND tooltip_window() const { return tooltips_; }

 protected:
  void create_window() override;
  bool message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  void register_control(Control* c) { all_.push_back(c); }
  void unregister_control(Control* c);
  void register_menu(Menu* m) { menus_.push_back(m); }
  void rebuild_menu_bar();
  void tooltip(Control& c);
  DWORD style() const;
  DWORD ex_style() const;
  RECT frame() const;
  void run_modal();
  std::vector<Control*> all_;
  std::vector<Menu*> menus_;
  HMENU menu_bar_ = nullptr;
  HWND tooltips_ = nullptr;
  bool loaded_ = false, designed_ = false, modal_ = false;
  bool auto_load_ = false;  // set for default instances: touching a control loads the form
  bool loading_ = false;
  friend class Control;
  friend class Menu;
  friend struct detail::Runtime;
  template <class F>
  friend F& Instance();
};

// The default instance of a form class, created on first use, never loaded by this call
// (form-level variables are usable without loading).
template <class F>
F& Instance() {
  static F* form = [] {
    F* f = new F();  // lives as long as the program, like the original's default instances
    f->auto_load_ = true;
    return f;
  }();
  return *form;
}

// The default instance, loaded (Form_Load has run).
template <class F>
F& Loaded() {
  F& f = Instance<F>();
  f.Load();
  return f;
}

// The forms loaded now, in load order.
std::vector<Form*> Forms();

// Tests drive modal forms: when a form of class F is shown modally, `run` is called inside its
// message loop. One hook per class; an empty function removes it.
void set_modal_hook(const std::type_info& form_class, std::function<void(Form&)> run);
template <class F>
void on_modal(std::function<void(F&)> run) {
  if (!run) return set_modal_hook(typeid(F), nullptr);
  set_modal_hook(typeid(F), [run](Form& f) { run(static_cast<F&>(f)); });
}

class Label : public Control {
 public:
  Label(Form* form, Container* container = nullptr);
  const std::string& Caption() const { return p_.caption; }
  bool Caption(std::string text);
  int Alignment() const { return p_.alignment; }
  bool Alignment(int a);  // 0 left, 1 right, 2 centre
  bool AutoSize(bool on);
  int BackStyle() const { return p_.back_style; }
  bool BackStyle(int s);  // 0 transparent, 1 opaque
  bool BorderStyle(int s);

 protected:
  void create_window() override;
  bool message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  bool draws_look() const override { return true; }
  void draw_look(HDC dc, const RECT& rc, POINT at) override;

 private:
  void fit();
};

class TextBox : public Control {
 public:
  TextBox(Form* form, Container* container = nullptr);
  const std::string& Text() const;
  bool Text(std::string text);  // Change when it really changes
  int SelStart() const;
  int SelLength() const;
  bool SelStart(int s);
  bool SelLength(int n);
  bool Alignment(int a);
  bool BorderStyle(int s);
  bool MultiLine(bool on);
  bool ScrollBars(int s);
  bool Locked(bool on);
  bool PasswordChar(char c);
  bool Visible(bool v) override;
  using Control::Visible;

 protected:
  void create_window() override;
  void notify(int code) override;
  bool message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  void catch_up();
  bool setting_text_ = false;  // the text given by code is on its way to the window
  bool window_behind_ = false;  // hidden, the window has not been given the text yet
};

class CommandButton : public Control {
 public:
  CommandButton(Form* form, Container* container = nullptr);
  const std::string& Caption() const { return p_.caption; }
  bool Caption(std::string text);
  bool Value(bool pressed);  // true clicks the button from code

 protected:
  void create_window() override;
  void notify(int code) override;
  bool clicks_from_mouse() const override { return false; }
};

class CheckBox : public Control {
 public:
  CheckBox(Form* form, Container* container = nullptr);
  const std::string& Caption() const { return p_.caption; }
  bool Caption(std::string text);
  int Value() const { return p_.value; }
  bool Value(int v);  // Click when it changes

 protected:
  void create_window() override;
  void notify(int code) override;
  bool clicks_from_mouse() const override { return false; }
};

class OptionButton : public Control {
 public:
  OptionButton(Form* form, Container* container = nullptr);
  const std::string& Caption() const { return p_.caption; }
  bool Caption(std::string text);
  bool Value() const { return p_.value != 0; }
  bool Value(bool on);  // true clears the other options of the container, then Click

 protected:
  void create_window() override;
  void notify(int code) override;
  bool clicks_from_mouse() const override { return false; }
};

// List and combo boxes share their item list.
class ListControl : public Control {
 public:
  ListControl(Form* form, Container* container);
  bool AddItem(std::string item, std::optional<int> index = {});
  bool RemoveItem(int index);
  bool Clear();
  int ListCount() const { return static_cast<int>(p_.items.size()); }
  std::optional<std::string> List(int index) const;
  bool List(int index, std::string item);
  int ListIndex() const { return p_.list_index; }
  bool ListIndex(int index);  // Click, also when set by code

 protected:
  bool clicks_from_mouse() const override { return false; }
  virtual bool is_combo() const = 0;
  void fill();
};

class ComboBox : public ListControl {
 public:
  enum : int { Dropdown = 0, DropdownList = 2 };
  ComboBox(Form* form, Container* container = nullptr);
  int Style() const { return p_.style; }
  bool Style(int s);
  std::string Text() const;
  bool Text(std::string text);

 protected:
  void create_window() override;
  void notify(int code) override;
  bool message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  bool is_combo() const override { return true; }
};

class ListBox : public ListControl {
 public:
  ListBox(Form* form, Container* container = nullptr);
  std::string Text() const;

 protected:
  void create_window() override;
  void notify(int code) override;
  bool is_combo() const override { return false; }
};

class Frame : public Container {
 public:
  Frame(Form* form, Container* container = nullptr);
  const std::string& Caption() const { return p_.caption; }
  bool Caption(std::string text);

 protected:
  void create_window() override;
  void paint(HDC dc) override;
};

class PictureBox : public Container {
 public:
  PictureBox(Form* form, Container* container = nullptr);
  bool AutoSize(bool on);
  bool BorderStyle(int s);  // 0 none, 1 sunken
  bool Picture(forms::Picture picture) override;
  using Container::Picture;
  double client_w() const override;
  double client_h() const override;

 protected:
  void create_window() override;
  bool message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  void fit();
};

class Image : public Control {
 public:
  Image(Form* form, Container* container = nullptr);
  const forms::Picture& Picture() const { return p_.picture; }
  bool Picture(forms::Picture picture);  // without Stretch the control takes the picture's size
  bool Stretch() const { return p_.stretch; }
  bool Stretch(bool on);

 protected:
  void create_window() override;
  bool message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  bool draws_look() const override { return true; }
  void draw_look(HDC dc, const RECT& rc, POINT at) override;
};

// Drawn by its container over the persistent image and under the child windows.
class Line : public Control {
 public:
  Line(Form* form, Container* container = nullptr);
  double X1() const;
  double Y1() const;
  double X2() const;
  double Y2() const;
  bool X1(double v);
  bool Y1(double v);
  bool X2(double v);
  bool Y2(double v);
  bool BorderColor(std::uint32_t c);
  bool BorderWidth(int w);
  bool Visible(bool v) override;
  using Control::Visible;

 protected:
  void create_window() override {}

 private:
  friend class Container;
  void draw(HDC dc);
  bool moved(double& field, double twips);  // an end point or the look changed
};

class ScrollBar : public Control {
 public:
  ScrollBar(Form* form, Container* container, bool vertical);
  int Value() const { return p_.value; }
  bool Value(int v);  // refused out of range; Change only when it changes
  int Min() const { return p_.min; }
  int Max() const { return p_.max; }
  bool Min(int v);
  bool Max(int v);
  bool SmallChange(int v);
  int LargeChange() const { return p_.large_change; }
  bool LargeChange(int v);

 protected:
  void create_window() override;
  void scrolled(int code, int pos) override;

 private:
  void push_range();
  void range_changed();
  bool in_range(int v) const;
  bool vertical_;
};

class HScrollBar : public ScrollBar {
 public:
  HScrollBar(Form* form, Container* container = nullptr) : ScrollBar(form, container, false) {}
};

class VScrollBar : public ScrollBar {
 public:
  VScrollBar(Form* form, Container* container = nullptr) : ScrollBar(form, container, true) {}
};

class ProgressBar : public Control {
 public:
  ProgressBar(Form* form, Container* container = nullptr);
  int Value() const { return p_.value; }
  bool Value(int v);  // refused outside Min..Max
  bool Min(int v);
  bool Max(int v);
  int Max() const { return p_.max; }

 protected:
  void create_window() override;

 private:
  void range_changed();
};

class Timer : public Control {
 public:
  Timer(Form* form, Container* container = nullptr);
  ~Timer() override;
  int Interval() const { return p_.interval; }
  bool Interval(int ms);
  bool Enabled(bool on);
  using Control::Enabled;

 protected:
  void create_window() override;
  void destroy_window() override;

 private:
  friend struct detail::Runtime;
  void tick();
  void restart();
  UINT_PTR id_ = 0;
};

// Menu items; a menu with items is a submenu. Click goes through the dispatcher like any event.
class Menu : public Control {
 public:
  Menu(Form* form, std::string caption);     // on the menu bar
  Menu(Menu* parent, std::string caption);   // inside a menu; "-" is a separator
  const std::string& Caption() const { return p_.caption; }
  bool Caption(std::string text);
  bool Enabled(bool on);
  bool Visible(bool on) override;
  bool Checked(bool on);
  bool Checked() const { return p_.checked; }
  using Control::Enabled;
  using Control::Visible;
  const std::vector<Menu*>& Items() const { return items_; }
  UINT id() const { return id_; }  // the command the menu bar sends

 protected:
  void create_window() override {}

 private:
  friend class Form;
  HMENU build() const;  // popup of the visible items
  Menu* find(UINT id);
  void changed();
  Menu* parent_ = nullptr;
  std::vector<Menu*> items_;
  UINT id_;
};

class ControlArrayBase {
 public:
  virtual ~ControlArrayBase();
  IndexedEvents on;

 protected:
  friend class Form;
  friend struct detail::Runtime;
  virtual void unload_loaded() = 0;  // the form unloads: only element 0 stays
  // An element unloaded while an event runs is kept (hidden, dead) until the outermost event is
  // over: its own handler may still be running.
  void retire(std::unique_ptr<Control> element);
  std::vector<std::unique_ptr<Control>> graveyard_;
};

// Element 0 is declared with the form; Load(i) clones every property of it and starts hidden.
template <class T>
class ControlArray : public ControlArrayBase {
 public:
  template <class... A>
  explicit ControlArray(A&&... args) : first_(std::forward<A>(args)...), missing_(nullptr, nullptr) {
    first_.join_array(this, 0);
    missing_.kill();
  }
  ~ControlArray() override = default;

  bool exists(int i) const { return i == 0 || more_.count(i) != 0; }
  T* at(int i) {
    if (i == 0) return &first_;
    auto it = more_.find(i);
    return it == more_.end() ? nullptr : it->second.get();
  }
  // A missing element gives a stand-in whose property sets and methods fail.
  T& operator[](int i) {
    T* t = at(i);
    return t ? *t : missing_;
  }
  int Count() const { return 1 + static_cast<int>(more_.size()); }
  int UBound() const { return more_.empty() ? 0 : more_.rbegin()->first; }
  std::vector<int> indexes() const {
    std::vector<int> v{0};
    for (auto& e : more_) v.push_back(e.first);
    return v;
  }

  bool Load(int i) {
    if (i <= 0 || i > 32767 || exists(i) || !first_.GetForm()) return false;
    auto e = std::make_unique<T>(first_.GetForm(), first_.GetContainer());
    e->copy_props_from(first_);
    e->props().visible = false;
    e->join_array(this, i);
    T* raw = e.get();
    more_[i] = std::move(e);
    Control* c = raw;
    if (first_.GetForm()->Loaded()) c->create_window();
    c->value_changed();
    return true;
  }

  // Element 0 stays. An element unloaded inside its own event is gone for the program at once
  // and destroyed when the event is over.
  bool Unload(int i) {
    auto it = i == 0 ? more_.end() : more_.find(i);
    if (it == more_.end()) return false;
    std::unique_ptr<Control> e = std::move(it->second);
    more_.erase(it);
    e->kill();
    e->value_changed();
    retire(std::move(e));
    return true;
  }

 protected:
  void unload_loaded() override {
    while (!more_.empty()) Unload(more_.begin()->first);
  }

 private:
  T first_;
  std::map<int, std::unique_ptr<T>> more_;
  T missing_;
};

}  // namespace forms
