// Fatal errors: the program's one way to fail, and the debug stream.
//
// Every broken check ends in FatalError, either with an assertion position
// (the module's source path followed by "%i ", and the line) or with a plain
// message and printf arguments. FatalError marks the crash for the next start,
// shuts the services down, shows the text and ends the process non-zero.
#pragma once

#include <cstdarg>
#include <cstdio>

struct ErrorObject {
  const char* text;  // the pending fatal-error text; "" until FatalError sets it
};

extern ErrorObject Error;

// Holds 255 characters and the terminator; longer texts are cut.
inline constexpr int ERROR_BUFFER_SIZE = 256;

[[noreturn]] void FatalError(ErrorObject& obj, const char* format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void FatalErrorV(ErrorObject& obj, const char* format, std::va_list args);
// An empty hook run just before FatalError (a place for a debugger break).
void ErrorBreak(ErrorObject& obj);
// Callers with a plain message pass their module path through here.
ErrorObject& PlainError(ErrorObject& obj, const char* sourcePath);

// True once FatalError has set its text.
bool FatalTextPending();

// The shell registers its shut-down and its window here, so that this module
// needs nothing above it: FatalError calls the shut-down and destroys the
// window (whose destroy handling shows the text a first time).
struct FatalHooks {
  void (*shutDown)() = nullptr;
  void (*destroyWindow)() = nullptr;
};
void SetFatalHooks(const FatalHooks& hooks);

// For tests: forget a pending text so the next case starts clean.
void ResetFatalState();

// Assertion position of a module: ASSERT_FATAL(cond, "C:general\\winmain").
#define FATAL_AT(path) (ErrorBreak(Error), FatalError(Error, path "%i ", __LINE__))
#define ASSERT_FATAL(cond, path) \
  do {                           \
    if (!(cond)) FATAL_AT(path); \
  } while (0)
#define FATAL_MSG(path, ...) (ErrorBreak(Error), FatalError(PlainError(Error, path), __VA_ARGS__))

// The debug stream: insertions compile to nothing; -F points its stream.
struct DebugStream {
  std::FILE* stream = nullptr;
  template <typename T>
  DebugStream& operator<<(const T&) {
    return *this;
  }
};
extern DebugStream Debug;
