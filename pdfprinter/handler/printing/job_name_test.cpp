// The keywords of the print job's name: the stored section form, splitting at keywords, the
// expansion and the name that reaches the spooler.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/globals.h"
#include "common/registry.h"
#include "handler/printing/job_name.h"
#include "qfx_ids.h"

namespace {

// The library is started once for the suite because the keyword texts are string resources, read
// through CommonGlobals.ResourceModule.
class JobName : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitCommonLibrary(GetModuleHandleA(nullptr)), 1); }

  // Fixed values, so that every expansion is known.
  static KeywordValues Fixed() {
    KeywordValues v;
    v.date = [] { return std::string("D"); };
    v.date_time = [] { return std::string("DT"); };
    v.user = [] { return std::string("U"); };
    v.computer = [] { return std::string("C"); };
    v.windows_version = [] { return std::string("W"); };
    return v;
  }
};

TEST_F(JobName, TheLibraryHoldsEveryText) {
  for (unsigned id : kPagePrintTextIds) {
    char text[256];
    EXPECT_GT(LoadStringA(CommonGlobals.ResourceModule, id, text, sizeof text), 0) << id;
  }
}

TEST_F(JobName, SplitsAtKeywordsWithoutRegardToCase) {
  std::vector<std::string> out;
  struct Case {
    std::string text;
    std::vector<std::string> expected;
    int filled;
  };
  const std::vector<std::string> words = {"<a>", "<b>", "<ab>"};
  // Text before the first keyword is dropped, as "lost" shows, and pieces after the same keyword
  // are joined: "one" and "three" both follow <a> and give "onethree". The number returned counts
  // the words that received text, not the pieces, so three pieces give 2.
  const Case cases[] = {
      {"lost<a>one<B>two<a>three", {"onethree", "two", ""}, 2},
      {"<A><b>x", {"", "x", ""}, 1},
      {"plain", {"", "", ""}, 0},
      {"<ab>z", {"", "", "z"}, 1},
  };
  for (const Case& c : cases) {
    // The same vector serves every row without being cleared here, so a result left over from the
    // row before would show up in the next comparison.
    EXPECT_EQ(SplitTextAtKeywords(c.text, 0, words, &out), c.filled) << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

TEST_F(JobName, StoresTextsInSectionForm) {
  struct Case {
    std::string text, stored;
  };
  // Sections are stored in a fixed order, not in the order typed, and text without a marker
  // belongs to the centre. In "a<LEFT>b<left>c" the two left pieces join to "bc" and move ahead of
  // the centred "a". A section without text is not stored at all, so "<right>" alone gives an
  // empty string.
  const Case cases[] = {
      {"plain", "<center>plain"},
      {"<right>x<left>y", "<left>y<right>x"},
      {"a<LEFT>b<left>c", "<left>bc<center>a"},
      {"<right>", ""},
      {"<outside>o<inside>i", "<inside>i<outside>o"},
  };
  for (const Case& c : cases) {
    Stamp stamp;
    stamp.SetText(c.text);
    EXPECT_EQ(stamp.GetText(), c.stored) << c.text;
  }
}

TEST_F(JobName, ExpandsEveryDataKeyword) {
  struct Case {
    std::string text, title, expanded;
  };
  const Case cases[] = {
      {"<date>/<datetime>", "T", "<center>D/DT"},
      {"<USER><computer>", "T", "<center>UC"},
      {"<page> of <pages>", "T", "<center>1 of 1"},
      {"<title> on <printer>", "Report", "<center>Report on Printer"},
      {"a<newline>b", "T", "<center>a\nb"},
      {"<windows>", "T", "<center>W"},
      {"<reserved>", "T", "<center><reserved>"},
      // A title holding a later keyword gets it replaced; one holding its own keeps it, once.
      {"<title>", "on <computer>", "<center>on C"},
      {"<title>!", "x<title>y", "<center>x<title>y!"},
      {"<user>", "T", "<center>U"},
  };
  for (const Case& c : cases) {
    Stamp stamp;
    // Assign comes first because it fills in the defaults, "Untitled" and "Printer"; a title set
    // before it would be replaced.
    stamp.Assign(nullptr);
    stamp.SetText(c.text);
    stamp.title = c.title;
    EXPECT_EQ(stamp.Expand(Fixed()), c.expanded) << c.text;
  }
  Stamp defaults;
  defaults.Assign(nullptr);
  EXPECT_EQ(defaults.title, "Untitled");
  EXPECT_EQ(defaults.printer, "Printer");
}

TEST_F(JobName, UserValuesHoldingKeywordsEnd) {
  // A user name that holds the user keyword itself must not keep the expansion going.
  KeywordValues v = Fixed();
  v.user = [] { return std::string("<user>"); };
  Stamp stamp;
  stamp.SetText("<user>-<user>");
  // Both keywords are replaced by their own text, so a second scan of the result for the same
  // keyword would find it again without end.
  EXPECT_EQ(stamp.Expand(v), "<center><user>-<user>");
}

TEST_F(JobName, JobNamesLoseTheirSectionMarkers) {
  EXPECT_EQ(ExpandJobNameTemplate("<title> by <user>", "Plan", Fixed()), "Plan by U");
  // The stored form puts left before right, "<left>l<right>r", and taking the markers out leaves
  // "lr".
  EXPECT_EQ(ExpandJobNameTemplate("<right>r<left>l", "Plan", Fixed()), "lr");
  EXPECT_EQ(ExpandJobNameTemplate("", "Plan", Fixed()), "");
}

TEST_F(JobName, TheMachineTemplateNamesPrintJobs) {
  CProductRegistryKeyLM key(1);
  ASSERT_NE(key.GetKey(), nullptr);
  // Without the value the name is the bare title, so one left on the machine would fail the next
  // line.
  key.DeleteValue("JobName");
  EXPECT_EQ(ExpandJobName("Quarterly"), "Quarterly");
  ASSERT_EQ(key.SetString("JobName", "Q: <title> <pages>"), 1);
  EXPECT_EQ(ExpandJobName("Quarterly"), "Q: Quarterly 1");
  key.DeleteValue("JobName");
}

}  // namespace
