// The Access (Jet 4.0) dialect of SQL as the local database engine understands it.
//
// The programs send their statements in the dialect of the Access provider; the local engine is
// SQLite. Translate rewrites the features of that dialect which SQLite reads differently or not at
// all, and leaves everything else as written:
// - AUTOINCREMENT and COUNTER as a column type become an automatically numbered integer key;
// - DEFAULT NOW (with or without parentheses) and the functions Now() and Date() read the local clock;
//   a column with DEFAULT NOW added by ALTER TABLE gets its value from a trigger, as SQLite adds no
//   column with a default that is not constant;
// - date literals between number signs (#2026-12-24#, #12/24/2026 08:30:00#) become the engine's
//   text of a date, "2026-12-24 00:00:00", which is also how dates are stored;
// - text between double quotes is a text literal, as in Access;
// - the pattern of Like may use * and ? (one character) next to % and _;
// - SELECT TOP n becomes a LIMIT;
// - & joins texts;
// - CREATE INDEX ... WITH PRIMARY makes a unique index; index names belong to their table, as in Access.
// A statement is one statement: text after a closing ";" is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/value.h"

namespace db {

// The engine's statements for one statement of the dialect, in order of execution.
Error TranslateJet(std::string_view jet, std::vector<std::string>& out);

}  // namespace db
