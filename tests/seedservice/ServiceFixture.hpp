/*
 * Gives each test its own folder, store and router, and lets it call the router directly, with no
 * server or socket between them. The store is opened first, then filled, then handed to the
 * router; teardown goes the other way. The accessors dereference what setup created, so they are
 * valid only between the two.
 */
#pragma once

#include "SmallCatalogue.hpp"
#include "seedservice/http/Router.hpp"
#include "seedservice/store/Store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

// A fresh data folder with a small catalogue: PC versions 1.7 (old), 1.8 and 1.9 (current), iOS 0.10,
// two PC seeds (ids 1 and 2) and one iOS seed (id 1), served by a router.
class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes apart and the counter keeps tests within
        // one process apart: process 4242 uses names ending in 4242-0, then 4242-1.
        static int count = 0;
        m_dir = std::filesystem::temp_directory_path() /
            ("seedservice-test-" + std::to_string(getpid()) + "-" + std::to_string(count++));
        // A killed run may have left a folder under a process id that has since been reused.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        auto opened = seedservice::Store::open(m_dir / "store.sqlite");
        ASSERT_TRUE(opened.ok()) << opened.error();
        m_store.emplace(std::move(opened.value()));
        // A fatal failure inside a helper returns only from that helper, so it has to be checked
        // for here to stop the setup as well.
        ASSERT_NO_FATAL_FAILURE(addSmallCatalogue(store()));
        m_router = std::make_unique<seedservice::Router>(store(), m_dir);
    }

    void TearDown() override
    {
        // The router was built on the store, so it goes first, and the folder is deleted only once
        // the store is gone.
        m_router.reset();
        m_store.reset();
        std::filesystem::remove_all(m_dir);
    }

    seedservice::Store& store() { return *m_store; }
    seedservice::Router& router() { return *m_router; }
    const std::filesystem::path& dir() const { return m_dir; }

    seedservice::Response get(const std::string& query)
    {
        return m_router->handle({"GET", "/seedscript.php", query, ""});
    }

    seedservice::Response post(const std::string& query, const std::string& body)
    {
        return m_router->handle({"POST", "/seedscript.php", query, body});
    }

    // A pending PC upload of version 1.8 without pictures, straight into the store; it gets id 1.
    bool addPendingUpload()
    {
        seedservice::StoredUpload record;
        record.platform = "PC";
        record.seed = "Pend";
        record.version = "1.8";
        record.date = "2026-12-03";
        return store()
            .addUpload(record, [](seedservice::StoredUpload&) { return seedservice::Status::success(); })
            .ok();
    }

    seedservice::SeedRecord seed(const std::string& platform, int64_t id)
    {
        auto found = store().seed(platform, id);
        // A missing seed fails the test without ending it; the caller then gets a default record
        // instead of an empty optional being dereferenced.
        EXPECT_TRUE(found.ok() && found.value().has_value());
        return found.ok() && found.value().has_value() ? *found.value() : seedservice::SeedRecord{};
    }

private:
    std::filesystem::path m_dir;
    std::optional<seedservice::Store> m_store;
    std::unique_ptr<seedservice::Router> m_router;
};
