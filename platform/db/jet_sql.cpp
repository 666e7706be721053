/*
 * Turns one statement of the Access dialect into the statements SQLite runs for it. Tokenize cuts
 * the text into tokens, TranslateJet rewrites some of them in place, and Join puts them together
 * again, so that blanks and unknown words come out as written. The passes look at the statement
 * through a list of the positions of its non-blank tokens; dropped tokens are emptied and stay in
 * the list, which keeps those positions valid. The main pass has to run first, as the ALTER TABLE
 * step recognises a clock default by the Raw token it leaves. Output is written at the very end,
 * so an error leaves the result empty.
 */
#include "db/jet_sql.h"

#include <cctype>
#include <cstdio>

namespace db {

namespace {

// Gives the local time as "yyyy-mm-dd hh:mm:ss", the form in which dates are stored, so both
// compare as text. The ALTER TABLE step looks for "now" in this text.
const char kNowSql[] = "datetime('now','localtime')";

// Raw marks finished SQL: Join writes it unchanged, and Is and IsPunct no longer match it.
struct Token {
  enum class Kind { Word, Name, String, Number, Date, Space, Punct, Raw };
  Kind kind;
  std::string text;  // Word, Number, Punct, Raw, Space: as written; Name: without brackets; String: content
};

// Bytes from 0x80 up count as letters, so a name with umlauts stays one word.
bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// Compares without regard to case, but only the token is raised to capitals, so the word has to be
// passed in capitals. Names in brackets do not match: [Date] stays a column.
bool Is(const Token& t, const char* word) {
  if (t.kind != Token::Kind::Word) return false;
  std::size_t i = 0;
  for (; word[i]; ++i) {
    if (i >= t.text.size() ||
        std::toupper(static_cast<unsigned char>(t.text[i])) != static_cast<unsigned char>(word[i]))
      return false;
  }
  return i == t.text.size();
}

bool IsPunct(const Token& t, char c) { return t.kind == Token::Kind::Punct && t.text.size() == 1 && t.text[0] == c; }

Error SyntaxError(std::string text) { return Error{err::kErrorsInCommand, std::move(text), "Microsoft JET Database Engine"}; }

// Splits the text without loss except for the quoting of strings, names and dates. An unclosed
// string, bracket or number sign is an error at once.
Error Tokenize(std::string_view s, std::vector<Token>& out) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t start = i;
    if (std::isspace(c)) {
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      out.push_back({Token::Kind::Space, std::string(s.substr(start, i - start))});
    } else if (c == '\'' || c == '"') {
      std::string content;
      ++i;
      for (;;) {
        if (i >= s.size()) return SyntaxError("Syntax error in string in query expression.");
        if (s[i] == static_cast<char>(c)) {
          // A doubled quote stands for one: 'a''b' has the content a'b. The other kind of quote is
          // plain content, so "it's" needs no doubling.
          if (i + 1 < s.size() && s[i + 1] == static_cast<char>(c)) {
            content += static_cast<char>(c);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        content += s[i++];
      }
      out.push_back({Token::Kind::String, std::move(content)});
    } else if (c == '[' || c == '`') {
      char close = c == '[' ? ']' : '`';
      // The first closing sign ends the name; there is no way to escape it inside.
      std::size_t end = s.find(close, i + 1);
      if (end == std::string_view::npos) return SyntaxError("Invalid bracketing of name.");
      out.push_back({Token::Kind::Name, std::string(s.substr(i + 1, end - i - 1))});
      i = end + 1;
    } else if (c == '#') {
      std::size_t end = s.find('#', i + 1);
      if (end == std::string_view::npos) return SyntaxError("Syntax error in date in query expression.");
      out.push_back({Token::Kind::Date, std::string(s.substr(i + 1, end - i - 1))});
      i = end + 1;
    } else if (IsWordStart(c)) {
      while (i < s.size() && IsWordChar(static_cast<unsigned char>(s[i]))) ++i;
      out.push_back({Token::Kind::Word, std::string(s.substr(start, i - start))});
    } else if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
      out.push_back({Token::Kind::Number, std::string(s.substr(start, i - start))});
    } else {
      out.push_back({Token::Kind::Punct, std::string(1, s[i++])});
    }
  }
  return {};
}

std::string QuoteName(const std::string& name) { return "[" + name + "]"; }

std::string QuoteText(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Strings come out between apostrophes whatever quotes they had, because SQLite takes text between
// double quotes as a name first. Names from backquotes come out in brackets.
std::string Join(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    switch (t.kind) {
      case Token::Kind::Name:
        out += QuoteName(t.text);
        break;
      case Token::Kind::String:
        out += QuoteText(t.text);
        break;
      default:
        out += t.text;
    }
  }
  return out;
}

// Indices of the tokens that are not blanks, to look at a statement word by word.
std::vector<std::size_t> Significant(const std::vector<Token>& tokens) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Token::Kind::Space) out.push_back(i);
  }
  return out;
}

