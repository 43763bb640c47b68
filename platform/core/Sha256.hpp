#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace wk {

// SHA-256 over bytes added piece by piece (OpenSSL's libcrypto); hex() gives the 64 lower-case digits.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(std::string_view bytes);
    // Ends the hash: nothing may be added afterwards.
    std::string hex();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

// Whether text is 64 lower-case hex digits, as hex() writes them: safe in a file name and a header.
bool isSha256Hex(std::string_view text);

} // namespace wk
