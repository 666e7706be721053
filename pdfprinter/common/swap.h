// Exchanges of two values, memory blocks or bit fields in place.
#pragma once

#include <windows.h>

#include <cstdint>

// Swaps of two values in place.
void SwapBytes(std::uint8_t* a, std::uint8_t* b);
void SwapChars(char* a, char* b);
void SwapShorts(std::int16_t* a, std::int16_t* b);
void SwapWords(std::uint16_t* a, std::uint16_t* b);
void SwapLongs(std::int32_t* a, std::int32_t* b);
void SwapInts(int* a, int* b);
void SwapDwords(std::uint32_t* a, std::uint32_t* b);
void SwapMemory(void* a, void* b, int length);
// Exchanges the field of width bits at bit position pos_a of *a (0 = most significant bit) with
// the field at pos_b of *b; the other bits stay.
void SwapBitFields(std::uint8_t* a, int pos_a, std::uint8_t* b, int pos_b, int width);
