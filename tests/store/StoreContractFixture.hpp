#pragma once

#include "../seedservice/SmallCatalogue.hpp"
#include "StoreKinds.hpp"
#include "seedservice/store/Store.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// A fresh store of the kind with a small catalogue: PC versions 1.7 (old), 1.8 and 1.9 (current), iOS
// 0.10, two PC seeds (ids 1 and 2, seed 2 with 4 votes and 14 stars) and one iOS seed (id 1).
template<typename Kind>
class StoreContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (auto why = Kind::skipReason())
            GTEST_SKIP() << *why;
        if constexpr (std::is_same_v<Kind, PostgresKind>) {
            ASSERT_EQ(PostgresServer::shared().whyNot(), "");
        }
        static int count = 0;
        std::string name = "contract_" + std::to_string(getpid()) + "_" + std::to_string(count++);
        m_folder = std::filesystem::temp_directory_path() / ("wk-" + name);
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_storeText = Kind::fresh(m_folder, name);
        auto opened = open();
        ASSERT_TRUE(opened.ok()) << opened.error();
        m_store.emplace(std::move(opened.value()));
        ASSERT_NO_FATAL_FAILURE(addSmallCatalogue(store()));
    }

    void TearDown() override
    {
        m_store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Another handle on the same store, as another service process would hold.
    seedservice::Result<seedservice::Store> open()
    {
        auto address = seedservice::StoreAddress::parse(m_storeText);
        if (!address)
            return seedservice::Failure{address.error()};
        return seedservice::Store::open(address.value(), 16);
    }

    seedservice::Store& store() { return *m_store; }
    // Closes the test's own handle, as a process that ends.
    void closeStore() { m_store.reset(); }
    const std::string& storeText() const { return m_storeText; }
    const std::filesystem::path& folder() const { return m_folder; }

    seedservice::SeedRecord seed(const std::string& platform, int64_t id)
    {
        auto found = store().seed(platform, id);
        EXPECT_TRUE(found.ok() && found.value().has_value()) << platform << " " << id;
        return found.ok() && found.value() ? *found.value() : seedservice::SeedRecord{};
    }

    // A pending PC upload of version 1.8 from the device, stored as given.
    seedservice::StoredUpload upload(const std::string& udid, const std::string& seedText,
                                     seedservice::Moderation status = seedservice::Moderation::Pending)
    {
        seedservice::StoredUpload draft;
        draft.platform = "PC";
        draft.seed = seedText;
        draft.user = "Poster";
        draft.directions = "Look around " + seedText;
        draft.header = "Title " + seedText;
        draft.version = "1.8";
        draft.date = "2026-12-01";
        draft.status = status;
        draft.udid = udid;
        auto added = store().addUpload(draft, [](seedservice::StoredUpload& record) {
            record.filename = "u" + std::to_string(record.id);
            record.pictures = 1;
            return seedservice::Status::success();
        });
        EXPECT_TRUE(added.ok()) << added.error();
        return added.ok() ? added.value() : draft;
    }

    // Runs the work on that many threads at once, each told its number, all let go together.
    static void race(int threads, const std::function<void(int)>& work)
    {
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> racers;
        for (int t = 0; t < threads; ++t) {
            racers.emplace_back([&, t] {
                ++ready;
                while (!go)
                    std::this_thread::yield();
                work(t);
            });
        }
        while (ready < threads)
            std::this_thread::yield();
        go = true;
        for (auto& racer : racers)
            racer.join();
    }

private:
    std::filesystem::path m_folder;
    std::string m_storeText;
    std::optional<seedservice::Store> m_store;
};

using StoreKinds = ::testing::Types<SqliteKind, PostgresKind>;
