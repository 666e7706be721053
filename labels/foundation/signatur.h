// Authenticode signatures of files the label program and its update starter run or open: whether a
// file carries a valid signature, which certificate made it, and whether that is the certificate that
// signed the running program, so that an update is taken only from the program's own publisher.
//
// The system's check (WinVerifyTrust) decides whether a signature is valid. For installer databases
// (compound files such as .msi) the digest of the contents is also computed here and compared with
// the signed one, since not every system's check recomputes it (Wine's does not).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace signatur {

// The certificate (DER) that signed the file, when the file carries a valid signature; empty when it
// carries none, the signature is not valid or the file was changed after signing.
std::string Signierzertifikat(const std::string& pfad);
// The file carries a valid signature, whoever signed it.
bool Gueltig(const std::string& pfad);
// The certificate that signed the running program's file; empty when it is not validly signed.
const std::string& Eigenes_Zertifikat();
// Signed validly with the very certificate that signed the running program.
bool Vom_eigenen_Herausgeber(const std::string& pfad);

// --- the files of an update ---
// A file that the programs later run or open, by its ending in any letter case: programs and
// libraries (.exe, .dll, .ocx, .com, .scr, .cpl, .sys), installers (.msi, .msp), scripts (.bat, .cmd,
// .vbs, .vbe, .js, .jse, .wsf, .wsh, .ps1, .hta) and help (.chm, .hlp, .pdf).
bool Signaturpflichtig(const std::string& name);
// How such a file is checked: Vom_eigenen_Herausgeber; tests replace it.
extern std::function<bool(const std::string& pfad)> Pruefung;
// The files among `namen` (plain names in `ordner`, which ends in a backslash) that must be signed and
// are not signed by the running program's publisher.
std::vector<std::string> Nicht_vom_Herausgeber(const std::string& ordner, const std::vector<std::string>& namen);

}  // namespace signatur
