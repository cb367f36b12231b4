#include "general/winerror.h"

#include <cstdio>

#include "platform/os.h"

ErrorObject Error = {""};
DebugStream Debug;

namespace {

char messageBuffer[ERROR_BUFFER_SIZE];
FatalHooks hooks;
bool inFatal = false;  // a failure inside the shut-down steps must not come round again

}  // namespace

void SetFatalHooks(const FatalHooks& h) { hooks = h; }

bool FatalTextPending() { return Error.text != nullptr && Error.text[0] != '\0'; }

void ResetFatalState() {
  Error.text = "";
  messageBuffer[0] = '\0';
  inFatal = false;
}

void ErrorBreak(ErrorObject&) {}

ErrorObject& PlainError(ErrorObject& obj, const char*) { return obj; }

void FatalError(ErrorObject& obj, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  FatalErrorV(obj, format, args);
}

void FatalErrorV(ErrorObject& obj, const char* format, std::va_list args) {
  if (inFatal) {
    // A second failure while shutting down: the first text is the one that
    // counts. It was formatted before the shut-down began; show it and end.
    os::MessageBox(nullptr, messageBuffer, "SysError", os::MB_OK);
    os::ExitProcess(1, messageBuffer);
  }
  inFatal = true;

  // Formatted first, so that nothing the shut-down does (a failure of its
  // own, a service that reuses the arguments' memory) can lose the text.
  // Bounded: texts carry %s of outside names; anything past 255 characters is cut.
  std::vsnprintf(messageBuffer, sizeof messageBuffer, format, args);
  obj.text = messageBuffer;

  os::GlobalAddAtom("ZephyrionCRASH");  // the next start warns
  os::GlobalDeleteAllAtoms("Zephyrion");
  if (hooks.shutDown) hooks.shutDown();

  // The window's destroy handling shows the text a first time, owned by the window.
  if (hooks.destroyWindow) hooks.destroyWindow();

  os::MessageBox(nullptr, messageBuffer, "SysError", os::MB_OK);
  // A fatal error is a failure: the process ends non-zero.
  os::ExitProcess(1, messageBuffer);
}
