/*
 * Decides whether files are validly signed and by the same certificate as the running program. A
 * list of names is first narrowed by file ending, then each remaining file goes through the
 * replaceable Pruefung, which normally compares its certificate with the program's own. The
 * certificate comes from WinVerifyTrust; for compound files the digest of the contents is also
 * computed and must equal the signed one. Failures along the way end in an empty certificate,
 * which counts as not signed. The program's own certificate is determined once and kept.
 */
#include "foundation/signatur.h"

#include <windows.h>
// The lean build leaves the crypto declarations out of windows.h; the signature headers need them first.
#include <wincrypt.h>
#include <bcrypt.h>
#include <mssip.h>
#include <objbase.h>
#include <softpub.h>
#include <wintrust.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/handle.h"

namespace signatur {

namespace {

// The length -1 makes the count include the closing null, which is cut off at the end: "a.exe"
// needs 6 and leaves 5 characters. Empty text and a failed conversion both give an empty result,
// which Signierzertifikat treats as no certificate.
std::wstring breit(const std::string& text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, w.data(), n) != n) return {};
  w.resize(static_cast<std::size_t>(n - 1));
  return w;
}

// A COM interface released with the wrapper.
template <class I>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  // For handing to a call that fills the pointer. It does not release a pointer already held, so
  // use it only on an empty wrapper.
  I** put() { return &p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  I* p_ = nullptr;
};

struct Algorithmus_schliessen {
  void operator()(BCRYPT_ALG_HANDLE h) const { BCryptCloseAlgorithmProvider(h, 0); }
};
struct Hash_schliessen {
  void operator()(BCRYPT_HASH_HANDLE h) const { BCryptDestroyHash(h); }
};
using Algorithmus = base::Owned<BCRYPT_ALG_HANDLE, Algorithmus_schliessen>;
using Hashobjekt = base::Owned<BCRYPT_HASH_HANDLE, Hash_schliessen>;

// A running digest of the algorithm that a signature names by its object identifier.
class Digest {
 public:
  // A null or unlisted identifier leaves the object not ready, and so does any failing call;
  // callers see this through bereit() instead of an exception.
  explicit Digest(const char* oid) {
    static const struct {
      const char* oid;
      const wchar_t* name;
    } bekannt[] = {{szOID_OIWSEC_sha1, BCRYPT_SHA1_ALGORITHM},
                   {szOID_NIST_sha256, BCRYPT_SHA256_ALGORITHM},
                   {szOID_NIST_sha384, BCRYPT_SHA384_ALGORITHM},
                   {szOID_NIST_sha512, BCRYPT_SHA512_ALGORITHM}};
    for (const auto& b : bekannt) {
      if (!oid || std::strcmp(oid, b.oid) != 0) continue;
      BCRYPT_ALG_HANDLE a = nullptr;
      if (BCryptOpenAlgorithmProvider(&a, b.name, nullptr, 0) != 0) return;
      alg_.reset(a);
      BCRYPT_HASH_HANDLE h = nullptr;
      // With no buffer given, the system allocates the memory of the hash object itself and frees
      // it when the hash is destroyed.
      if (BCryptCreateHash(a, &h, nullptr, 0, nullptr, 0, 0) != 0) return;
      hash_.reset(h);
      DWORD laenge = 0, n = 0;
      if (BCryptGetProperty(a, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&laenge), sizeof laenge, &n, 0) == 0)
        laenge_ = laenge;
      return;
    }
  }
  bool bereit() const { return hash_ && laenge_ > 0; }
  // A failure sticks: after one failed piece every later call returns false and Ende() delivers
  // nothing, so a digest with a gap never comes out. Empty input counts as success.
  bool Dazu(const void* daten, std::size_t n) {
    if (!ok_ || !bereit()) return ok_ = false;
    if (n == 0) return true;
    ok_ = BCryptHashData(hash_.get(), static_cast<PUCHAR>(const_cast<void*>(daten)), static_cast<ULONG>(n), 0) == 0;
    return ok_;
  }
  // Call it once, after the last piece; the finished hash object takes no more data.
  std::optional<std::string> Ende() {
    if (!ok_ || !bereit()) return std::nullopt;
    std::string wert(laenge_, '\0');
    if (BCryptFinishHash(hash_.get(), reinterpret_cast<PUCHAR>(wert.data()), laenge_, 0) != 0) return std::nullopt;
    return wert;
  }

 private:
  Algorithmus alg_;
  // Declared after the provider and so destroyed first: the hash goes before the provider it was
  // created from is closed.
  Hashobjekt hash_;
  ULONG laenge_ = 0;
  bool ok_ = true;
};

