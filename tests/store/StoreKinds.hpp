#pragma once

#include "PostgresServer.hpp"
#include "seedservice/store/Store.hpp"
#include "seedservice/store/StoreAddress.hpp"

#include <filesystem>
#include <optional>
#include <string>

// The two stores the contract runs on, each made fresh for a test: store is what --store names.
struct SqliteKind {
    static std::optional<std::string> skipReason() { return std::nullopt; }
    static std::string fresh(const std::filesystem::path& folder, const std::string&)
    {
        return "sqlite:" + folder.string();
    }
};

struct PostgresKind {
    // Skipped only where the server's programs are missing; a server that fails to start fails.
    static std::optional<std::string> skipReason()
    {
        const PostgresServer& server = PostgresServer::shared();
        return server.missingBinaries() ? std::optional<std::string>(server.whyNot()) : std::nullopt;
    }
    static std::string fresh(const std::filesystem::path&, const std::string& name)
    {
        return PostgresServer::shared().createDatabase(name);
    }
};

class KindNames {
public:
    template<typename Kind>
    static std::string GetName(int)
    {
        return std::is_same_v<Kind, SqliteKind> ? "Sqlite" : "Postgres";
    }
};
