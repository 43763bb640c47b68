#pragma once

#include <filesystem>
#include <string>

namespace wk {

enum class DeviceKind { Simulator, Device };

// What the app knows of the device it runs on: the model text, simulator or not, and a stable
// identifier of 40 hex digits, made once and kept in a file of the app's data folder.
class Device {
public:
    static constexpr const char* kIdentifierFile = "device-id.txt";

    Device(std::string model, DeviceKind kind, const std::filesystem::path& dataFolder);

    const std::string& model() const { return m_model; }
    bool isSimulator() const { return m_kind == DeviceKind::Simulator; }
    const std::string& identifier() const { return m_identifier; }

    // The identifier kept in the folder, or a new one written there; a folder that cannot be written
    // still gets an identifier, for this run only.
    static std::string loadOrCreateIdentifier(const std::filesystem::path& dataFolder);
    static bool isIdentifier(const std::string& text);

private:
    std::string m_model;
    DeviceKind m_kind;
    std::string m_identifier;
};

} // namespace wk