// The bytes of a name as the compound file stores it (UTF-16, low byte first): the signed digest of
// an installer database takes the entries of each storage in the order of these bytes.
std::string Namensbytes(const wchar_t* name) {
  // "A" becomes the bytes 41 00 and U+0100 becomes 00 01, so U+0100 sorts before "A", although its
  // character value is larger.
  std::string b;
  for (const wchar_t* c = name; *c; ++c) {
    b += static_cast<char>(*c & 0xFF);
    b += static_cast<char>((*c >> 8) & 0xFF);
  }
  return b;
}

// The literal is split because a hex escape takes in all hex digits that follow, and the "D" would
// otherwise become part of it.
const std::wstring kSignatur = L"\x0005" L"DigitalSignature";
const std::wstring kSignatur_Ex = L"\x0005" L"MsiDigitalSignatureEx";

// False means that the stream is missing or could not be read; the caller cannot tell which.
bool Strom_lesen(IStorage* speicher, const std::wstring& name, std::string& inhalt) {
  Com<IStream> strom;
  // Compound files demand exclusive sharing for the streams opened inside them.
  if (FAILED(speicher->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, strom.put())))
    return false;
  inhalt.clear();
  char puffer[65536];
  for (;;) {
    ULONG gelesen = 0;
    const HRESULT r = strom->Read(puffer, sizeof puffer, &gelesen);
    if (FAILED(r)) return false;
    inhalt.append(puffer, gelesen);
    // A short read marks the end. A stream of exactly 65536 bytes needs a second read, which
    // delivers 0 bytes.
    if (gelesen < sizeof puffer) return true;
  }
}

// Feeds the storage's streams and storages to the digest as the installer's signature covers them:
// every entry in the order of its name's bytes (a name that begins another one first), the contents
// of each non-empty stream, each storage's entries in turn, and after them the storage's class id.
// At the top the signature's own streams are left out.
bool Speicher_hashen(IStorage* speicher, bool oben, Digest& digest, int tiefe) {
  // Limits the recursion for deeply nested files. The top has depth 0, so depth 32 is still read
  // and depth 33 makes the whole digest fail.
  if (tiefe > 32) return false;
  struct Eintrag {
    std::wstring name;
    std::string bytes;
    DWORD typ;
  };
  std::vector<Eintrag> eintraege;
  {
    Com<IEnumSTATSTG> liste;
    if (FAILED(speicher->EnumElements(0, nullptr, 0, liste.put()))) return false;
    STATSTG st;
    ULONG n = 0;
    while (liste->Next(1, &st, &n) == S_OK && n == 1) {
      if (st.pwcsName) {
        eintraege.push_back({st.pwcsName, Namensbytes(st.pwcsName), st.type});
        // The enumerator allocates the name and the caller must free it; the entry above already
        // holds its own copy.
        CoTaskMemFree(st.pwcsName);
      }
    }
  }
  // std::string compares its characters as unsigned bytes and puts a shorter name before a longer
  // one that begins with it, which is exactly the order needed.
  std::sort(eintraege.begin(), eintraege.end(), [](const Eintrag& a, const Eintrag& b) { return a.bytes < b.bytes; });
  for (const Eintrag& e : eintraege) {
    // The signature cannot cover itself, and the second stream was already added by
    // Installerdigest. Deeper down, streams of these names count as ordinary contents.
    if (oben && (e.name == kSignatur || e.name == kSignatur_Ex)) continue;
    if (e.typ == STGTY_STREAM) {
      std::string inhalt;
      if (!Strom_lesen(speicher, e.name, inhalt) || !digest.Dazu(inhalt.data(), inhalt.size())) return false;
    } else if (e.typ == STGTY_STORAGE) {
      Com<IStorage> unter;
      if (FAILED(speicher->OpenStorage(e.name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                       unter.put())) ||
          !Speicher_hashen(unter.operator->(), false, digest, tiefe + 1))
        return false;
    }
  }
  STATSTG selbst{};
  // STATFLAG_NONAME keeps the call from allocating a name that would have to be freed.
  if (FAILED(speicher->Stat(&selbst, STATFLAG_NONAME))) return false;
  return digest.Dazu(&selbst.clsid, sizeof selbst.clsid);
}

