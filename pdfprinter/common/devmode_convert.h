// The platform's settings record in its two forms, 8-bit (156 public bytes) and UTF-16 (220),
// with whatever private bytes follow the public part kept unchanged. Records are given with the
// number of bytes the caller holds; a record whose sizes claim more is not valid.
#pragma once

#include <windows.h>

#include <vector>

// The other form, or empty when the record is not a valid record of its form.
std::vector<BYTE> DevModeAToW(const DEVMODEA* record, DWORD available);
std::vector<BYTE> DevModeWToA(const DEVMODEW* record, DWORD available);
bool IsValidDevModeA(const DEVMODEA* record, DWORD available);
bool IsValidDevModeW(const DEVMODEW* record, DWORD available);
// Both valid 8-bit records with equal sizes, names (as texts), public fields and private bytes.
bool DevModesEqual(const DEVMODEA* a, DWORD a_available, const DEVMODEA* b, DWORD b_available);
