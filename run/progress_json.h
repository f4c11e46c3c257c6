#pragma once
// The run record as the state report writes it.
#include "localapi/json.h"
#include "run/progress.h"

Json progressJSON(const Progress& p);
