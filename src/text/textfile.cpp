/*
 * Gives the text system one way to open, read and close a page file, whether its bytes come from
 * the file manager or from a test source. A non-null memory pointer marks a TextFile opened from
 * the test source, so it keeps reading those bytes even if the source is changed later.
 */
#include "text/textfile.h"

#include "general/winerror.h"

namespace {

TextFileSource testSource = nullptr;

}  // namespace

void SetTextFileSource(TextFileSource source) { testSource = source; }

bool TextFileExists(FileNum file) { return testSource ? testSource(file) != nullptr : FILEMAN.FileExists(file); }

void OpenTextFile(TextFile& f, FileNum file) {
  // Releases what f held before, so one TextFile can be reused for page after page.
  CloseTextFile(f);
  if (testSource) {
    f.memory = testSource(file);
    if (!f.memory) FATAL_MSG("C:text\\textref", "File does not exist for reading(%x=%s)", file, "(test)");
    return;
  }
  OpenFileBlock(f.block, file);
}

void CloseTextFile(TextFile& f) {
  // Only the pointer is dropped; the vector is not deleted here.
  f.memory = nullptr;
  if (f.block.IsOpen()) CloseFileBlock(f.block);
}

bool TextFileOpen(const TextFile& f) { return f.memory || f.block.IsOpen(); }

const std::uint8_t* TextFileBytes(const TextFile& f) { return f.memory ? f.memory->data() : f.block.Bytes(); }

std::uint32_t TextFileSize(const TextFile& f) {
  if (f.memory) return static_cast<std::uint32_t>(f.memory->size());
  return f.block.IsOpen() ? static_cast<std::uint32_t>(f.block.Size()) : 0;
}
