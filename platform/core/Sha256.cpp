/*
 * Wraps OpenSSL's digest interface: the constructor starts the hash, add() feeds it, and hex()
 * finishes it and writes each byte as two digits, high half first.
 */
#include "platform/core/Sha256.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace wk {

struct Sha256::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    // EVP_MD_CTX_free accepts null, so this also works when the allocation failed and the
    // constructor throws.
    ~Context() { EVP_MD_CTX_free(digest); }
};

Sha256::Sha256()
    : m_context(std::make_unique<Context>())
{
    if (!m_context->digest || EVP_DigestInit_ex(m_context->digest, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

// Defined here because unique_ptr needs the complete Context to delete it.
Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes)
{
    if (!bytes.empty())
        EVP_DigestUpdate(m_context->digest, bytes.data(), bytes.size());
}

std::string Sha256::hex()
{
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context->digest, sum, &length);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kDigits[sum[i] >> 4];
        text += kDigits[sum[i] & 15];
    }
    return text;
}

bool isSha256Hex(std::string_view text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace wk
