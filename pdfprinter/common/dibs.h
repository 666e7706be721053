// Packed device-independent bitmaps (header, colour table, pixel rows padded to 4 bytes) and
// their palettes; colours in the platform's 0x00BBGGRR form (both builds).
#pragma once
#include <windows.h>

// Palette entries (2^bits below 16 bits per pixel, else 0), colour-table bytes (4 per entry, 12
// for 16-bit bit fields), bytes of a pixel row and of the whole image (the header's size for
// compressed bitmaps). Every output may be null.
void GetDibInfo(const BITMAPINFOHEADER* header, int* entries, int* table_bytes, int* row_bytes, int* image_bytes);
// The same with the row and image sizes replaced by the overrides that are not 0.
void GetDibInfoEx(const BITMAPINFOHEADER* header, int row_override, int image_override, int* entries,
                  int* table_bytes, int* row_bytes, int* image_bytes);
// Pixel x of a row of 1, 2, 4 or 8 bits per pixel, the leftmost pixel in the highest bits.
int GetPixelIndex(int bits_per_pixel, const BYTE* row, int x);
// ORs `index` (not masked) into pixel x.
void OrPixelIndex(int bits_per_pixel, BYTE* row, int x, int index);
// How many different palette entries the pixels use; `flags` holds one byte per palette entry.
int CountUsedColors(const BITMAPINFOHEADER* header, const BYTE* pixels, BYTE* flags);
// 1 for 8 bits per pixel with entry i holding blue = green = red = i for all 256 entries.
int IsGrayPalette(const BITMAPINFOHEADER* dib);
// The first entry with the colour's red, green and blue, or -1.
int FindPaletteColor(const RGBQUAD* entries, int count, COLORREF colour);
void InvertBytes(BYTE* buffer, int count);
// Complements the image bytes behind header and colour table.
void InvertDibBits(BITMAPINFOHEADER* dib);
// Complements the image bytes and swaps palette entries 0 and 1: the picture looks the same.
void InvertMonoDib(BITMAPINFOHEADER* dib);
// The same for a header with its palette and a separate pixel buffer.
void InvertMonoDibTo(BITMAPINFOHEADER* header, BYTE* pixels);
// Three colour bytes all 0, or all 255.
int IsBlackRgb(const BYTE* colour);
int IsBlackRgbBytes(const BYTE* colour);
int IsWhiteRgb(const BYTE* colour);
int IsWhiteRgbBytes(const BYTE* colour);
