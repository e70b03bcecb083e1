// The design password of a form and the kernel's text scrambler.
//
// A form file keeps its design password in a 9-byte field. The password is never kept
// there in a form that gives it back: the field holds a marker byte, a random salt and
// the start of a slow salted hash (PBKDF2 with HMAC-SHA-256), so that reading a form
// file tells nothing but whether a guess is right, and each guess costs the hash. An
// empty password is an all-zero field, as before.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <cstring>

#include "platform/appkrn/appkrn_formed.h"

namespace {

constexpr BYTE kMarker = 0x01;
constexpr int kSaltBytes = 2;
constexpr int kTagBytes = CYPH_PASSWORDFIELD - 1 - kSaltBytes;
constexpr int kIterations = 100000;
constexpr char kContext[] = "Orvek form design password";

bool Tag(LPCSTR password, const BYTE* salt, BYTE* tag) {
  BYTE fullSalt[kSaltBytes + sizeof kContext];
  memcpy(fullSalt, salt, kSaltBytes);
  memcpy(fullSalt + kSaltBytes, kContext, sizeof kContext);
  return PKCS5_PBKDF2_HMAC(password, static_cast<int>(strlen(password)), fullSalt, sizeof fullSalt, kIterations,
                           EVP_sha256(), kTagBytes, tag) == 1;
}

bool AllZero(const BYTE* p, int n) {
  BYTE any = 0;
  for (int i = 0; i < n; ++i) any |= p[i];
  return any == 0;
}

}  // namespace

extern "C" {

BOOL CYPHHASHPASSWORD(LPCSTR password, BYTE* field, int size) {
  if (!field || size < CYPH_PASSWORDFIELD) return FALSE;
  memset(field, 0, CYPH_PASSWORDFIELD);
  if (!password || !*password) return TRUE;
  BYTE salt[kSaltBytes];
  if (getrandom(salt, sizeof salt, 0) != static_cast<ssize_t>(sizeof salt)) return FALSE;
  BYTE tag[kTagBytes];
  if (!Tag(password, salt, tag)) return FALSE;
  field[0] = kMarker;
  memcpy(field + 1, salt, kSaltBytes);
  memcpy(field + 1 + kSaltBytes, tag, kTagBytes);
  OPENSSL_cleanse(tag, sizeof tag);
  return TRUE;
}

BOOL CYPHCHECKPASSWORD(LPCSTR password, const BYTE* field, int size) {
  if (!field || size < CYPH_PASSWORDFIELD) return FALSE;
  const char* given = password ? password : "";
  if (AllZero(field, CYPH_PASSWORDFIELD)) return *given == 0;
  if (field[0] != kMarker) return FALSE;  // not a field this kernel wrote: no guess opens it
  BYTE tag[kTagBytes];
  if (!Tag(given, field + 1, tag)) return FALSE;
  bool same = CRYPTO_memcmp(tag, field + 1 + kSaltBytes, kTagBytes) == 0;
  OPENSSL_cleanse(tag, sizeof tag);
  return same ? TRUE : FALSE;
}

BOOL CYPHHASPASSWORD(const BYTE* field, int size) {
  return field && size >= CYPH_PASSWORDFIELD && !AllZero(field, CYPH_PASSWORDFIELD);
}

void CYPHENCODEDECODE(LPSTR text, LPCSTR key, int length) {
  if (!text || !key || !*key || length <= 0) return;
  // Byte values 1..255 are mapped by x -> (k - x) mod 255, its own inverse, so a second
  // call restores the text and no byte becomes a NUL; the text ends at its first NUL.
  size_t keyLength = strlen(key);
  for (int i = 0; i < length && text[i]; ++i) {
    int x = static_cast<BYTE>(text[i]) - 1;
    int k = static_cast<BYTE>(key[i % keyLength]) + i;
    text[i] = static_cast<char>(((k - x) % 255 + 255) % 255 + 1);
  }
}

}  // extern "C"
