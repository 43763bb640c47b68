// What only the in-process transport does: its virtual delay and its switches. What every transport does
// is in TransportContractTest.
#include "platform/net/InProcessTransport.hpp"

#include "tests/net/NetTestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace wk {
namespace {

namespace fs = std::filesystem;

// The temporary stream is flushed and closed at the end of the statement, so the text can be read
// back straight after the call.
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The handler names the URL and any request body in its 200 answers, so a test can tell which
// request an answer belongs to. The owner is declared after the transport and therefore destroyed
// before it, which ends requests that a test leaves pending.
class InProcessTransportTest : public testing::Test {
protected:
    InProcessTransportTest()
        : transport([this](const HttpRequest& request) {
            ++handled;
            if (request.url.find("missing") != std::string::npos)
                return HttpResponse{404, "Not found", false};
            return HttpResponse{200, "answer to " + request.url + (request.body.empty() ? "" : " with " + request.body),
                                false};
        })
    {
        // The process id and test name keep parallel runs apart. Names of parameterised tests
        // contain a slash, as in "ApplyToMatchingUrlsOnly/Drop", so the path can be nested and
        // needs create_directories.
        folder = fs::temp_directory_path() /
            ("wk-inprocess-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~InProcessTransportTest() override { fs::remove_all(folder); }

    RequestId get(const std::string& url)
    {
        return transport.send(owner, {HttpRequest::Method::Get, url, {}},
                              [this](const HttpResponse& r) { answers.push_back(r); });
    }

    int handled = 0;
    InProcessTransport transport;
    Owner owner;
    std::vector<HttpResponse> answers;
    fs::path folder;
};

TEST_F(InProcessTransportTest, AnswersAfterTheDelayOnThePolledClock)
{
    transport.send(owner, {HttpRequest::Method::Post, "http://s/post", "a=1&b=+/"},
                   [this](const HttpResponse& r) { answers.push_back(r); });
    // The handler has already run inside send(); the delay holds back only the delivery of its
    // answer.
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(owner.boundCount(), 1u);
    // Poll times are absolute milliseconds on a virtual clock that still stands at 0 here, so the
    // answer falls due at exactly the default delay and not one millisecond earlier.
    transport.poll(InProcessTransport::kDefaultDelayMs - 1);
    EXPECT_TRUE(answers.empty());
    transport.poll(InProcessTransport::kDefaultDelayMs);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(answers[0].body, "answer to http://s/post with a=1&b=+/");
    EXPECT_FALSE(answers[0].isError);
    EXPECT_EQ(transport.pendingCount(), 0u);
    // Delivery also releases the binding to the owner that send() made.
    EXPECT_EQ(owner.boundCount(), 0u);
    ASSERT_EQ(transport.sent().size(), 1u);
    EXPECT_EQ(transport.sent()[0].method, HttpRequest::Method::Post);
    EXPECT_EQ(transport.sent()[0].body, "a=1&b=+/");
}

// One switch and its effect on a matching URL. A switch that acts before the handler (drop, fail)
// leaves reachesHandler false; one that alters the finished answer leaves it true.
struct SwitchCase {
    const char* name;
    std::function<void(InProcessTransport&, const std::string& urlPart)> set;
    bool reachesHandler;
    std::optional<HttpResponse> expected; // nothing: never answers
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in its
// messages.
void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class InProcessSwitches : public InProcessTransportTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(InProcessSwitches, ApplyToMatchingUrlsOnly)
{
    const auto& c = GetParam();
    // The switch matches on part of the URL, so "odd" affects the first request and leaves the
    // second as a control.
    c.set(transport, "odd");
    get("http://s/odd?x=1");
    get("http://s/even");
    transport.poll(10'000);

    // The unaffected request accounts for one handler call and one answer in each case. A dropped
    // request adds neither but stays pending; a failed one adds an answer without a handler call.
    EXPECT_EQ(handled, c.reachesHandler ? 2 : 1);
    EXPECT_EQ(transport.pendingCount(), c.expected ? 0u : 1u);
    ASSERT_EQ(answers.size(), c.expected ? 2u : 1u);
    // Both answers are due by this poll and arrive in the order sent, so the unaffected one is
    // last.
    EXPECT_EQ(answers.back().body, "answer to http://s/even");
    if (c.expected) {
        EXPECT_EQ(answers[0].status, c.expected->status);
        EXPECT_EQ(answers[0].body, c.expected->body);
        EXPECT_EQ(answers[0].isError, c.expected->isError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Each, InProcessSwitches,
    testing::Values(
        SwitchCase{"Drop", [](auto& transport, auto& part) { transport.drop(part); }, false, std::nullopt},
        SwitchCase{"Fail", [](auto& transport, auto& part) { transport.fail(part); }, false, HttpResponse{0, "", true}},
        SwitchCase{"Status", [](auto& transport, auto& part) { transport.setStatus(503, part); }, true,
                   HttpResponse{503, "answer to http://s/odd?x=1", false}},
        SwitchCase{"CutInHalf",
                   [](auto& transport, auto& part) { transport.damage(InProcessTransport::Damage::CutInHalf, part); },
                   true, HttpResponse{200, "answer to htt", false}},
        SwitchCase{"Garble",
                   [](auto& transport, auto& part) { transport.damage(InProcessTransport::Damage::Garble, part); },
                   true,
                   HttpResponse{200,
                                [] {
                                    // Built by the same XOR that the switch is expected to apply
                                    // to each byte: the length stays 26, and "a" (0x61) becomes
                                    // 0x3b. The half-cut case above keeps 13 of those 26 bytes,
                                    // "answer to htt".
                                    std::string garbled = "answer to http://s/odd?x=1";
                                    for (auto& byte : garbled)
                                        byte ^= 0x5a;
                                    return garbled;
                                }(),
                                false}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(InProcessTransportTest, DelaySwitchHoldsOnlyMatchingAnswers)
{
    // Both requests are sent at time 0. The quick one keeps the default delay and is due by 100;
    // the slow one is due at 500, so the poll at 499 must still hold it.
    transport.delay(500, "slow");
    get("http://s/slow");
    get("http://s/quick");
    transport.poll(100);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].body, "answer to http://s/quick");
    transport.poll(499);
    EXPECT_EQ(answers.size(), 1u);
    transport.poll(500);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].body, "answer to http://s/slow");
}

TEST_F(InProcessTransportTest, LaterSwitchesWinAndClearingRestoresTheNetwork)
{
    // For "/a" the later drop overrides the general failure, so no answer comes. "/b" matches only
    // the failure, and the status switches set after it don't turn that error into an answer.
    transport.fail();
    transport.drop("a");
    transport.setStatus(500);
    transport.setStatus(201);
    get("http://s/a");
    get("http://s/b");
    transport.poll(1000);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].isError);

    // Clearing affects requests sent from now on. The total of two answers below shows that the
    // "/a" dropped earlier stays unanswered.
    transport.clearSwitches();
    get("http://s/a");
    transport.poll(2000);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].status, 200);
}

TEST_F(InProcessTransportTest, ARequestSentByACompletionAnswersOnALaterPoll)
{
    // Sent before the delay switch is set, so this request has the default delay and only the
    // follow-up has none.
    transport.send(owner, {HttpRequest::Method::Get, "http://s/first", {}},
                   [&](const HttpResponse&) { get("http://s/again"); });
    transport.delay(0, "again");
    // The completion runs in this poll and sends a request that is due at once, at time 20. It
    // still has to wait for the next poll, even one at the same time, so a completion that keeps
    // sending can't trap poll() in a loop.
    transport.poll(20);
    EXPECT_TRUE(answers.empty());
    transport.poll(20);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].body, "answer to http://s/again");
    EXPECT_EQ(transport.pendingCount(), 0u);
}

