#include "seedservice/core/Limits.hpp"
#include "seedservice/store/UploadFilter.hpp"
#include "service/UserUploadsQuery.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kOrders[] = {"id DESC", "ROUND(((stars * 1.0 / votes) * 2)) / 2 DESC, votes DESC"};

// Names as the app's categories and versions spell them: letters, digits, blanks and dots.
std::string plainName(FuzzedDataProvider& input, std::size_t maxBytes)
{
    static constexpr std::string_view kLetters = "abcsS XYZ019.";
    std::string name(input.ConsumeIntegralInRange<std::size_t>(1, maxBytes), 'a');
    for (char& c : name)
        c = kLetters[input.ConsumeIntegralInRange<std::size_t>(0, kLetters.size() - 1)];
    return name;
}

bool isSafeValue(const std::string& value)
{
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return c == '\'' || static_cast<unsigned char>(c) < 0x20; });
}

// What the app builds from its categories and versions, the service reads back.
void checkAppFragment(FuzzedDataProvider& input)
{
    std::vector<std::string> categories(input.ConsumeIntegralInRange<std::size_t>(0, 4));
    for (auto& category : categories)
        category = input.ConsumeBool() ? std::string() : plainName(input, seedservice::kMaxFilterWordBytes);
    std::vector<std::string> versions(input.ConsumeIntegralInRange<std::size_t>(1, 4));
    for (auto& version : versions)
        version = plainName(input, seedservice::kMaxVersionBytes);
    const std::size_t order = input.ConsumeIntegralInRange<std::size_t>(0, 1);

    std::vector<std::string> words;
    for (const auto& category : categories) {
        if (category.empty())
            continue;
        const bool plural = category.back() == 's' || category.back() == 'S';
        words.push_back(plural ? category.substr(0, category.size() - 1) : category);
    }
    // A category of one "s" leaves an empty word, which the service refuses.
    const bool readable = std::none_of(words.begin(), words.end(), [](const auto& word) { return word.empty(); });

    auto filter = seedservice::parseUploadQuery(wk::userUploadsQuery(categories, versions, kOrders[order]));
    if (readable != filter.ok())
        __builtin_trap();
    if (!filter.ok())
        return;
    const auto expectedOrder = order == 0 ? seedservice::UploadOrder::Newest : seedservice::UploadOrder::Rating;
    if (filter.value().words != words || filter.value().versions != versions || filter.value().order != expectedOrder)
        __builtin_trap();
}

} // namespace

// The user-uploads fragment comes from the network: anything that is not the app's exact form is refused,
// and what is read holds no quote or control byte that could leave a value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool()) {
        checkAppFragment(input);
        return 0;
    }
    const std::string fragment = input.ConsumeRemainingBytesAsString();
    if (auto filter = seedservice::parseUploadQuery(fragment)) {
        const auto& read = filter.value();
        if (!std::all_of(read.words.begin(), read.words.end(), isSafeValue) ||
            !std::all_of(read.versions.begin(), read.versions.end(), isSafeValue) || read.versions.empty() ||
            read.words.size() > seedservice::kMaxFilterTerms || read.versions.size() > seedservice::kMaxFilterTerms)
            __builtin_trap();
        (void)seedservice::filterKey("PC", read);
    }
    if (auto versions = seedservice::parseVersionClause(fragment))
        if (!std::all_of(versions.value().begin(), versions.value().end(), isSafeValue))
            __builtin_trap();
    return 0;
}
