#include "seedservice/http/BodyBudget.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using seedservice::BodyBudget;
using Claim = BodyBudget::Claim;

namespace {

// Claims that note when they start waiting and when they are decided.
class Claims {
public:
    explicit Claims(BodyBudget& budget)
        : m_budget(budget)
    {}

    Claim claim(std::size_t bytes, const std::string& name)
    {
        return m_budget.claim(
            bytes, [this, name] { events.push_back(name + " waits"); },
            [this, name](bool granted) { events.push_back(name + (granted ? " granted" : " refused")); });
    }

    std::vector<std::string> events;

private:
    BodyBudget& m_budget;
};

} // namespace

TEST(BodyBudgetTest, AClaimThatDoesNotFitWaitsForBytesGivenBackInTheOrderClaimsCame)
{
    BodyBudget budget(100);
    Claims claims(budget);
    EXPECT_EQ(claims.claim(60, "a"), Claim::Granted);
    EXPECT_EQ(claims.claim(60, "b"), Claim::Waiting);
    // Small enough to fit now, yet it waits behind the larger one, which would otherwise starve.
    EXPECT_EQ(claims.claim(30, "c"), Claim::Waiting);
    EXPECT_EQ(claims.events, (std::vector<std::string>{"b waits", "c waits"}));

    budget.release(60);
    EXPECT_EQ(claims.events, (std::vector<std::string>{"b waits", "c waits", "b granted", "c granted"}));
    // b and c hold 90 of the 100 now.
    EXPECT_FALSE(budget.tryClaim(11));
    EXPECT_TRUE(budget.tryClaim(10));
    budget.release(10);

    // More than the whole budget can never be held, so it is not kept waiting for ever.
    EXPECT_EQ(claims.claim(101, "huge"), Claim::Refused);
}

TEST(BodyBudgetTest, ClosingRefusesTheWaitingClaimsAndLaterOnesThatDoNotFit)
{
    BodyBudget budget(100);
    Claims claims(budget);
    ASSERT_EQ(claims.claim(90, "a"), Claim::Granted);
    ASSERT_EQ(claims.claim(50, "b"), Claim::Waiting);
    budget.close();
    EXPECT_EQ(claims.events, (std::vector<std::string>{"b waits", "b refused"}));
    EXPECT_EQ(claims.claim(50, "late"), Claim::Refused);
    EXPECT_EQ(claims.claim(10, "small"), Claim::Granted);
    // The refused claim took nothing: once a gives its bytes back, all 100 are free again.
    budget.release(100);
    EXPECT_TRUE(budget.tryClaim(100));
}
