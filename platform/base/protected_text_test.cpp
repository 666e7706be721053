// Protected settings texts: what is stored never holds the text, reads back exactly (bytes of the
// ANSI code page and long texts included), a value in the clear reads as it stands, and a value in
// the protected form that cannot be opened reads as nothing.
#include <gtest/gtest.h>

#include <string>

#include "base/protected_text.h"

namespace {

TEST(ProtectedText, StoredFormHidesTheTextAndReadsBack) {
  const std::string texts[] = {"geheim", "Gr\xFC\xDF" "e \xE4\xF6", std::string(200, 'p')};
  for (const std::string& clear : texts) {
    const std::string stored = ProtectText(clear);
    ASSERT_TRUE(IsProtectedText(stored)) << stored;
    EXPECT_EQ(stored.find(clear), std::string::npos);
    std::string back = "vorher";
    ASSERT_TRUE(UnprotectText(stored, &back));
    EXPECT_EQ(back, clear);
  }
  EXPECT_EQ(ProtectText(""), "");
}

TEST(ProtectedText, ClearValuesReadAsTheyStandAndDamagedOnesAsNothing) {
  std::string text;
  ASSERT_TRUE(UnprotectText("alt-klar", &text));
  EXPECT_EQ(text, "alt-klar");
  EXPECT_FALSE(IsProtectedText("alt-klar"));
  ASSERT_TRUE(UnprotectText("", &text));
  EXPECT_EQ(text, "");

  // Another user's or a damaged value: the protected bytes cut short.
  std::string damaged = ProtectText("geheim");
  damaged.resize(damaged.size() / 2 / 4 * 4);
  const struct {
    const char* what;
    std::string stored;
  } cases[] = {{"not base64", "DPAPI:***"}, {"empty", "DPAPI:"}, {"no protected data", "DPAPI:Z2VoZWlt"},
               {"damaged", damaged}};
  for (const auto& c : cases) {
    text = "vorher";
    EXPECT_FALSE(UnprotectText(c.stored, &text)) << c.what;
    EXPECT_EQ(text, "") << c.what;
  }
}

}  // namespace
