// How the text system gets the bytes of a page file: the one place where it
// meets the file manager. The page is opened whole as a FileBlock and
// released into the file manager's cache, so that switching back to a recent
// page costs no disc read.
#pragma once

#include <cstdint>
#include <vector>

#include "files/fileman.h"

struct TextFile {
  FileBlock block;
  const std::vector<std::uint8_t>* memory = nullptr;  // from a test source instead
};

// Opens the file whole; a missing file is fatal (the file manager's own text).
void OpenTextFile(TextFile& f, FileNum file);
void CloseTextFile(TextFile& f);
bool TextFileOpen(const TextFile& f);
const std::uint8_t* TextFileBytes(const TextFile& f);
std::uint32_t TextFileSize(const TextFile& f);

// Tests hand the text system pages made in memory: while a source is set,
// every page file comes from it (nullptr from the source: fatal as a missing
// file). nullptr goes back to the file manager.
using TextFileSource = const std::vector<std::uint8_t>* (*)(FileNum file);
void SetTextFileSource(TextFileSource source);
// Whether OpenTextFile would find the file (from the test source while one is
// set); never fatal.
bool TextFileExists(FileNum file);
