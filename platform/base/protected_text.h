// Secrets kept in settings (database and PDF passwords) are stored protected for the Windows user
// (CryptProtectData), as "DPAPI:" followed by the protected bytes in base64, never in the clear.
// Values that older versions wrote in the clear still read as they stand; their readers store them
// protected right away. A protected value that cannot be opened (another user's, another
// machine's, damaged) reads as nothing: callers must not fall back to anything else.
#pragma once

#include <string>
#include <string_view>

// The stored form of a text; empty for an empty text and when the system cannot protect it.
std::string ProtectText(std::string_view clear);
// The text of a stored value: a value in the clear as it stands. False (and clear emptied) when a
// protected value cannot be opened.
bool UnprotectText(std::string_view stored, std::string* clear);
// Whether a stored value is in the protected form.
bool IsProtectedText(std::string_view stored);
