// What only the libcurl transport does; what every transport does is in TransportContractTest.
#include "platform/net/CurlTransport.hpp"

#include "tests/data/TestFolder.hpp"
#include "tests/net/LoopbackServer.hpp"
#include "tests/net/NetTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace wk {
namespace {

namespace fs = std::filesystem;

class CurlTransportTest : public ::testing::Test {
protected:
    CurlTransportTest()
    {
        auto& routes = server.routes();
        routes.Get("/hello",
                   [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        routes.Post("/type", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.has_header("Content-Type") ? req.get_header_value("Content-Type") : "none",
                            "text/plain");
        });
        // Promises 1000 bytes, sends 7, hangs up.
        routes.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0)
                                             sink.write("partial", 7);
                                         return offset == 0;
                                     });
        });
        routes.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        routes.Get("/redirect-file",
                   [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
        server.start();
    }

    std::optional<HttpResponse> fetch(HttpRequest request)
    {
        std::optional<HttpResponse> answer;
        transport.send(owner, std::move(request), [&](const HttpResponse& r) { answer = r; });
        EXPECT_TRUE(test::pollUntil(transport, [&] { return answer.has_value(); }));
        return answer;
    }

    test::LoopbackServer server;
    testing::TestFolder folder;
    CurlTransport transport;
    Owner owner;
};

TEST_F(CurlTransportTest, APostClaimsNoContentTypeForItsBody)
{
    auto posted = fetch({HttpRequest::Method::Post, server.url("/type"), "image_file1=a+b/c=="});
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->body, "none");
}

TEST_F(CurlTransportTest, ABodyCutOffOnTheWayIsAnError)
{
    auto cut = fetch({HttpRequest::Method::Get, server.url("/cut"), {}});
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->isError);

    auto file = folder.path() / "db.sqlite";
    std::ofstream(file) << "old copy";
    std::optional<HttpResponse> answer;
    transport.download(owner, server.url("/cut"), file, [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(test::pollUntil(transport, [&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->isError);
    EXPECT_EQ(answer->status, 0);
    EXPECT_EQ(test::readFile(file), "old copy");
    EXPECT_FALSE(fs::exists(folder.path() / "db.sqlite.part"));
}

TEST_F(CurlTransportTest, FollowsRedirectsOnlyWithinHttp)
{
    auto followed = fetch({HttpRequest::Method::Get, server.url("/redirect"), {}});
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->body, "hello");

    auto toFile = fetch({HttpRequest::Method::Get, server.url("/redirect-file"), {}});
    ASSERT_TRUE(toFile);
    EXPECT_TRUE(toFile->isError);
    EXPECT_EQ(toFile->body, "");
}

} // namespace
} // namespace wk