// The digest of an installer database's contents by the signature's algorithm; nothing when the file
// cannot be read as one.
std::optional<std::string> Installerdigest(const std::wstring& pfad, const char* oid) {
  Digest digest(oid);
  if (!digest.bereit()) return std::nullopt;
  Com<IStorage> wurzel;
  if (FAILED(StgOpenStorage(pfad.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, wurzel.put())))
    return std::nullopt;
  // The digest of the entries' dates and names, when the signer stored one, comes first.
  std::string vorab;
  // A file without this stream is no error; the digest then starts with the entries themselves.
  if (Strom_lesen(wurzel.operator->(), kSignatur_Ex, vorab) && !digest.Dazu(vorab.data(), vorab.size()))
    return std::nullopt;
  if (!Speicher_hashen(wurzel.operator->(), true, digest, 0)) return std::nullopt;
  return digest.Ende();
}

// The signed digest and its algorithm from the signature's content.
struct Signierter_Digest {
  std::string oid, wert;
};
// Returns copies, because the provider data belongs to the verification state and ends with it.
// The digest is raw bytes and may contain zeros, hence the explicit length.
std::optional<Signierter_Digest> Signierter_Digest_aus(CRYPT_PROVIDER_DATA* daten) {
  if (!daten || !daten->pPDSip || !daten->pPDSip->psIndirectData) return std::nullopt;
  const SIP_INDIRECT_DATA* d = daten->pPDSip->psIndirectData;
  if (!d->DigestAlgorithm.pszObjId || !d->Digest.pbData || d->Digest.cbData == 0) return std::nullopt;
  return Signierter_Digest{d->DigestAlgorithm.pszObjId,
                           std::string(reinterpret_cast<const char*>(d->Digest.pbData), d->Digest.cbData)};
}

class Com_Sitzung {
 public:
  // S_FALSE, for a thread already initialised, also counts as success and needs its own
  // CoUninitialize. If the thread runs in another mode the call fails, COM is usable all the same,
  // and nothing may be undone.
  Com_Sitzung() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~Com_Sitzung() {
    if (ok_) CoUninitialize();
  }
  Com_Sitzung(const Com_Sitzung&) = delete;
  Com_Sitzung& operator=(const Com_Sitzung&) = delete;

 private:
  bool ok_;
};

}  // namespace

