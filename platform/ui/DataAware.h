#pragma once
// What the data-aware controls share: deleting the current record after the user's consent.

#include "platform/db/DataSet.h"

namespace platform::ui {

// The question asked before a control deletes a record.
inline constexpr const char* DeleteRecordQuestion = "Delete record?";

// Asks the question and deletes the current record on Yes; true when it was deleted.
bool ConfirmAndDelete(db::TDataSet& dataSet);

} // namespace platform::ui
