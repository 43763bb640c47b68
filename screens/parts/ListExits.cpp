/*
 * Writes the list state for each way out of a seed list. The functions touch AppState only;
 * changing the scene is left to the caller, which does it afterwards. Paging, order and selected
 * categories are shared by the lists, while sort entry and scroll position are kept per platform.
 */
#include "screens/parts/ListExits.hpp"

#include "state/AppState.hpp"

namespace wk {

namespace {

const std::string kNewest(sortOrder(SortKey::New).order);
const std::string kNewEntry(sortOrder(SortKey::New).entry);

void firstPage(AppState& state)
{
    state.startp = 0;
    state.popp = 0;
}

void clearCategories(AppState& state)
{
    // Empties the slots but keeps their number.
    for (std::string& slot : state.selectedCategories)
        slot.clear();
}

} // namespace

void exitToSeed(AppState& state, int which, int poppOnOpen, float scrollOffset)
{
    state.startp = 0;
    // The row count becomes the size of the first page, so the saved scroll offset still falls
    // within the rebuilt list.
    state.popp = poppOnOpen;
    state.which = which;
    state.listPos[state.platform] = scrollOffset;
}

void exitToSort(AppState& state, SortKey key)
{
    firstPage(state);
    const SortOrder& entry = sortOrder(key);
    state.cat[state.platform] = std::string(entry.entry);
    state.order = std::string(entry.order);
}

void exitToPlatform(AppState& state, const std::string& platform)
{
    // These two entries are keyed by the platform being left, so they must be written before
    // state.platform changes.
    state.cat[state.platform] = kNewEntry;
    state.listPos[state.platform] = 0;
    state.platform = platform;
    firstPage(state);
    state.order = kNewest;
    clearCategories(state);
}

void exitToFreshList(AppState& state)
{
    firstPage(state);
    state.cat[state.platform] = kNewEntry;
    state.order = kNewest;
    clearCategories(state);
    state.listPos[state.platform] = 0;
}

void exitToClearedFilter(AppState& state)
{
    // Neither cat nor order is touched, which is what keeps the sorting.
    firstPage(state);
    clearCategories(state);
    state.listPos[state.platform] = 0;
}

void exitToCategories(AppState& state)
{
    state.order = kNewest;
    state.listPos[state.platform] = 0;
    firstPage(state);
}

void exitToSuggest(AppState& state)
{
    state.order = kNewest;
    state.cat[state.platform] = kNewEntry;
    state.listPos[state.platform] = 0;
    firstPage(state);
}

} // namespace wk
