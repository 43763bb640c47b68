// Compiled by the result tests: as it stands it must build; with a switch that drops an outcome it must not.
#include "platform/core/Result.hpp"

namespace wk {

Status save() { return Status::success(); }
Result<int> count() { return 3; }

int use()
{
#if defined(WK_STATUS_IGNORED)
    save();
#elif defined(WK_RESULT_IGNORED)
    count();
#endif
    Status saved = save();
    return saved.ok() ? count().value() : 0;
}

} // namespace wk
