// Searches in 8-bit texts that never match the trail byte of a double-byte character.
//
// The searches take a flag: below 0 follows the system's double-byte setting (DbcsEnabled), 0
// searches plain bytes, anything else searches character by character. A character is one byte,
// or a lead byte (high 8 bits) with its trail byte (low 8 bits).
#pragma once

#include <windows.h>

#include <cstddef>

char* StrChrDbcs(const char* text, unsigned ch, int dbcs);
char* StrRChrDbcs(const char* text, unsigned ch, int dbcs);
char* StrPBrkDbcs(const char* text, const char* set, int dbcs);
char* StrStrDbcs(const char* text, const char* sub, int dbcs);
// The plain library searches in the same shape (no double-byte handling).
std::size_t StrCSpnDbcs(const char* text, const char* set, int dbcs);
std::size_t StrSpnDbcs(const char* text, const char* set, int dbcs);
char* StrTokDbcs(char* text, const char* delimiters, int dbcs);

// Whether the byte starts a double-byte character under the flag's rule.
bool IsLeadByteFor(unsigned char byte, int dbcs);
