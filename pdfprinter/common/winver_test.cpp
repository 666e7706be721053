// The Windows version kinds and the system description, over the versions the package knows.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/winver.h"
#include "tests/windows_host.h"

namespace {

// Starts from a system with extended information, so product type and suite bits decide the
// edition. User32 stays at 0.0, which leaves the given version uncorrected.
OsVersionFacts Nt(DWORD major, DWORD minor, BYTE product_type, WORD suite = 0) {
  OsVersionFacts f;
  f.HaveVersion = true;
  f.Extended = true;
  f.Platform = VER_PLATFORM_WIN32_NT;
  f.Major = major;
  f.Minor = minor;
  f.ProductType = product_type;
  f.SuiteMask = suite;
  return f;
}

// Extended stays false, so the releases can be told apart only by the letter in the service pack
// text.
OsVersionFacts Win9x(DWORD major, DWORD minor, const char* csd) {
  OsVersionFacts f;
  f.HaveVersion = true;
  f.Platform = VER_PLATFORM_WIN32_WINDOWS;
  f.Major = major;
  f.Minor = minor;
  f.ServicePackText = csd;
  return f;
}

TEST(WindowsVersion, ClassifiesAndNamesEveryFamily) {
  OsVersionFacts nt4 = Nt(4, 0, 0);
  // Sends the description down the registry path; the product type of 0 passed above is then not
  // looked at.
  nt4.Extended = false;  // before service pack 6: the registry names the edition
  nt4.RegistryProductType = "WinNt";
  OsVersionFacts nt4_server = nt4;
  // The capitals check that the registry value is compared without regard to case.
  nt4_server.RegistryProductType = "SERVERNT";
  OsVersionFacts xp_x64 = Nt(5, 2, VER_NT_WORKSTATION);
  xp_x64.NativeArchitecture = 9;
  OsVersionFacts compat = Nt(6, 1, VER_NT_WORKSTATION);  // reported under compatibility settings
  // The reported 6.1 has to give way to 5.1, in the text as well as in the kind.
  compat.User32Major = 5;
  compat.User32Minor = 1;
  OsVersionFacts unread_user32 = Nt(6, 0, VER_NT_WORKSTATION);
  OsVersionFacts win32s;
  win32s.HaveVersion = true;
  win32s.Platform = VER_PLATFORM_WIN32s;
  win32s.Major = 3;
  win32s.Minor = 11;
  OsVersionFacts itanium = Nt(5, 2, 3);
  itanium.NativeArchitecture = 6;
  // Each case states both kinds, because one of them must stay 0: a system is never of a 9x and an
  // NT kind at once, and Win32s is of neither. The texts are the short form, so builds and service
  // packs do not appear. The rows with suite 0x82 set two edition bits and check which one wins.
  struct Case {
    const char* name;
    OsVersionFacts facts;
    int kind9x, kindnt;
    const char* text;
  } cases[] = {
      {"95", Win9x(4, 0, " A"), 1, 0, "Windows 95"},
      {"95 OSR2", Win9x(4, 0, " B"), 1, 0, "Windows 95 OSR2"},
      {"98", Win9x(4, 10, ""), 2, 0, "Windows 98"},
      {"98 SE", Win9x(4, 10, " A "), 2, 0, "Windows 98 SE"},
      {"Me", Win9x(4, 90, " "), 3, 0, "Windows Me"},
      {"other 9x", Win9x(4, 99, ""), 3, 0, "Windows 9x/Me v4.99"},
      {"NT 3.51", Nt(3, 51, VER_NT_WORKSTATION), 0, 1, "Windows NT 3.51"},
      {"NT 4 without extended information", nt4, 0, 1, "Windows NT Workstation 4.0"},
      {"NT 4 server, registry", nt4_server, 0, 1, "Windows NT Server 4.0"},
      {"NT 4 enterprise", Nt(4, 0, 3, 0x2), 0, 1, "Windows NT Server Enterprise Edition 4.0"},
      {"NT 4 server", Nt(4, 0, 2), 0, 1, "Windows NT Server 4.0"},
      {"2000", Nt(5, 0, VER_NT_WORKSTATION), 0, 2, "Windows 2000 Professional"},
      {"2000 server", Nt(5, 0, 3), 0, 2, "Windows 2000 Server"},
      {"2000 advanced", Nt(5, 0, 3, 0x2), 0, 2, "Windows 2000 Advanced Server"},
      {"2000 datacenter", Nt(5, 0, 2, 0x82), 0, 2, "Windows 2000 Datacenter Server"},
      {"XP", Nt(5, 1, VER_NT_WORKSTATION), 0, 3, "Windows XP Professional"},
      {"XP Home", Nt(5, 1, VER_NT_WORKSTATION, 0x200), 0, 3, "Windows XP Home"},
      {"XP x64", xp_x64, 0, 3, "Windows XP Professional x64"},
      {"2003", Nt(5, 2, 3), 0, 4, "Windows Server 2003 Standard Edition"},
      {"2003 web", Nt(5, 2, 3, 0x400), 0, 4, "Windows Server 2003 Web Edition"},
      {"2003 datacenter", Nt(5, 2, 2, 0x82), 0, 4, "Windows Server 2003 Datacenter Edition"},
      {"2003 enterprise", Nt(5, 2, 3, 0x2), 0, 4, "Windows Server 2003 Enterprise Edition"},
      {"2003 Itanium", itanium, 0, 4, "Windows Server 2003 Standard Edition Itanium"},
      {"Vista", Nt(6, 0, VER_NT_WORKSTATION), 0, 5, "Windows Vista"},
      {"Vista server", Nt(6, 0, 3), 0, 5, "Windows Vista Server"},
      {"7", Nt(6, 1, VER_NT_WORKSTATION), 0, 5, "Windows NT 6.1"},
      {"10", Nt(10, 0, VER_NT_WORKSTATION), 0, 5, "Windows NT 10.0"},
      {"user32 corrects", compat, 0, 3, "Windows XP Professional"},
      {"user32 unread", unread_user32, 0, 5, "Windows Vista"},
      {"Win32s", win32s, 0, 0, "Win32s"},
      {"no version", OsVersionFacts{}, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // Classification and description get the same facts, so a row fails if the two disagree about
    // the version used.
    const OsVersionInfo info = ClassifyWindowsVersion(c.facts);
    EXPECT_EQ(info.Kind9x, c.kind9x) << c.name;
    EXPECT_EQ(info.KindNt, c.kindnt) << c.name;
    EXPECT_EQ(DescribeWindowsVersion(c.facts, false), c.text) << c.name;
  }
  // The version handed out is the corrected one, not the reported 6.1.
  EXPECT_EQ(ClassifyWindowsVersion(compat).Major, 5);
  EXPECT_EQ(ClassifyWindowsVersion(compat).Minor, 1);
  EXPECT_EQ(ClassifyWindowsVersion(xp_x64).Architecture, 9);
}

TEST(WindowsVersion, VerboseTextAddsArchitectureServicePackLanguageAndUser) {
  OsVersionFacts xp = Nt(5, 2, VER_NT_WORKSTATION);
  xp.HaveNativeSystemInfo = true;
  // 0 is x86. It is named here only because the actual architecture differs from it.
  xp.ReportedArchitecture = 0;
  xp.ActualArchitecture = 9;
  xp.NativeArchitecture = 9;
  xp.ServicePackMajor = 2;
  xp.ServicePackText = "Service Pack 2";
  // The high word is noise for the description: only 3790 may be printed.
  xp.Build = 0x10000 + 3790;
  xp.DefaultLanguageId = 0x0407;
  xp.LanguageNameShort = "German";
  xp.LanguageNameVerbose = "German (Germany)";
  xp.UserAdmin = 1;
  EXPECT_EQ(DescribeWindowsVersion(xp, true),
            "Architecture: x86 (reported), x64 (actual)\nWindows XP Professional x64 SP2 Build 3790 German (Germany)\n"
            "administrative user\nszCSDVersion = \"Service Pack 2\"");
  // The short form drops the architecture line, service pack, build and user, but keeps the suffix
  // and takes the language name without its country.
  EXPECT_EQ(DescribeWindowsVersion(xp, false), "Windows XP Professional x64 German");

  // Of the two bits in 0x110, 0x100 adds "(single user)" to the terminal server line. Neither is
  // an edition bit, so the edition stays Standard.
  OsVersionFacts server = Nt(5, 2, 3, 0x110);
  server.ServicePackMajor = 1;
  // A minor number of 5 is printed with two digits, as SP1.05.
  server.ServicePackMinor = 5;
  server.Build = 3790;
  server.DefaultLanguageId = 0x0409;  // English adds no language
  server.LanguageNameVerbose = "English (United States)";
  server.TerminalServer = true;
  server.RemoteSession = true;
  server.ClientName = "PC7";
  // No native information is given here, so the reported architecture stands alone on its line.
  server.ReportedArchitecture = 6;
  EXPECT_EQ(DescribeWindowsVersion(server, true),
            "Architecture: Itanium\nWindows Server 2003 Standard Edition SP1.05 Build 3790\nTerminal Server (single user)"
            "\nremote client (PC7)\nnon-administrative user");

  OsVersionFacts nt4 = Nt(4, 0, 0);
  // Without extended information the service pack is written from its text. No registry type is
  // set either, so no edition appears between the name and the number.
  nt4.Extended = false;
  nt4.ServicePackText = "Service Pack 5";
  nt4.Build = 1381;
  EXPECT_EQ(DescribeWindowsVersion(nt4, true),
            "Windows NT 4.0 Service Pack 5 Build 1381\nnon-administrative user\nszCSDVersion = \"Service Pack 5\"");
  // On 9x even the verbose form adds no build and no user line, and the blank service pack text is
  // not quoted.
  OsVersionFacts me = Win9x(4, 90, " ");
  EXPECT_EQ(DescribeWindowsVersion(me, true), "Windows Me");
}

TEST(WindowsVersion, ThisSystemIsDescribedFromItsOwnFacts) {
  // Starting at -1 shows whether the kinds were written at all, since 0 is a valid answer.
  int kind9x = -1, kindnt = -1;
  WORD major = 0, minor = 0;
  ASSERT_EQ(GetWindowsVersion(&kind9x, &kindnt, nullptr, &major, &minor), 1);
  // The expected values come from a second reading of the same machine, so the test checks the
  // passing on of results and not a fixed version.
  const OsVersionInfo expected = ClassifyWindowsVersion(ReadOsVersionFacts(false, false));
  EXPECT_EQ(kind9x, 0);
  EXPECT_EQ(kindnt, expected.KindNt);
  // The machine running the tests must be of the XP kind or later, and by the check on
  // IsServerWindows below, not a server.
  EXPECT_GE(kindnt, 3);
  EXPECT_EQ(major, expected.Major);
  EXPECT_EQ(IsServerWindows(), 0);
  char text[512];
  // Every family name begins with "Win", so the first character shows that a description was
  // written.
  EXPECT_EQ(GetWindowsVersionText(text, 0), 'W');
  char verbose[512];
  GetWindowsVersionText(verbose, 1);
  EXPECT_NE(std::string(verbose).find(" Build "), std::string::npos) << verbose;
  // Our programs are 32-bit: on 64-bit Windows they run under WOW64, see x86 and name x64 as the
  // machine's own architecture.
  const std::string architecture_line = "Architecture: x86 (reported), x64 (actual)\n";
  if (test::windows_64bit()) {
    // 9 is x64. The short text must then carry the suffix, and the verbose text must open with the
    // line naming both architectures.
    EXPECT_EQ(GetNativeArchitecture(), 9);
    EXPECT_NE(std::string(text).find(" x64"), std::string::npos) << text;
    EXPECT_EQ(std::string(verbose).rfind(architecture_line, 0), 0u) << verbose;
  } else {
    // A 32-bit process on 32-bit Windows is not under WOW64. Reported and actual are both x86, so
    // the architecture line is left out altogether.
    EXPECT_EQ(GetNativeArchitecture(), 0);
    EXPECT_EQ(std::string(text).find(" x64"), std::string::npos) << text;
    EXPECT_EQ(std::string(verbose).find("Architecture:"), std::string::npos) << verbose;
  }
}

TEST(LanguageNames, NameTheCountryOnlyWhereSeveralShareTheLanguage) {
  char name[80];
  EXPECT_EQ(GetLanguageName(0x0407, 1, name, sizeof name), 'G');
  // German is listed for several countries, so the country is needed to tell the entries apart.
  EXPECT_STREQ(name, "German (Germany)");
  GetLanguageName(0x0407, 0, name, sizeof name);
  EXPECT_STREQ(name, "German");
  GetLanguageName(0x040F, 1, name, sizeof name);
  // Iceland is the only country listed for this language, so the name comes without it although it
  // was asked for.
  EXPECT_STREQ(name, "Icelandic");
  // Seven characters hold six and the terminator, so "German (Germany)" is cut to "German". The
  // plain name is no longer than that and does not replace it.
  GetLanguageName(0x0407, 1, name, 7);
  EXPECT_STREQ(name, "German");
}

}  // namespace
