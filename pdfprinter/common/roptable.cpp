// The 256 ternary raster operations: each index's Boolean function in reverse Polish notation
// (P pattern, S source, D destination; a and, o or, x exclusive or, n not) with the names of the
// common ones, and the 32-bit raster-operation code whose low word encodes that same spelling.
#include <cstdint>

#include "common/strings.h"

namespace {

struct RopEntry {
  const TCHAR* name;
  std::uint16_t encoding;
};

constexpr RopEntry kRops[256] = {
    {TEXT("0 (BLACKNESS)"), 0x0042},  // 00
    {TEXT("DPSoon"), 0x0289},  // 01
    {TEXT("DPSona"), 0x0C89},  // 02
    {TEXT("PSon"), 0x00AA},  // 03
    {TEXT("SDPona"), 0x0C88},  // 04
    {TEXT("DPon"), 0x00A9},  // 05
    {TEXT("PDSxnon"), 0x0865},  // 06
    {TEXT("PDSaon"), 0x02C5},  // 07
    {TEXT("SDPnaa"), 0x0F08},  // 08
    {TEXT("PDSxon"), 0x0245},  // 09
    {TEXT("DPna"), 0x0329},  // 0A
    {TEXT("PSDnaon"), 0x0B2A},  // 0B
    {TEXT("SPna"), 0x0324},  // 0C
    {TEXT("PDSnaon"), 0x0B25},  // 0D
    {TEXT("PDSonon"), 0x08A5},  // 0E
    {TEXT("Pn"), 0x0001},  // 0F
    {TEXT("PDSona"), 0x0C85},  // 10
    {TEXT("DSon (NOTSRCERASE)"), 0x00A6},  // 11
    {TEXT("SDPxnon"), 0x0868},  // 12
    {TEXT("SDPaon"), 0x02C8},  // 13
    {TEXT("DPSxnon"), 0x0869},  // 14
    {TEXT("DPSaon"), 0x02C9},  // 15
    {TEXT("PSDPSanaxx"), 0x5CCA},  // 16
    {TEXT("SSPxDSxaxn"), 0x1D54},  // 17
    {TEXT("SPxPDxa"), 0x0D59},  // 18
    {TEXT("SDPSanaxn"), 0x1CC8},  // 19
    {TEXT("PDSPaox"), 0x06C5},  // 1A
    {TEXT("SDPSxaxn"), 0x0768},  // 1B
    {TEXT("PSDPaox"), 0x06CA},  // 1C
    {TEXT("DSPDxaxn"), 0x0766},  // 1D
    {TEXT("PDSox"), 0x01A5},  // 1E
    {TEXT("PDSoan"), 0x0385},  // 1F
    {TEXT("DPSnaa"), 0x0F09},  // 20
    {TEXT("SDPxon"), 0x0248},  // 21
    {TEXT("DSna"), 0x0326},  // 22
    {TEXT("SPDnaon"), 0x0B24},  // 23
    {TEXT("SPxDSxa"), 0x0D55},  // 24
    {TEXT("PDSPanaxn"), 0x1CC5},  // 25
    {TEXT("SDPSaox"), 0x06C8},  // 26
    {TEXT("SDPSxnox"), 0x1868},  // 27
    {TEXT("DPSxa"), 0x0369},  // 28
    {TEXT("PSDPSaoxxn"), 0x16CA},  // 29
    {TEXT("DPSana"), 0x0CC9},  // 2A
    {TEXT("SSPxPDxaxn"), 0x1D58},  // 2B
    {TEXT("SPDSoax"), 0x0784},  // 2C
    {TEXT("PSDnox"), 0x060A},  // 2D
    {TEXT("PSDPxox"), 0x064A},  // 2E
    {TEXT("PSDnoan"), 0x0E2A},  // 2F
    {TEXT("PSna"), 0x032A},  // 30
    {TEXT("SDPnaon"), 0x0B28},  // 31
    {TEXT("SDPSoox"), 0x0688},  // 32
    {TEXT("Sn (NOTSRCCOPY)"), 0x0008},  // 33
    {TEXT("SPDSaox"), 0x06C4},  // 34
    {TEXT("SPDSxnox"), 0x1864},  // 35
    {TEXT("SDPox"), 0x01A8},  // 36
    {TEXT("SDPoan"), 0x0388},  // 37
    {TEXT("PSDPoax"), 0x078A},  // 38
    {TEXT("SPDnox"), 0x0604},  // 39
    {TEXT("SPDSxox"), 0x0644},  // 3A
    {TEXT("SPDnoan"), 0x0E24},  // 3B
    {TEXT("PSx"), 0x004A},  // 3C
    {TEXT("SPDSonox"), 0x18A4},  // 3D
    {TEXT("SPDSnaox"), 0x1B24},  // 3E
    {TEXT("PSan"), 0x00EA},  // 3F
    {TEXT("PSDnaa"), 0x0F0A},  // 40
    {TEXT("DPSxon"), 0x0249},  // 41
    {TEXT("SDxPDxa"), 0x0D5D},  // 42
    {TEXT("SPDSanaxn"), 0x1CC4},  // 43
    {TEXT("SDna (SRCERASE)"), 0x0328},  // 44
    {TEXT("DPSnaon"), 0x0B29},  // 45
    {TEXT("DSPDaox"), 0x06C6},  // 46
    {TEXT("PSDPxaxn"), 0x076A},  // 47
    {TEXT("SDPxa"), 0x0368},  // 48
    {TEXT("PDSPDaoxxn"), 0x16C5},  // 49
    {TEXT("DPSDoax"), 0x0789},  // 4A
    {TEXT("PDSnox"), 0x0605},  // 4B
    {TEXT("SDPana"), 0x0CC8},  // 4C
    {TEXT("SSPxDSxoxn"), 0x1954},  // 4D
    {TEXT("PDSPxox"), 0x0645},  // 4E
    {TEXT("PDSnoan"), 0x0E25},  // 4F
    {TEXT("PDna"), 0x0325},  // 50
    {TEXT("DSPnaon"), 0x0B26},  // 51
    {TEXT("DPSDaox"), 0x06C9},  // 52
    {TEXT("SPDSxaxn"), 0x0764},  // 53
    {TEXT("DPSonon"), 0x08A9},  // 54
    {TEXT("Dn (DSTINVERT)"), 0x0009},  // 55
    {TEXT("DPSox"), 0x01A9},  // 56
    {TEXT("DPSoan"), 0x0389},  // 57
    {TEXT("PDSPoax"), 0x0785},  // 58
    {TEXT("DPSnox"), 0x0609},  // 59
    {TEXT("DPx (PATINVERT)"), 0x0049},  // 5A
    {TEXT("DPSDonox"), 0x18A9},  // 5B
    {TEXT("DPSDxox"), 0x0649},  // 5C
    {TEXT("DPSnoan"), 0x0E29},  // 5D
    {TEXT("DPSDnaox"), 0x1B29},  // 5E
    {TEXT("DPan"), 0x00E9},  // 5F
    {TEXT("PDSxa"), 0x0365},  // 60
    {TEXT("DSPDSaoxxn"), 0x16C6},  // 61
    {TEXT("DSPDoax"), 0x0786},  // 62
    {TEXT("SDPnox"), 0x0608},  // 63
    {TEXT("SDPSoax"), 0x0788},  // 64
    {TEXT("DSPnox"), 0x0606},  // 65
    {TEXT("DSx (SRCINVERT)"), 0x0046},  // 66
    {TEXT("SDPSonox"), 0x18A8},  // 67
    {TEXT("DSPDSonoxxn"), 0x58A6},  // 68
    {TEXT("PDSxxn"), 0x0145},  // 69
    {TEXT("DPSax"), 0x01E9},  // 6A
    {TEXT("PSDPSoaxxn"), 0x178A},  // 6B
    {TEXT("SDPax"), 0x01E8},  // 6C
    {TEXT("PDSPDoaxxn"), 0x1785},  // 6D
    {TEXT("SDPSnoax"), 0x1E28},  // 6E
    {TEXT("PDSxnan"), 0x0C65},  // 6F
    {TEXT("PDSana"), 0x0CC5},  // 70
    {TEXT("SSDxPDxaxn"), 0x1D5C},  // 71
    {TEXT("SDPSxox"), 0x0648},  // 72
    {TEXT("SDPnoan"), 0x0E28},  // 73
    {TEXT("DSPDxox"), 0x0646},  // 74
    {TEXT("DSPnoan"), 0x0E26},  // 75
    {TEXT("SDPSnaox"), 0x1B28},  // 76
    {TEXT("DSan"), 0x00E6},  // 77
    {TEXT("PDSax"), 0x01E5},  // 78
    {TEXT("DSPDSoaxxn"), 0x1786},  // 79
    {TEXT("DPSDnoax"), 0x1E29},  // 7A
    {TEXT("SDPxnan"), 0x0C68},  // 7B
    {TEXT("SPDSnoax"), 0x1E24},  // 7C
    {TEXT("DPSxnan"), 0x0C69},  // 7D
    {TEXT("SPxDSxo"), 0x0955},  // 7E
    {TEXT("DPSaan"), 0x03C9},  // 7F
    {TEXT("DPSaa"), 0x03E9},  // 80
    {TEXT("SPxDSxon"), 0x0975},  // 81
    {TEXT("DPSxna"), 0x0C49},  // 82
    {TEXT("SPDSnoaxn"), 0x1E04},  // 83
    {TEXT("SDPxna"), 0x0C48},  // 84
    {TEXT("PDSPnoaxn"), 0x1E05},  // 85
    {TEXT("DSPDSoaxx"), 0x17A6},  // 86
    {TEXT("PDSaxn"), 0x01C5},  // 87
    {TEXT("DSa (SRCAND)"), 0x00C6},  // 88
    {TEXT("SDPSnaoxn"), 0x1B08},  // 89
    {TEXT("DSPnoa"), 0x0E06},  // 8A
    {TEXT("DSPDxoxn"), 0x0666},  // 8B
    {TEXT("SDPnoa"), 0x0E08},  // 8C
    {TEXT("SDPSxoxn"), 0x0668},  // 8D
    {TEXT("SSDxPDxax"), 0x1D7C},  // 8E
    {TEXT("PDSanan"), 0x0CE5},  // 8F
    {TEXT("PDSxna"), 0x0C45},  // 90
    {TEXT("SDPSnoaxn"), 0x1E08},  // 91
    {TEXT("DPSDPoaxx"), 0x17A9},  // 92
    {TEXT("SPDaxn"), 0x01C4},  // 93
    {TEXT("PSDPSoaxx"), 0x17AA},  // 94
    {TEXT("DPSaxn"), 0x01C9},  // 95
    {TEXT("DPSxx"), 0x0169},  // 96
    {TEXT("PSDPSonoxx"), 0x588A},  // 97
    {TEXT("SDPSonoxn"), 0x1888},  // 98
    {TEXT("DSxn"), 0x0066},  // 99
    {TEXT("DPSnax"), 0x0709},  // 9A
    {TEXT("SDPSoaxn"), 0x07A8},  // 9B
    {TEXT("SPDnax"), 0x0704},  // 9C
    {TEXT("DSPDoaxn"), 0x07A6},  // 9D
    {TEXT("DSPDSaoxx"), 0x16E6},  // 9E
    {TEXT("PDSxan"), 0x0345},  // 9F
    {TEXT("DPa"), 0x00C9},  // A0
    {TEXT("PDSPnaoxn"), 0x1B05},  // A1
    {TEXT("DPSnoa"), 0x0E09},  // A2
    {TEXT("DPSDxoxn"), 0x0669},  // A3
    {TEXT("PDSPonoxn"), 0x1885},  // A4
    {TEXT("PDxn"), 0x0065},  // A5
    {TEXT("DSPnax"), 0x0706},  // A6
    {TEXT("PDSPoaxn"), 0x07A5},  // A7
    {TEXT("DPSoa"), 0x03A9},  // A8
    {TEXT("DPSoxn"), 0x0189},  // A9
    {TEXT("D"), 0x0029},  // AA
    {TEXT("DPSono"), 0x0889},  // AB
    {TEXT("SPDSxax"), 0x0744},  // AC
    {TEXT("DPSDaoxn"), 0x06E9},  // AD
    {TEXT("DSPnao"), 0x0B06},  // AE
    {TEXT("DPno"), 0x0229},  // AF
    {TEXT("PDSnoa"), 0x0E05},  // B0
    {TEXT("PDSPxoxn"), 0x0665},  // B1
    {TEXT("SSPxDSxox"), 0x1974},  // B2
    {TEXT("SDPanan"), 0x0CE8},  // B3
    {TEXT("PSDnax"), 0x070A},  // B4
    {TEXT("DPSDoaxn"), 0x07A9},  // B5
    {TEXT("DPSDPaoxx"), 0x16E9},  // B6
    {TEXT("SDPxan"), 0x0348},  // B7
    {TEXT("PSDPxax"), 0x074A},  // B8
    {TEXT("DSPDaoxn"), 0x06E6},  // B9
    {TEXT("DPSnao"), 0x0B09},  // BA
    {TEXT("DSno (MERGEPAINT)"), 0x0226},  // BB
    {TEXT("SPDSanax"), 0x1CE4},  // BC
    {TEXT("SDxPDxan"), 0x0D7D},  // BD
    {TEXT("DPSxo"), 0x0269},  // BE
    {TEXT("DPSano"), 0x08C9},  // BF
    {TEXT("PSa (MERGECOPY)"), 0x00CA},  // C0
    {TEXT("SPDSnaoxn"), 0x1B04},  // C1
    {TEXT("SPDSonoxn"), 0x1884},  // C2
    {TEXT("PSxn"), 0x006A},  // C3
    {TEXT("SPDnoa"), 0x0E04},  // C4
    {TEXT("SPDSxoxn"), 0x0664},  // C5
    {TEXT("SDPnax"), 0x0708},  // C6
    {TEXT("PSDPoaxn"), 0x07AA},  // C7
    {TEXT("SDPoa"), 0x03A8},  // C8
    {TEXT("SPDoxn"), 0x0184},  // C9
    {TEXT("DPSDxax"), 0x0749},  // CA
    {TEXT("SPDSaoxn"), 0x06E4},  // CB
    {TEXT("S (SRCCOPY)"), 0x0020},  // CC
    {TEXT("SDPono"), 0x0888},  // CD
    {TEXT("SDPnao"), 0x0B08},  // CE
    {TEXT("SPno"), 0x0224},  // CF
    {TEXT("PSDnoa"), 0x0E0A},  // D0
    {TEXT("PSDPxoxn"), 0x066A},  // D1
    {TEXT("PDSnax"), 0x0705},  // D2
    {TEXT("SPDSoaxn"), 0x07A4},  // D3
    {TEXT("SSPxPDxax"), 0x1D78},  // D4
    {TEXT("DPSanan"), 0x0CE9},  // D5
    {TEXT("PSDPSaoxx"), 0x16EA},  // D6
    {TEXT("DPSxan"), 0x0349},  // D7
    {TEXT("PDSPxax"), 0x0745},  // D8
    {TEXT("SDPSaoxn"), 0x06E8},  // D9
    {TEXT("DPSDanax"), 0x1CE9},  // DA
    {TEXT("SPxDSxan"), 0x0D75},  // DB
    {TEXT("SPDnao"), 0x0B04},  // DC
    {TEXT("SDno"), 0x0228},  // DD
    {TEXT("SDPxo"), 0x0268},  // DE
    {TEXT("SDPano"), 0x08C8},  // DF
    {TEXT("PDSoa"), 0x03A5},  // E0
    {TEXT("PDSoxn"), 0x0185},  // E1
    {TEXT("DSPDxax"), 0x0746},  // E2
    {TEXT("PSDPaoxn"), 0x06EA},  // E3
    {TEXT("SDPSxax"), 0x0748},  // E4
    {TEXT("PDSPaoxn"), 0x06E5},  // E5
    {TEXT("SDPSanax"), 0x1CE8},  // E6
    {TEXT("SPxPDxan"), 0x0D79},  // E7
    {TEXT("SSPxDSxax"), 0x1D74},  // E8
    {TEXT("DSPDSanaxxn"), 0x5CE6},  // E9
    {TEXT("DPSao"), 0x02E9},  // EA
    {TEXT("DPSxno"), 0x0849},  // EB
    {TEXT("SDPao"), 0x02E8},  // EC
    {TEXT("SDPxno"), 0x0848},  // ED
    {TEXT("DSo (SRCPAINT)"), 0x0086},  // EE
    {TEXT("SDPnoo"), 0x0A08},  // EF
    {TEXT("P (PATCOPY)"), 0x0021},  // F0
    {TEXT("PDSono"), 0x0885},  // F1
    {TEXT("PDSnao"), 0x0B05},  // F2
    {TEXT("PSno"), 0x022A},  // F3
    {TEXT("PSDnao"), 0x0B0A},  // F4
    {TEXT("PDno"), 0x0225},  // F5
    {TEXT("PDSxo"), 0x0265},  // F6
    {TEXT("PDSano"), 0x08C5},  // F7
    {TEXT("PDSao"), 0x02E5},  // F8
    {TEXT("PDSxno"), 0x0845},  // F9
    {TEXT("DPo"), 0x0089},  // FA
    {TEXT("DPSnoo (PATPAINT)"), 0x0A09},  // FB
    {TEXT("PSo"), 0x008A},  // FC
    {TEXT("PSDnoo"), 0x0A0A},  // FD
    {TEXT("DPSoo"), 0x02A9},  // FE
    {TEXT("1 (WHITENESS)"), 0x0062},  // FF
};

}  // namespace

const TCHAR* GetRopName(unsigned index) { return kRops[index & 0xFF].name; }

std::uint32_t GetRop3Code(unsigned index) {
  const unsigned i = index & 0xFF;
  return (static_cast<std::uint32_t>(i) << 16) | kRops[i].encoding;
}
