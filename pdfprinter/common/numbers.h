// Sums, comparisons and fills over plain arrays, and small integer and angle arithmetic (both builds).
#pragma once
#include <windows.h>

// The sum kept in 16 bits (two identical forms).
short SumShorts(const short* values, int count);
short SumShorts2(const short* values, int count);
// Three identical forms.
int SumInts(const int* values, int count);
int SumInts2(const int* values, int count);
int SumInts3(const int* values, int count);
double SumDoubles(const double* values, int count);
// 1 when no pair of elements differs (doubles: none compares as less or greater).
int EqualInts(const int* a, const int* b, int count);
int EqualDoubles(const double* a, const double* b, int count);
short* FillShorts(short* buffer, short value, int count);
int* FillInts(int* buffer, int value, int count);
// (a x b + c - 1) / c with b and c taken as 16-bit unsigned values, in 32-bit signed arithmetic;
// 0 when c is 0.
int MulDivCeil(int a, int b, int c);
// The square root of a^2 + b^2 (32-bit products), cut to an integer.
int Hypot(int a, int b);
// Sine and cosine; one below 1e-6 in magnitude becomes 0 and the other +1 or -1 by its sign.
void GetSinCos(double angle, double* sine, double* cosine);
// A random number from low to high by the run-time library's generator.
short RandomInRange(short low, short high);
