// The part of a test program that runs only as a child process its own tests start. Such a body
// is registered only in the child (its environment holds the variable the parent sets), so a
// normal run neither runs it nor counts it as skipped. The parent starts the program again with
// --gtest_filter=Suite.Name.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace test {

inline bool register_child_test(const char* suite, const char* name, const char* variable, const char* file,
                                int line, void (*body)()) {
  if (!std::getenv(variable)) return false;
  class Child : public ::testing::Test {
   public:
    explicit Child(void (*body)()) : body_(body) {}
    void TestBody() override { body_(); }

   private:
    void (*body_)();
  };
  ::testing::RegisterTest(suite, name, nullptr, nullptr, file, line, [body]() -> Child* { return new Child(body); });
  return true;
}

}  // namespace test

// QF_CHILD_TEST(Suite, Name, "VARIABLE") { ... }: the child's body; gtest's assertions work in it.
#define QF_CHILD_TEST(suite, name, variable)                                                            \
  static void suite##_##name##_child_body();                                                            \
  [[maybe_unused]] static const bool suite##_##name##_child_registered = ::test::register_child_test( \
      #suite, #name, variable, __FILE__, __LINE__, &suite##_##name##_child_body);                      \
  static void suite##_##name##_child_body()
