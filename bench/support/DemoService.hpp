/*
 * Builds a seed service step by step in its constructor: folder, store, catalogue, router, server.
 * Each step needs the one before it, so a failure returns at once and leaves the address empty,
 * which callers must check before use.
 */
#pragma once

#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/demo/DemoCatalogue.hpp"
#include "seedservice/http/Router.hpp"
#include "seedservice/http/Server.hpp"
#include "seedservice/store/Store.hpp"
#include "state/AppFolders.hpp"

#include <memory>
#include <optional>
#include <string>

namespace wk::bench {

// A real seed service on loopback serving a demo catalogue, for benchmarks that run the whole app.
class DemoService {
public:
    explicit DemoService(int seedsPerPlatform)
    {
        auto data = TemporaryFolder::create();
        if (!data)
            return;
        m_data.emplace(std::move(data).value());
        auto store = seedservice::Store::open(m_data->path() / "store.sqlite");
        if (!store)
            return;
        // The router is given a reference to the store, so the store sits on the heap at an
        // address that doesn't change.
        m_store = std::make_unique<seedservice::Store>(std::move(store).value());
        seedservice::DemoOptions demo;
        demo.seedsPerPlatform = seedsPerPlatform;
        demo.paintScreenshots = false;
        if (!seedservice::generateDemo(*m_store, m_data->path(), demo) ||
            !seedservice::exportCatalogue(*m_store, m_data->path()))
            return;
        m_router = std::make_unique<seedservice::Router>(*m_store, m_data->path());
        seedservice::ServerOptions options;
        options.port = 0;
        options.logRequests = false;
        m_server = std::make_unique<seedservice::Server>(*m_router, options);
        // The port is chosen by the system at start, so the address can't be formed earlier.
        if (m_server->start())
            m_url = "http://127.0.0.1:" + std::to_string(m_server->port()) + "/";
    }
    ~DemoService()
    {
        // There is no server when an earlier step failed.
        if (m_server)
            m_server->stop();
    }
    DemoService(const DemoService&) = delete;
    DemoService& operator=(const DemoService&) = delete;

    // Empty when the service could not be made or started.
    const std::string& url() const { return m_url; }

private:
    // Members are destroyed from the last to the first, so the folder outlives the store, and the
    // store outlives the router and server.
    std::optional<TemporaryFolder> m_data;
    std::unique_ptr<seedservice::Store> m_store;
    std::unique_ptr<seedservice::Router> m_router;
    std::unique_ptr<seedservice::Server> m_server;
    std::string m_url;
};

} // namespace wk::bench