std::string Signierzertifikat(const std::string& pfad) {
  const std::wstring datei = breit(pfad);
  if (datei.empty()) return {};
  WINTRUST_FILE_INFO info{};
  info.cbStruct = sizeof info;
  // Only the pointer is stored, so the wide path must live until the closing WinVerifyTrust call.
  info.pcwszFilePath = datei.c_str();
  WINTRUST_DATA daten{};
  daten.cbStruct = sizeof daten;
  daten.dwUIChoice = WTD_UI_NONE;
  daten.fdwRevocationChecks = WTD_REVOKE_NONE;
  daten.dwUnionChoice = WTD_CHOICE_FILE;
  daten.pFile = &info;
  // Keeps the verification state alive after the call, since the certificate and the signed digest
  // are read from it below.
  daten.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID aktion = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // INVALID_HANDLE_VALUE as the window tells the system that no user is there to be asked.
  const LONG ergebnis = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &aktion, &daten);

  std::string zertifikat;
  if (ergebnis == ERROR_SUCCESS) {
    CRYPT_PROVIDER_DATA* zustand = WTHelperProvDataFromStateData(daten.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signierer = zustand ? WTHelperGetProvSignerFromChain(zustand, 0, FALSE, 0) : nullptr;
    // Index 0 of the chain is the signer's own certificate; the issuers follow it. These pointers
    // belong to the state and are not freed here.
    CRYPT_PROVIDER_CERT* cert = signierer ? WTHelperGetProvCertFromChain(signierer, 0) : nullptr;
    if (cert && cert->pCert && cert->pCert->pbCertEncoded)
      zertifikat.assign(reinterpret_cast<const char*>(cert->pCert->pbCertEncoded), cert->pCert->cbCertEncoded);
    // A compound file's contents are compared with the signed digest here as well.
    if (!zertifikat.empty()) {
      Com_Sitzung com;
      if (StgIsStorageFile(datei.c_str()) == S_OK) {
        const auto signiert = Signierter_Digest_aus(zustand);
        const auto berechnet = signiert ? Installerdigest(datei, signiert->oid.c_str()) : std::nullopt;
        // A computed digest exists only if the signed one was found, so testing it first also
        // protects the access to `signiert`.
        if (!berechnet || *berechnet != signiert->wert) zertifikat.clear();
      }
    }
  }
  // Frees the state and must run after a failed verification too. Do not return between the two
  // calls.
  daten.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &aktion, &daten);
  return zertifikat;
}

bool Gueltig(const std::string& pfad) { return !Signierzertifikat(pfad).empty(); }

// Determined on the first call and then kept for the life of the process, an empty result
// included.
const std::string& Eigenes_Zertifikat() {
  static const std::string zertifikat = [] {
    std::wstring pfad(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = GetModuleFileNameW(nullptr, pfad.data(), static_cast<DWORD>(pfad.size()));
      if (n == 0) return std::string();
      // A result equal to the buffer size means that the path was cut off, so the buffer doubles
      // from 260 to 520 and so on until the path fits.
      if (n < pfad.size()) {
        pfad.resize(n);
        break;
      }
      pfad.resize(pfad.size() * 2);
    }
    const int n = WideCharToMultiByte(CP_ACP, 0, pfad.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string ansi(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, pfad.c_str(), -1, ansi.data(), n, nullptr, nullptr);
    ansi.resize(static_cast<std::size_t>(n - 1));
    return Signierzertifikat(ansi);
  }();
  return zertifikat;
}

bool Vom_eigenen_Herausgeber(const std::string& pfad) {
  const std::string& eigenes = Eigenes_Zertifikat();
  // Without the test for empty, an unsigned program would accept every unsigned file, because two
  // empty certificates are equal. The full certificates are compared, so another certificate of
  // the same publisher does not match.
  return !eigenes.empty() && Signierzertifikat(pfad) == eigenes;
}

bool Signaturpflichtig(const std::string& name) {
  static const char* const endungen[] = {".exe", ".dll", ".ocx", ".com", ".scr", ".cpl", ".sys",  // programs
                                         ".msi", ".msp",                                         // installers
                                         ".bat", ".cmd", ".vbs", ".vbe", ".js",  ".jse", ".wsf", ".wsh",
                                         ".ps1", ".hta",                                         // scripts
                                         ".chm", ".hlp", ".pdf"};                                // help
  for (const char* e : endungen) {
    const std::size_t n = std::strlen(e);
    // The length test keeps the pointer from landing before the start of the name. Only the end
    // counts: "SETUP.EXE" matches, "setup.exe.txt" does not.
    if (name.size() >= n && _stricmp(name.c_str() + name.size() - n, e) == 0) return true;
  }
  return false;
}

std::function<bool(const std::string& pfad)> Pruefung = Vom_eigenen_Herausgeber;

// Folder and name are joined without a separator. An empty result means no objections; if Pruefung
// is empty, every file that needs a signature is reported. The order of the names is kept.
std::vector<std::string> Nicht_vom_Herausgeber(const std::string& ordner, const std::vector<std::string>& namen) {
  std::vector<std::string> ohne;
  for (const auto& name : namen)
    if (Signaturpflichtig(name) && !(Pruefung && Pruefung(ordner + name))) ohne.push_back(name);
  return ohne;
}

}  // namespace signatur