bool IsNameToken(const Token& t) { return t.kind == Token::Kind::Word || t.kind == Token::Kind::Name; }

// Days since 30.12.1899 from the text between number signs: "yyyy-mm-dd", "m/d/yyyy" (the order
// Access uses in statements), either with a time "hh:nn[:ss]", or a time alone.
bool ParseDateLiteral(const std::string& text, double& days) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, n = 0;
  const char* p = text.c_str();
  while (*p == ' ') ++p;
  bool have_date = false;
  if (std::sscanf(p, "%d-%d-%d%n", &y, &mo, &d, &n) == 3) {
    // For 12/24/2026 the first scan reads 12 and stops at the slash, so the second one sets all
    // three fields anew.
    have_date = true;
  } else if (std::sscanf(p, "%d/%d/%d%n", &mo, &d, &y, &n) == 3) {
    have_date = true;
  }
  if (have_date) p += n;
  while (*p == ' ') ++p;
  if (*p) {
    n = 0;
    int got = std::sscanf(p, "%d:%d:%d%n", &h, &mi, &sec, &n);
    // 08:30 fills only two of three fields, so seconds and length are cleared and the short form
    // is tried.
    if (got < 3) {
      sec = 0;
      n = 0;
      if (std::sscanf(p, "%d:%d%n", &h, &mi, &n) != 2) return false;
    }
    p += n;
    while (*p == ' ') ++p;
    if (*p) return false;
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59) return false;
  }
  if (!have_date) {
    // Without a date there has to be a time, so blank text between the number signs is refused
    // here. 08:30 gives 30600 / 86400, about 0.354 days.
    if (text.find(':') == std::string::npos) return false;
    days = (h * 3600 + mi * 60 + sec) / 86400.0;
    return true;
  }
  Value v = Value::Date(y, mo, d, h, mi, sec);
  // A date that is not in the calendar, such as 2026-13-01, comes back as null.
  if (v.IsNull()) return false;
  days = v.number();
  return true;
}

}  // namespace

