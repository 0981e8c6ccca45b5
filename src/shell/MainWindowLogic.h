#pragma once
// The few main-window handlers that do more than forward one call.
#include <QVector>

// Status reset of a control's focus exit or mouse leave: left alone once after KeepStatusText
// was set (which is cleared), otherwise the empty text on the idle colour.
void SimpleCompsExit();
// The same reset without the KeepStatusText check (the tags edit panel).
void MTEditCompsExit();

// Factors of the time tool's stretch track bar (positions 0 to 62): for each base ratio
// b × 1000/1001, b, b × 1001/1000, rounded to 9 decimal places, in ascending order.
const QVector<double> &StretchFactors();
// Factor at a track bar position (clamped to 0..62).
double StretchFactorAt(int position);
