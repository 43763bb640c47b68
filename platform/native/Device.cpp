/*
 * Keeps a random identifier in the data folder: reads the file, and if its first word is not a
 * valid identifier makes a new one and writes it.
 */
#include "platform/native/Device.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>

namespace wk {
namespace {

constexpr std::size_t kBytes = 20;

std::string randomHex()
{
    std::array<unsigned char, kBytes> bytes{};
    std::ifstream urandom("/dev/urandom", std::ios::binary);
    // A short read counts as a failure too, and then all the bytes are drawn again from
    // random_device.
    if (!urandom.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) {
        std::random_device device;
        for (auto& b : bytes)
            b = static_cast<unsigned char>(device());
    }
    std::string hex;
    for (unsigned char b : bytes) {
        char pair[3];
        // Two digits for each byte, with a leading zero where needed (10 gives 0a), so 20 bytes
        // always give 40 digits. The third char is the terminator.
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    return hex;
}

} // namespace

bool Device::isIdentifier(const std::string& text)
{
    return text.size() == 2 * kBytes &&
        std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

std::string Device::loadOrCreateIdentifier(const std::filesystem::path& dataFolder)
{
    auto file = dataFolder / kIdentifierFile;
    {
        std::ifstream in(file);
        std::string kept;
        if (in >> kept && isIdentifier(kept))
            return kept;
    }
    std::string made = randomHex();
    std::error_code error;
    std::filesystem::create_directories(dataFolder, error);
    // Written beside the real file and then renamed, so a run cut short while writing leaves no
    // half-written identifier under the real name.
    auto part = file;
    part += ".part";
    std::ofstream out(part);
    out << made << "\n";
    // Closed before the check, because closing flushes the buffer and a full disk may show up only
    // then.
    out.close();
    if (!out) {
        std::printf("device: could not keep the identifier in %s\n", file.string().c_str());
        return made;
    }
    std::filesystem::rename(part, file, error);
    if (error)
        std::printf("device: could not keep the identifier in %s\n", file.string().c_str());
    return made;
}

Device::Device(std::string model, DeviceKind kind, const std::filesystem::path& dataFolder)
    : m_model(std::move(model))
    , m_kind(kind)
    , m_identifier(loadOrCreateIdentifier(dataFolder))
{}

} // namespace wk
