// The clipboard as the program uses it: a private notice channel with the
// CD-access monitor. The desktop clipboard is never touched.
//
// Text the program puts on it is sent out as a notice; a command from the
// monitor becomes its content and the viewer gets WM_DRAWCLIPBOARD. The
// program's own SetClipboardText does not tell its own viewer: the program
// only ever reacts to what comes in.
#include <cstring>
#include <optional>
#include <string>

#include "platform/backend.h"

namespace os {

namespace {

struct ClipboardState {
  bool open = false;
  std::optional<std::string> text;  // none until something is put on it
  HWND viewer = nullptr;
};

ClipboardState clip;

}  // namespace

void ResetClipboardState() { clip = ClipboardState{}; }

void ForgetClipboardViewer(HWND w) {
  if (w != nullptr && clip.viewer == w) clip.viewer = nullptr;
}

void DeliverClipboardCommand(const std::string& text) {
  clip.text = text;
  if (clip.viewer != nullptr) PostMessage(clip.viewer, WM_DRAWCLIPBOARD, 0, 0);
}

bool OpenClipboard(HWND) {
  if (clip.open) return false;
  clip.open = true;
  return true;
}

bool EmptyClipboard() {
  if (!clip.open) return false;
  clip.text.reset();
  return true;
}

bool SetClipboardText(const char* text, std::size_t blockSize) {
  if (!clip.open || text == nullptr) return false;
  // The block holds the text and zeros; never read past it, even without a terminator.
  std::string t(text, strnlen(text, blockSize));
  clip.text = t;
  if (Backend* b = CurrentBackend()) b->SendNotice(t);
  return true;
}

const char* GetClipboardText() {
  if (!clip.open || !clip.text) return nullptr;
  return clip.text->c_str();
}

bool CloseClipboard() {
  if (!clip.open) return false;
  clip.open = false;
  return true;
}

HWND SetClipboardViewer(HWND viewer) {
  // The program's window is the only viewer there is: no one follows it in the chain.
  clip.viewer = viewer;
  return nullptr;
}

}  // namespace os
