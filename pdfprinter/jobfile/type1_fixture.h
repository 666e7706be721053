// Test fixtures for Type 1 fonts: PFB segments, the eexec and charstring ciphers written out
// again from the published algorithm (so that the class is not checked against itself), small
// hand-written fonts, and the URW fonts that Debian's fonts-urw-base35 installs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace t1test {

// The URW fonts by Unix path, which Wine maps to its drive Z:: the PFB files, and the same fonts
// as one run of clear text and binary eexec (".t1").
inline std::string UrwFont(const std::string& name) { return "/usr/share/fonts/X11/Type1/" + name + ".pfb"; }
inline std::string UrwRawFont(const std::string& name) { return "/usr/share/fonts/type1/urw-base35/" + name + ".t1"; }

inline std::string Crypt(const std::string& in, std::uint16_t key, bool encrypt) {
  std::string out(in.size(), '\0');
  std::uint16_t r = key;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    const unsigned char o = static_cast<unsigned char>(c ^ (r >> 8));
    const unsigned char cipher = encrypt ? o : c;
    r = static_cast<std::uint16_t>((cipher + r) * 52845u + 22719u);
    out[i] = static_cast<char>(o);
  }
  return out;
}

inline std::string Segment(int type, const std::string& body) {
  std::string s;
  s += static_cast<char>(0x80);
  s += static_cast<char>(type);
  const std::uint32_t n = static_cast<std::uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) s += static_cast<char>((n >> (8 * i)) & 0xFF);
  return s + body;
}

inline std::string Pfb(const std::string& clear, const std::string& private_text) {
  std::string trailer;
  for (int i = 0; i < 8; ++i) trailer += std::string(64, '0') + "\n";
  trailer += "cleartomark\n";
  return Segment(1, clear) + Segment(2, Crypt("\x01\x02\x03\x04" + private_text, 55665, true)) +
         Segment(1, trailer) + std::string("\x80\x03", 2);
}

// A charstring program: numbers, then operators given as negative values (-13 = hsbw, -1206 = 12 6).
inline std::string CharString(std::initializer_list<int> program) {
  std::string s;
  for (int v : program) {
    if (v < 0) {
      const int op = -v;
      if (op >= 1200) {
        s += '\x0C';
        s += static_cast<char>(op - 1200);
      } else {
        s += static_cast<char>(op);
      }
    } else if (v <= 107) {
      s += static_cast<char>(v + 139);
    } else if (v <= 1131) {
      s += static_cast<char>((v - 108) / 256 + 247);
      s += static_cast<char>((v - 108) % 256);
    } else {
      s += '\xFF';
      for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
  }
  return Crypt(std::string(4, '\0') + s, 4330, true);
}

inline std::string Entry(const std::string& head, const std::string& charstring, const char* close) {
  return head + " " + std::to_string(charstring.size()) + " RD " + charstring + close + "\n";
}

// The private part of the small test font: four subroutines and five glyphs.
inline std::string TestPrivate() {
  std::string p =
      "dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
      "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n/lenIV 4 def\n/Subrs 4 array\n";
  for (int i = 0; i < 4; ++i) p += Entry("dup " + std::to_string(i), CharString({i, -11}), " NP");
  p += "ND\n2 index /CharStrings 5 dict dup begin\n";
  p += Entry("/.notdef", CharString({0, 0, -13, -14}), " ND");
  p += Entry("/A", CharString({0, 500, -13, -14}), " ND");
  p += Entry("/B", CharString({10, 600, -13, 1, 2, -10, -14}), " ND");
  p += Entry("/acute", CharString({0, 333, -13, -14}), " noaccess def");
  p += Entry("/Aacute", CharString({0, 500, -13, 0, 0, 0, 65, 194, -1206}), " ND");
  p += "end\nend\nreadonly put\nnoaccess put\ndup/FontName get exch definefont pop\nmark currentfile closefile\n";
  return p;
}

// own_encoding: a font of its own encoding with the FontDirectory test; otherwise StandardEncoding.
inline std::string TestClear(bool own_encoding) {
  if (!own_encoding)
    return "%!PS-AdobeFont-1.0: Test-Regular 001.003\n12 dict begin\n/FontInfo 8 dict dup begin\n"
           "/version (001.003) readonly def\n/FullName (Test Regular) readonly def\n"
           "/FamilyName (Test) readonly def\n/Weight (Regular) readonly def\n/ItalicAngle -12.5 def\n"
           "/isFixedPitch true def\n/UnderlinePosition -100 def\n/UnderlineThickness 50 def\n"
           "end readonly def\n/FontName /Test-Regular def\n/Encoding StandardEncoding def\n/PaintType 0 def\n"
           "/FontType 1 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
           "/FontBBox {-10 -20 1000 900} readonly def\n/UniqueID 4711 def\ncurrentdict end\ncurrentfile eexec\n";
  return "%!PS-AdobeFont-1.1: Test-Italic 2.5\n"
         "FontDirectory/Test-Italic known{/Test-Italic findfont dup/UniqueID known{dup/UniqueID get 4712 eq exch"
         "/FontType get 1 eq and}{pop false}ifelse{save true}{false}ifelse}{false}ifelse\n"
         "11 dict begin\n/FontInfo 4 dict dup begin\n/version (2.5) readonly def\n"
         "/FullName (Test Italic) readonly def\n/FamilyName (Test) readonly def\nend readonly def\n"
         "/FontName /Test-Italic def\n/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
         "dup 0 /B put\ndup 8#101 /A put\ndup 66 /B put\ndup 193 /Aacute put\ndup 194 /acute put\n"
         "readonly def\n/PaintType 0 def\n/FontType 1 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
         "/FontBBox {0 0 1000 1000} readonly def\n/UniqueID 4712 def\ncurrentdict end\ncurrentfile eexec\n";
}

inline std::string TestFont(bool own_encoding) { return Pfb(TestClear(own_encoding), TestPrivate()); }

struct Segments {
  std::vector<int> types;
  std::vector<std::string> bodies;
};

// Splits a PFB; stops at the end marker or at anything that is not a segment.
inline Segments Split(const std::string& pfb) {
  Segments s;
  std::size_t p = 0;
  while (p + 2 <= pfb.size() && static_cast<unsigned char>(pfb[p]) == 0x80) {
    const int type = static_cast<unsigned char>(pfb[p + 1]);
    s.types.push_back(type);
    if (type == 3 || p + 6 > pfb.size()) break;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(pfb[p + 2 + i])) << (8 * i);
    s.bodies.push_back(pfb.substr(p + 6, n));
    p += 6 + n;
  }
  return s;
}

// The PFA form of a PFB: the clear text, the encrypted part in hexadecimal lines, the trailer.
inline std::string ToPfa(const std::string& pfb) {
  const Segments s = Split(pfb);
  std::string out;
  static const char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < s.bodies.size(); ++i) {
    if (s.types[i] == 1) {
      out += s.bodies[i];
      continue;
    }
    for (std::size_t j = 0; j < s.bodies[i].size(); ++j) {
      const unsigned char c = static_cast<unsigned char>(s.bodies[i][j]);
      out += kHex[c >> 4];
      out += kHex[c & 15];
      if (j % 32 == 31) out += '\n';
    }
    out += '\n';
  }
  return out;
}

}  // namespace t1test
