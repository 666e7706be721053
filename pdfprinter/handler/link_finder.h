// Web and e-mail addresses in printed text, found for the automatic links of the PDF writer.
#pragma once

#include <string>

// The first address in the `length` bytes of text: its offset and length there and the target a
// link opens (an address without a scheme gets one). With advances, widths and a word gap above
// 0, the text is cut into words wherever a character's advance exceeds its width by at least the
// word gap (a justified line's gaps carry no space character), and each word is searched in turn.
// 1 found, 0 none.
int FindLinkInText(const char* text, int length, int* offset, int* found_length, std::string* target,
                   const double* advances, const double* widths, double word_gap);
