/*
 * Builds the filter and order text of the user-uploads list. With categories selected, their words
 * are joined by OR and followed by the version terms; with none, the version terms stand with the
 * approved status instead.
 */
#include "service/UserUploadsQuery.hpp"

namespace wk {

namespace {

std::string versionTerms(const std::vector<std::string>& latest)
{
    std::string terms;
    for (std::size_t i = 0; i < latest.size(); ++i)
        terms += (i == 0 ? "version='" : " OR version='") + latest[i] + "'";
    return terms;
}

} // namespace

std::string userUploadsQuery(const std::vector<std::string>& selectedCategories, const std::vector<std::string>& latest,
                             std::string_view order)
{
    std::vector<std::string> words;
    for (const std::string& name : selectedCategories) {
        if (name.empty())
            continue;
        char last = name.back();
        // Without its final "s" a plural name matches the singular too: "Mountains" looks for
        // "Mountain".
        words.push_back(last == 's' || last == 'S' ? name.substr(0, name.size() - 1) : name);
    }
    std::string fragment;
    if (!words.empty()) {
        fragment = "WHERE";
        for (const std::string& word : words)
            fragment += " directions LIKE '%" + word + "%' OR";
        // The last "OR" goes; the blank before it stays.
        fragment.resize(fragment.size() - 2);
        // The blank kept above parts the terms: "WHERE directions LIKE '%Mountain%' AND
        // version='1.8'".
        fragment += "AND " + versionTerms(latest);
    } else {
        fragment = "WHERE " + versionTerms(latest) + " AND status='approved'";
    }
    return fragment + " ORDER BY " + std::string(order);
}

} // namespace wk
