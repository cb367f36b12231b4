// Sound tests: a private data set with the sample, music and movie
// directories, the headless audio backend (nothing plays until a test
// advances it), a fresh sound layer, and a listener the test places.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "files/filefixture.h"
#include "general/commsession.h"
#include "hardware/miles.h"
#include "platform/audioheadless.h"
#include "soundkit.h"

class SoundTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    ail::headless::Reset();
    Sound.CloseSound();
    Sound = SoundObject{};
    ConstructCommsSession();
    Listener() = {};
    SetSoundWorldHooks({&Eye, &ItemAt, &Shake});
  }

  void TearDown() override {
    Sound.CloseSound();
    Sound = SoundObject{};
    SetSoundWorldHooks({});
    ail::headless::Reset();
    FilesTest::TearDown();
  }

  // Writes the data set: every file by number, the lists made from them.
  void MakeData() {
    std::map<int, std::vector<std::string>> dirs;
    std::string roots;
    const std::map<int, std::string> names = {{0x73, "MUSIC"}, {0x74, "SOUNDS"}, {0xC8, "MOVIES"}};
    for (const auto& [dir, name] : names) {
      roots += std::to_string(dir) + " 0 " + name + "\n";
      dirs[dir] = {"DIR.DIR"};
    }
    for (const auto& [file, bytes] : files_) {
      const int dir = file >> 8, slot = file & 0xFF;
      std::vector<std::string>& list = dirs[dir];
      if (static_cast<int>(list.size()) <= slot) list.resize(static_cast<std::size_t>(slot) + 1);
      char name[16];
      std::snprintf(name, sizeof name, "F%04X.DAT", file);
      list[static_cast<std::size_t>(slot)] = name;
      Put(names.at(dir) + "/" + name, bytes);
    }
    // Every list runs to its last slot: the file manager refuses numbers past a list's end.
    for (auto& [dir, list] : dirs) {
      list.resize(255);
      PutDirDir(names.at(dir), list);
    }
    Put("ROOTS.DIR", roots);
    PutDirDir("", {"DIR.DIR", "ROOTS.DIR"});
    FILEMAN.FileManStart();
  }

  void File(FileNum file, const std::string& bytes) { files_[file] = bytes; }

  // A short tone as a RIFF WAVE file.
  static std::string Tone(int rate = 11025, int frames = 2000, int channels = 1) {
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::int16_t>((i % 50) * 600 - 15000);
    return soundkit::WaveFile(pcm, rate, channels);
  }

  // InitSound on the data set, with samples on and the budget of a frame.
  void Start() {
    MakeData();
    Sound.InitSound();
    ASSERT_NE(Sound.digital, nullptr);
    Settings.sampleVolume = 64;
    Sound.sampleBudget = Sound.voiceCount / 3;
    FILEMAN.readThisFrame = 0;  // a frame starts
  }

  struct Place {
    SoundPosition eye{};
    std::uint16_t heading = 0;
    bool present = true;
    std::map<const Item*, SoundPosition> items;
  };
  static Place& Listener() {
    static Place p;
    return p;
  }
  static int& ShakeValue() {
    static int v = -1;
    return v;
  }
  static bool Eye(SoundPosition* at, std::uint16_t* heading) {
    *at = Listener().eye;
    *heading = Listener().heading;
    return Listener().present;
  }
  static bool ItemAt(const Item* item, SoundPosition* at) {
    auto it = Listener().items.find(item);
    if (it == Listener().items.end()) return false;
    *at = it->second;
    return true;
  }
  static void Shake(int v) { ShakeValue() = v; }

  // Distinct item identities: the layer only compares and looks them up.
  static const Item* ItemNo(int n) {
    return reinterpret_cast<const Item*>(static_cast<std::uintptr_t>(0x1000 + 16 * n));
  }

  std::map<FileNum, std::string> files_;
};
