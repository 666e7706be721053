// Values of record-set fields, errors as values, the codes callers test for.
#pragma once

#include <string>
#include <utility>

namespace db {

// A failure as the forms runtime reports it: a numbered error with a text. Number 0 is success.
struct Error {
  long Number = 0;
  std::string Description;
  std::string Source;

  bool ok() const { return Number == 0; }
  explicit operator bool() const { return Number != 0; }  // true when something failed
};

// Error numbers callers compare against.
namespace err {
constexpr long kUnspecified = -2147467259;      // 0x80004005, connection failures among others
constexpr long kErrorsInCommand = -2147217900;  // 0x80040E14, the server refused the statement
constexpr long kNoSuchTable = -2147217865;      // 0x80040E37
constexpr long kDeletedRow = -2147217885;       // 0x80040E23, the current row was deleted
constexpr long kInvalidArgument = 3001;
constexpr long kNoCurrentRecord = 3021;         // BOF or EOF, or no row at all
constexpr long kItemNotFound = 3265;            // no field of that name or index
constexpr long kObjectClosed = 3704;
constexpr long kObjectOpen = 3705;
constexpr long kProviderNotFound = 3706;
}  // namespace err

// A field value: null, text in the ANSI code page, a number, a date, or the bytes of a binary column.
// Dates are held as the forms runtime holds them: days since 30.12.1899, the time as the fraction.
class Value {
 public:
  enum class Kind { Null, Text, Number, Binary, Date };

  Value() = default;
  static Value Text(std::string text) { return Value(Kind::Text, std::move(text), 0); }
  static Value Number(double number) { return Value(Kind::Number, {}, number); }
  static Value Binary(std::string bytes) { return Value(Kind::Binary, std::move(bytes), 0); }
  static Value Date(double days) { return Value(Kind::Date, {}, days); }
  // From calendar parts; a null value when they name no date.
  static Value Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  // The text or the bytes; empty for null and numbers.
  const std::string& bytes() const { return text_; }
  double number() const { return number_; }  // also the days of a date

  // The value as a bound label shows it: null as "", numbers in the user locale without grouping
  // ("12,5" on a German system), dates in the user's short date form with the time when it is not
  // midnight ("24.12.2026 08:30:00", "24.12.2026"), text and bytes as they are.
  std::string ToText() const;

  friend bool operator==(const Value& a, const Value& b) {
    return a.kind_ == b.kind_ && a.text_ == b.text_ && a.number_ == b.number_;
  }

 private:
  Value(Kind kind, std::string text, double number) : kind_(kind), text_(std::move(text)), number_(number) {}
  Kind kind_ = Kind::Null;
  std::string text_;
  double number_ = 0;
};

// A date from a database's text of a date, a time or both: "2026-12-24", "08:30:00",
// "2026-12-24 08:30:00", perhaps with fractions of a second, which are dropped. What does not parse
// stays text.
Value ParseDateText(const std::string& text);

// A date as databases read it in statements, whatever the user's locale: "yyyy-mm-dd hh:nn:ss".
std::string IsoDateText(double days);

}  // namespace db
