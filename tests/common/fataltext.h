// The one way tests run a call that may end in a fatal error: the text it
// ends with, or "" when it returns. The test build's exit throws FatalExit;
// the fatal state is cleared before and after, so the next case starts clean.
#pragma once

#include <string>

#include "general/winerror.h"
#include "platform/os.h"

template <typename F>
std::string FatalTextOf(F&& f) {
  os::SetExitThrows(true);
  ResetFatalState();
  std::string text;
  try {
    f();
  } catch (const os::FatalExit& e) {
    text = e.text;
  }
  ResetFatalState();
  return text;
}