// A download and its outcome. The expected body is empty in each case because the bytes go to the
// file; fileAfter tells whether the old copy was replaced.
struct DownloadCase {
    const char* name;
    std::string url;
    std::function<void(InProcessTransport&)> set;
    HttpResponse expected;
    std::string fileAfter;
};

void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.name; }

class InProcessDownloads : public InProcessTransportTest, public testing::WithParamInterface<DownloadCase> {};

TEST_P(InProcessDownloads, ReplaceTheFileOnlyOnStatus200WhenDelivered)
{
    const auto& c = GetParam();
    // The file exists beforehand, so a case that must not write shows up as "old copy" surviving.
    auto file = folder / "db.sqlite";
    writeFile(file, "old copy");
    c.set(transport);
    std::optional<HttpResponse> answer;
    transport.download(owner, c.url, file, [&](const HttpResponse& r) { answer = r; });
    EXPECT_EQ(test::readFile(file), "old copy") << "nothing changes before the answer is delivered";
    transport.poll(1000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.expected.status);
    EXPECT_EQ(answer->isError, c.expected.isError);
    EXPECT_EQ(answer->body, "");
    EXPECT_EQ(test::readFile(file), c.fileAfter);
    // The temporary file beside the target must be gone after success and failure alike.
    EXPECT_FALSE(fs::exists(folder / "db.sqlite.part"));
}

INSTANTIATE_TEST_SUITE_P(
    Each, InProcessDownloads,
    testing::Values(DownloadCase{"Ok", "http://s/db", [](auto&) {}, {200, "", false}, "answer to http://s/db"},
                    DownloadCase{"ServerError",
                                 "http://s/db",
                                 [](auto& transport) { transport.setStatus(500); },
                                 {500, "", false},
                                 "old copy"},
                    DownloadCase{"CutInHalf",
                                 "http://s/db",
                                 [](auto& transport) { transport.damage(InProcessTransport::Damage::CutInHalf); },
                                 {200, "", false},
                                 "answer to "},
                    DownloadCase{"DamagedError",
                                 "http://s/missing",
                                 [](auto& transport) { transport.damage(InProcessTransport::Damage::Garble); },
                                 {404, "", false},
                                 "old copy"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(InProcessTransportTest, BlockingGetAnswersAtOnceUnlessTheNetworkFails)
{
    // No poll is needed: the call returns its answer directly.
    auto answer = transport.blockingGet("http://s/ping", 3000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "answer to http://s/ping");

    transport.delay(5000, "slow");
    transport.drop("lost");
    transport.fail("down");
    // The 5000 ms delay is compared with the caller's timeout: 3000 gives up, 6000 gets the
    // answer.
    EXPECT_EQ(transport.blockingGet("http://s/slow", 3000), std::nullopt);
    EXPECT_TRUE(transport.blockingGet("http://s/slow", 6000));
    EXPECT_EQ(transport.blockingGet("http://s/lost", 3000), std::nullopt);
    EXPECT_EQ(transport.blockingGet("http://s/down", 3000), std::nullopt);
    // Ping, slow twice, lost and down make five: requests that gave up or failed are recorded as
    // sent too, yet none is left pending.
    EXPECT_EQ(transport.sent().size(), 5u);
    EXPECT_EQ(transport.pendingCount(), 0u);
}

} // namespace
} // namespace wk