Error TranslateJet(std::string_view jet, std::vector<std::string>& out) {
  out.clear();
  std::vector<Token> t;
  if (Error e = Tokenize(jet, t)) return e;

  // One statement: a ";" may only close it.
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!IsPunct(t[i], ';')) continue;
    for (std::size_t j = i + 1; j < t.size(); ++j) {
      if (t[j].kind != Token::Kind::Space && !IsPunct(t[j], ';'))
        return SyntaxError("Characters found after end of SQL statement.");
    }
    // The semicolon is cut off as well, because a LIMIT may still be put at the end. One inside a
    // string is part of that token and does not count.
    t.resize(i);
    break;
  }

  std::string limit;
  std::vector<std::string> after;  // statements that follow the translated one
  std::vector<std::size_t> sig = Significant(t);
  // Past the end this gives a shared blank token that matches no word, so looking ahead needs no
  // bounds check. Assign through it only after a check that has matched a real token, or the
  // shared one changes.
  auto at = [&](std::size_t k) -> Token& {
    static Token none{Token::Kind::Space, ""};
    return k < sig.size() ? t[sig[k]] : none;
  };
  // A dropped word takes the blank before it along.
  auto drop = [&](std::size_t k) {
    t[sig[k]] = Token{Token::Kind::Raw, ""};
    if (sig[k] > 0 && t[sig[k] - 1].kind == Token::Kind::Space) t[sig[k] - 1].text.clear();
  };

  const bool create_table = Is(at(0), "CREATE") && Is(at(1), "TABLE");
  const bool alter_table = Is(at(0), "ALTER") && Is(at(1), "TABLE");

  for (std::size_t k = 0; k < sig.size(); ++k) {
    Token& tok = t[sig[k]];
    if (tok.kind == Token::Kind::Date) {
      double days = 0;
      if (!ParseDateLiteral(tok.text, days))
        return SyntaxError("Syntax error in date in query expression '#" + tok.text + "#'.");
      // As a String token it gets its quotes from Join: #1950-03-07# becomes '1950-03-07
      // 00:00:00'.
      tok = Token{Token::Kind::String, IsoDateText(days)};
    } else if (Is(tok, "NOW") || Is(tok, "DATE")) {
      const bool now = Is(tok, "NOW");
      const bool call = IsPunct(at(k + 1), '(') && IsPunct(at(k + 2), ')');
      const bool as_default = k > 0 && Is(at(k - 1), "DEFAULT");
      if (!call && !(now && as_default)) continue;  // a column or type of that name
      std::string sql = now ? kNowSql : "(date('now','localtime')||' 00:00:00')";
      // SQLite accepts an expression as a default only in parentheses.
      if (as_default) sql = "(" + sql + ")";
      tok = Token{Token::Kind::Raw, sql};
      if (call) {
        drop(k + 1);
        drop(k + 2);
        k += 2;
      }
    } else if (Is(tok, "LIKE") && at(k + 1).kind == Token::Kind::String) {
      for (char& c : at(k + 1).text) {
        if (c == '*') c = '%';
        else if (c == '?') c = '_';
      }
    } else if (Is(tok, "TOP") && k > 0 && (Is(at(k - 1), "SELECT") || Is(at(k - 1), "DISTINCT") || Is(at(k - 1), "ALL")) &&
               at(k + 1).kind == Token::Kind::Number) {
      limit = " LIMIT " + at(k + 1).text;
      drop(k);
      drop(k + 1);
      ++k;
    } else if (IsPunct(tok, '&')) {
      tok.text = "||";
    } else if ((create_table || alter_table) && (Is(tok, "AUTOINCREMENT") || Is(tok, "COUNTER")) && k > 0 &&
               IsNameToken(at(k - 1))) {
      tok = Token{Token::Kind::Raw, "INTEGER PRIMARY KEY AUTOINCREMENT"};
      // A seed and step, "(1,1)", has no counterpart; numbering starts at 1.
      if (IsPunct(at(k + 1), '(')) {
        std::size_t j = k + 1;
        while (j < sig.size() && !IsPunct(at(j), ')')) drop(j++);
        if (j < sig.size()) drop(j);
        k = j;
      }
      // The replacement already names the primary key and SQLite refuses a second one on the same
      // column. Here k stands on the type or on the closing bracket of its seed.
      if (Is(at(k + 1), "PRIMARY") && Is(at(k + 2), "KEY")) {
        drop(k + 1);
        drop(k + 2);
        k += 2;
      }
    }
  }

  // Index names belong to their table in Access and to the database here.
  const bool create_index = Is(at(0), "CREATE") && (Is(at(1), "INDEX") || (Is(at(1), "UNIQUE") && Is(at(2), "INDEX")));
  if (create_index) {
    // Position of the index name, one further on when UNIQUE stands before INDEX.
    std::size_t n = Is(at(1), "INDEX") ? 2 : 3;
    if (IsNameToken(at(n)) && Is(at(n + 1), "ON") && IsNameToken(at(n + 2))) {
      bool primary = false;
      for (std::size_t k = n + 3; k < sig.size(); ++k) {
        // SQLite has no such options, so all from WITH on is dropped; PRIMARY is remembered, while
        // IGNORE NULL just goes.
        if (Is(at(k), "WITH")) {
          for (std::size_t j = k; j < sig.size(); ++j) {
            if (Is(at(j), "PRIMARY")) primary = true;
            drop(j);
          }
          break;
        }
      }
      // Index INDEXNAME on Kunden becomes Kunden_INDEXNAME. The DROP INDEX case below has to build
      // the name the same way, or it would not find the index.
      at(n) = Token{Token::Kind::Name, at(n + 2).text + "_" + at(n).text};
      if (primary && n == 2) at(1) = Token{Token::Kind::Raw, "UNIQUE INDEX"};
    }
  } else if (Is(at(0), "DROP") && Is(at(1), "INDEX") && IsNameToken(at(2)) && Is(at(3), "ON") && IsNameToken(at(4))) {
    at(2) = Token{Token::Kind::Name, at(4).text + "_" + at(2).text};
    drop(3);
    drop(4);
  }

  // SQLite adds no column whose default is not constant: the clock's value comes from a trigger.
  if (alter_table && IsNameToken(at(2)) && Is(at(3), "ADD")) {
    // Position of the column's name, as the word COLUMN may be left out.
    std::size_t c = Is(at(4), "COLUMN") ? 5 : 4;
    for (std::size_t k = c + 1; k + 1 < sig.size(); ++k) {
      if (Is(at(k), "DEFAULT") && at(k + 1).kind == Token::Kind::Raw && at(k + 1).text.find("now") != std::string::npos &&
          IsNameToken(at(c))) {
        const std::string table = at(2).text, column = at(c).text;
        // Copied before the drop, which empties the token.
        const std::string value = at(k + 1).text;
        drop(k);
        drop(k + 1);
        // The trigger fills the column in new rows that leave it null, also when null is given
        // explicitly. Rows already in the table keep their null.
        after.push_back("CREATE TRIGGER " + QuoteName(table + "_" + column + "_default") + " AFTER INSERT ON " +
                        QuoteName(table) + " WHEN NEW." + QuoteName(column) + " IS NULL BEGIN UPDATE " +
                        QuoteName(table) + " SET " + QuoteName(column) + " = " + value +
                        " WHERE rowid = NEW.rowid; END");
        break;
      }
    }
  }

  out.push_back(Join(t) + limit);
  for (std::string& s : after) out.push_back(std::move(s));
  return {};
}

}  // namespace db
