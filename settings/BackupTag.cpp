/*
 * Computes and checks a backup tag. TagOf turns the password into a 32-byte key with
 * PBKDF2-HMAC-SHA256 over 100000 iterations, salted with a fixed prefix plus the lower-cased
 * account in UTF-8. It then runs HMAC-SHA256 with that key over every byte of the archive file.
 * MakeBackupTag puts the version mark before the digest's lowercase hex, and VerifyBackupTag
 * recomputes the tag and compares.
 */
#include "settings/BackupTag.h"

#include "base/xml/Encoding.h"

#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>

#include <cstdio>
#include <cwctype>
#include <vector>

namespace {

constexpr wchar_t kVersionPrefix[] = L"v1-";
constexpr unsigned kPbkdf2Iterations = 100000;
constexpr size_t kReadBlock = 64 * 1024;
constexpr wchar_t kHexDigits[] = L"0123456789abcdef";
constexpr char kSaltPrefix[] = "Velin backup tag:";

using Digest = std::vector<CryptoPP::byte>;

bool TagOf(const std::wstring& account, const std::wstring& password, const std::wstring& archive_path,
           Digest& mac) {
    std::wstring folded = account;
    // Lowered code unit by code unit with towlower, so "Name" and "NAME" give the same salt.
    for (wchar_t& c : folded)
        c = static_cast<wchar_t>(std::towlower(c));
    const std::string secret = WideToUtf8(password);
    const std::string salt = kSaltPrefix + WideToUtf8(folded);
    CryptoPP::byte key[CryptoPP::SHA256::DIGESTSIZE];
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> kdf;
    kdf.DeriveKey(key, sizeof key, 0, reinterpret_cast<const CryptoPP::byte*>(secret.data()), secret.size(),
                  reinterpret_cast<const CryptoPP::byte*>(salt.data()), salt.size(), kPbkdf2Iterations);
    CryptoPP::HMAC<CryptoPP::SHA256> hmac(key, sizeof key);
    // The key is wiped from the stack as soon as the HMAC has been keyed with it, before the file
    // is opened, so it is wiped even when the open fails.
    CryptoPP::SecureWipeArray(key, sizeof key);

    FILE* file = _wfopen(archive_path.c_str(), L"rb");
    if (!file)
        return false;
    std::vector<CryptoPP::byte> block(kReadBlock);
    size_t got = 0;
    // Streams the file in 64 KiB blocks. fread returns 0 both at end of file and on an error, so
    // ferror tells the two apart. An empty file gives the HMAC of no data.
    while ((got = fread(block.data(), 1, block.size(), file)) > 0)
        hmac.Update(block.data(), got);
    const bool read_all = !ferror(file);
    fclose(file);
    if (!read_all)
        return false;
    mac.resize(hmac.DigestSize());
    hmac.Final(mac.data());
    return true;
}

} // namespace

std::wstring MakeBackupTag(const std::wstring& account, const std::wstring& password,
                           const std::wstring& archive_path) {
    Digest mac;
    if (!TagOf(account, password, archive_path, mac))
        return {};
    std::wstring tag = kVersionPrefix;
    // Each byte gives two lowercase digits, high nibble first: 0x3A gives "3a".
    for (CryptoPP::byte b : mac) {
        tag += kHexDigits[b >> 4];
        tag += kHexDigits[b & 0xF];
    }
    return tag;
}

bool VerifyBackupTag(const std::wstring& account, const std::wstring& password,
                     const std::wstring& archive_path, const std::wstring& tag) {
    if (tag.empty())
        return false;
    // Lower-casing the given tag lets upper-case hex digits match.
    std::wstring folded = tag;
    for (wchar_t& c : folded)
        c = static_cast<wchar_t>(std::towlower(c));
    const std::wstring expected = MakeBackupTag(account, password, archive_path);
    // An unreadable archive gives an empty expected tag, which fails. The size check also keeps
    // the byte comparison within both strings.
    if (expected.empty() || folded.size() != expected.size())
        return false;
    // Compared in constant time.
    return CryptoPP::VerifyBufsEqual(reinterpret_cast<const CryptoPP::byte*>(folded.data()),
                                     reinterpret_cast<const CryptoPP::byte*>(expected.data()),
                                     expected.size() * sizeof(wchar_t));
}
