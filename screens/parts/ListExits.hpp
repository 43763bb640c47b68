#pragma once

#include "data/SortOrder.hpp"

#include <string>

namespace wk {

struct AppState;

// What a seed list (featured or user uploads) writes into AppState as the user leaves it, so that the
// next screen, or the list built again, finds the state it needs. Each list resets the list state of
// the platform or list it leaves.

// A seed row was opened: the list, built again on return, reads every shown row in one page.
void exitToSeed(AppState& state, int which, int poppOnOpen, float scrollOffset);
// Another sort entry; the scroll position stays.
void exitToSort(AppState& state, SortKey key);
// Another platform's tab: the platform left goes back to newest first at the top, the filter is cleared.
void exitToPlatform(AppState& state, const std::string& platform);
// The More tab, or the other list's half of the switch: a fresh list, newest first, no filter.
void exitToFreshList(AppState& state);
// The filter line's clear control: no category, the first page at the top, the sort order kept.
void exitToClearedFilter(AppState& state);
// The categories button: the selected categories stay, for the categories screen to edit.
void exitToCategories(AppState& state);
// The suggest button: the selected categories stay.
void exitToSuggest(AppState& state);

} // namespace wk
