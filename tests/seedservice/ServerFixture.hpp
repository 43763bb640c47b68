#pragma once

#include "ServiceFixture.hpp"

#include "seedservice/http/Server.hpp"

#include <chrono>
#include <memory>

// The fixture's router served over loopback on a free port, with options a test may change before start().
class ServerTest : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        m_options.port = 0;
        m_options.logRequests = false;
        m_options.exportTick = std::chrono::milliseconds(50);
        m_options.exportInterval = std::chrono::milliseconds(50);
    }

    void TearDown() override
    {
        m_server.reset();
        ServiceFixture::TearDown();
    }

    void start()
    {
        m_server = std::make_unique<seedservice::Server>(router(), m_options);
        auto started = m_server->start();
        ASSERT_TRUE(started.ok()) << started.error();
    }

    int port() const { return m_server->port(); }

    seedservice::ServerOptions m_options;
    std::unique_ptr<seedservice::Server> m_server;
};
