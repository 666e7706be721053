// Link annotations of CPdfFile: the links of the open page, written right after the page object
// as an array object and one annotation and one URI action per link.
#include "handler/pdf_file.h"
#include "handler/pdf_format.h"

namespace {

using pdf_format::D;
using pdf_format::Int;

}  // namespace

void CPdfFile::SetAutoLinks(int on, const LinkStyle* style) {
  auto_links_ = on;
  auto_link_style_ = on && style ? *style : LinkStyle();
}

int CPdfFile::AddLink(const double rect[4], const std::string& uri, const LinkStyle& style) {
  PdfLink link;
  for (int i = 0; i < 4; ++i) link.rect[i] = rect[i];
  link.style = style;
  link.uri = uri;
  links_.push_back(link);
  return 1;
}

int CPdfFile::WriteLinkAnnotation(int array_object) {
  std::vector<int> annotations, actions;
  std::string array = "[";
  for (std::size_t i = 0; i < links_.size(); ++i) {
    annotations.push_back(NextObjectNumber());
    actions.push_back(NextObjectNumber());
    if (i) array += " ";
    array += Int(annotations.back()) + " 0 R";
  }
  if (BeginObject(array_object) < 0 || !Put(array + "]\n") || !EndObject()) return 0;
  for (std::size_t i = 0; i < links_.size(); ++i) {
    const PdfLink& link = links_[i];
    std::string text = "<<\n/Type /Annot\n/Subtype /Link\n/Rect [" + D(link.rect[0]) + " " + D(link.rect[1]) + " " +
                       D(link.rect[2]) + " " + D(link.rect[3]) + "]\n/A " + Int(actions[i]) + " 0 R\n";
    if (link.style.Border == 2) {
      text += "/Border [0 0 " + Int(static_cast<long>(link.style.Width) + 1) + (link.style.Dashed ? " [3]" : "") + "]\n";
      if (link.style.Color != 0) text += "/C [" + FormatColor(link.style.Color) + "]\n";
    } else {
      text += "/Border [0 0 0]\n";
    }
    text += "/H /I\n>>\n";
    if (BeginObject(annotations[i]) < 0 || !Put(text) || !EndObject()) return 0;
    // The address is a string of the action object: encrypted with that object's key.
    const std::string action =
        "<<\n/S /URI\n/URI " + ConvertTextToPdf(link.uri.c_str(), ComputeObjectKey(actions[i])) + "\n>>\n";
    if (BeginObject(actions[i]) < 0 || !Put(action) || !EndObject()) return 0;
  }
  links_.clear();
  return 1;
}
