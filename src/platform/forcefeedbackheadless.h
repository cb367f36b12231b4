// Control of the headless force-feedback service: which port answers, the
// status word it gives, and the calls recorded in order.
#pragma once

#include <string>
#include <vector>

#include "platform/forcefeedback.h"

namespace ff::headless {

// No port answers, status 0, nothing recorded.
void Reset();
// A stick answers InitStick on this port (-1: none) with this status word.
void SetStick(int port, int status);
// Each call as "Name(a,b,c)" with the arguments it takes.
const std::vector<std::string>& Calls();
void ClearCalls();

}  // namespace ff::headless
