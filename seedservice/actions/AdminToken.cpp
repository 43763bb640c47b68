/*
 * Makes random hex secrets and keeps the moderator token as a digest file in the data folder.
 * makeAdminToken writes that file through PartFile, and isAdminToken reads it anew on each call,
 * so a replaced token counts from the next check.
 */
#include "seedservice/actions/AdminToken.hpp"

#include "seedservice/core/PartFile.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <fstream>
#include <sys/stat.h>

namespace seedservice {
namespace {

constexpr std::size_t kTokenBytes = 32;

std::filesystem::path digestFile(const std::filesystem::path& dataDir) { return dataDir / "admin-token.sha256"; }

std::string hex(const unsigned char* bytes, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    // High half first: byte 0x3F becomes "3f", so the text is twice as long as the input.
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

std::string digestOf(std::string_view text)
{
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return hex(digest.data(), digest.size());
}

} // namespace

std::string randomHex(std::size_t bytes)
{
    std::string raw(bytes, '\0');
    // Without randomness no secret can be made; going on would hand out guessable ones.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
        std::abort();
    return hex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

Result<std::string> makeAdminToken(const std::filesystem::path& dataDir)
{
    std::string token = randomHex(kTokenBytes);
    auto file = PartFile::create(digestFile(dataDir));
    if (!file)
        return Failure{file.error()};
    ::chmod(file.value().partPath().c_str(), 0600);
    // The closing newline is dropped again by getline in isAdminToken.
    Status kept = file.value().write(digestOf(token) + "\n");
    if (kept)
        kept = file.value().seal();
    // Each step runs only if the one before succeeded, so a failed write or seal never replaces
    // the token in use.
    if (kept)
        kept = file.value().putInPlace();
    if (!kept)
        return Failure{"cannot keep the admin token: " + kept.error()};
    return token;
}

bool isAdminToken(const std::filesystem::path& dataDir, std::string_view candidate)
{
    std::ifstream in(digestFile(dataDir));
    std::string kept;
    // The length check also keeps CRYPTO_memcmp within both texts, since offered is 64 characters
    // and kept must match that.
    if (!in || !std::getline(in, kept) || kept.size() != SHA256_DIGEST_LENGTH * 2 || candidate.empty())
        return false;
    std::string offered = digestOf(candidate);
    return CRYPTO_memcmp(offered.data(), kept.data(), kept.size()) == 0;
}

} // namespace seedservice
