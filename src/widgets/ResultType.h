#pragma once

#include <QMetaType>

// How a dialog ended. Callers compare the numbers; the names only document them.
enum ResultType : int {
    ResultCancelled = -1, // Cancel buttons and the title bar's close button
    ResultConfirmed = 0,  // Yes and plain OK buttons: nothing to hand back
    ResultAccepted = 1    // the content hands a result object back
};

Q_DECLARE_METATYPE(ResultType)
