/*
 * Asks before deleting; a No answer leaves the record and returns false.
 */
#include "platform/ui/DataAware.h"

#include "platform/ui/Dialogs.h"

namespace platform::ui {

bool ConfirmAndDelete(db::TDataSet& dataSet)
{
    if (!AskConfirmation(DeleteRecordQuestion)) return false;
    dataSet.Delete();
    return true;
}

} // namespace platform::ui
