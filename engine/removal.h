#pragma once
// The removers the per-file check chooses from, and the final removal step
// they share. Each works in place on the reopened file of the same context and
// releases the compound tables and its table blocks on every path. Each is
// declared with its own part; this header gathers them for the callers.

#include "engine/final_removal.h"
#include "engine/word6_removal.h"
#include "engine/word97_removal.h"
#include "engine/workbook_removal.h"
