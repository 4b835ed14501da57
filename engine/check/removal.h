#pragma once
// The removers the per-file check chooses from, and the final removal step
// they share. Each works in place on the reopened file of the same context and
// releases the compound tables and its table blocks on every path. Each is
// declared with its own part; this header gathers them for the callers.

#include "engine/word/final_removal.h"
#include "engine/word/word6_removal.h"
#include "engine/word/word97_removal.h"
#include "engine/excel/workbook_removal.h"
