#pragma once
// Where a duplicated element goes (the editors' DuplicateInsertType settings).
enum TDuplicateInserType { ditFirst, ditLast, ditBefore, ditAfter };
