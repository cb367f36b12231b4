// The music half of the sound layer: 35 music slots, the requests the game
// makes and the trigger callback that carries them out on the sequencer's
// thread. The music state is shared with that thread, so every game-thread
// path that reads or writes it holds the library lock (the callback always
// runs inside it).
#include <algorithm>
#include <mutex>

#include "general/settings.h"
#include "hardware/miles.h"

namespace {

// Plays layered background music, themes, stingers and single pieces on the MIDI sequencer.
// ChangeMusic and StartMusic load the files and write the request into state as flags;
// XMidiTrigger, fired by cues in slot 0's sequence, carries out what must happen on the beat of
// the music. Work that initialises themes or releases handles and files is passed back through
// state to UpdateMusic, which the game has to keep calling. MUSIC_CHANGING is the master flag:
// without it the trigger ignores its cues.
constexpr int kLayerSlots = 4;

std::int32_t Clamp127(std::int32_t v) { return v < 0 ? 0 : (v > 127 ? 127 : v); }

// The library lock as a scope.
struct AudioLock {
  // Scopes nest: ChangeMusic holds one while it calls FadeOutAllMusic, which takes another, so
  // each lock needs its own unlock.
  AudioLock() { ail::AIL_lock(); }
  ~AudioLock() { ail::AIL_unlock(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
};

void TriggerCallback(ail::HSEQUENCE, ail::S32, ail::S32 value) { Sound.XMidiTrigger(value); }
void SequenceCallback(ail::HSEQUENCE) {}

bool Playing(ail::HSEQUENCE h) { return h != nullptr && ail::AIL_sequence_status(h) == ail::SEQ_PLAYING; }

void SendLayer(ail::HMDIDRIVER midi, ail::HSEQUENCE h, int value) {
  if (h == nullptr) return;
  // 0xB0 plus the channel is a control change, so channel 9 gets status 0xB9. In this file the
  // layer chosen to be heard is sent 32 and the others 96.
  for (int ch = 0; ch < 16; ++ch) ail::AIL_send_channel_voice_message(midi, h, 0xB0 + ch, 107, value);
}

}  // namespace

void SoundObject::ResetMusicState() {
  AudioLock guard;
  state = MusicState{};
}

// MUSIC_CHANGING must be set while one of the four requests is pending, or XMidiTrigger would
// never serve it. Call this under the lock after clearing a request flag.
void SoundObject::RecomputeChanging() {
  if ((state.flags & (MUSIC_LAYER_SWITCH | MUSIC_STINGER | MUSIC_FADE_WATCH | MUSIC_CUE_WATCH)) != 0)
    state.flags |= MUSIC_CHANGING;
  else
    state.flags = static_cast<std::uint8_t>(state.flags & ~MUSIC_CHANGING);
}

// An open slot is left as it is, so callers may ask again freely. Failure to find the file is
// silent, and callers have to test the slot's file afterwards.
void SoundObject::LoadSequence(FileNum sound) {
  const int slot = MusicSlotOf(sound);
  if (slot < 0 || midi == nullptr || Settings.musicVolume == 0) return;
  MusicSlot& m = music[slot];
  if (m.file.IsOpen()) return;
  if (!FILEMAN.FileExists(sound)) return;
  m.file = FileBlock(sound);
  m.size = m.file.Size();
  const std::uint8_t* p = m.file.Bytes();
  // The count of the XMIDI directory; one the slot cannot hold is cut to 16.
  const std::int32_t count = m.size >= 22 ? static_cast<std::int32_t>(p[20] | p[21] << 8) : 0;
  m.sequenceCount = std::min(count, MUSIC_SEQUENCES);
  ail::HSEQUENCE handle = nullptr;
  if (m.kind == 3) {
    // Kind 3 slots have no handle of their own but borrow slot 0's, so slot 0 has to be loaded
    // first.
    if (!music[0].file.IsOpen()) LoadSequence(0x7301);
    handle = music[0].handles[0];
  } else {
    // Slot 0's handle outlives its file when the music is released, so it is used again here
    // instead of allocating a second.
    handle = m.handles[0] != nullptr ? m.handles[0] : ail::AIL_allocate_sequence_handle(midi);
  }
  if (handle == nullptr) SoundFatal(1582);
  for (ail::HSEQUENCE& h : m.handles) h = handle;
  // Layers are initialised here, silent, ready to start together. Other kinds are initialised just
  // before they play.
  if (m.kind == 0) {
    for (int i = 0; i < m.sequenceCount; ++i) {
      if (ail::AIL_init_sequence(handle, p, m.size, i) == 0) SoundFatal(1219);
      ail::AIL_set_sequence_volume(handle, 0, 0);
    }
    // Slot 0 alone reports cues, so it must be running for a layer switch, theme or stinger to
    // take effect.
    if (slot == 0) {
      ail::AIL_register_trigger_callback(handle, TriggerCallback);
      ail::AIL_register_sequence_callback(handle, SequenceCallback);
    }
  }
}

void SoundObject::StartMusicLayers(std::int32_t volume) {
  if (Settings.musicVolume == 0 || midi == nullptr || musicStarted != 0 || Playing(music[0].handles[0])) return;
  // The files are read before the lock is taken, so the sequencer thread does not wait for the
  // disk.
  for (FileNum f : {0x7301, 0x7303, 0x7302, 0x7304, 0x7307, 0x7306}) LoadSequence(f);
  if (midiViaMapper == 0) LoadSequence(0x7309);
  AudioLock guard;
  // A pending change stops the start, because the reset of the state below would wipe out its
  // request.
  if (!music[0].file.IsOpen() || (state.flags & MUSIC_CHANGING) != 0) return;
  state = MusicState{};
  musicStarted = 1;
  state.current = music[midiViaMapper != 0 ? 3 : 0].handles[0];
  state.layerVolume = Clamp127(volume);
  ail::AIL_set_sequence_volume(state.current, state.layerVolume, 0);
  SendLayer(midi, music[1].handles[0], 96);
  SendLayer(midi, music[2].handles[0], 96);
  SendLayer(midi, music[3].handles[0], midiViaMapper != 0 ? 32 : 96);
  // Starting the layers under one lock keeps them in step; a later switch then changes which one
  // is heard without restarting it.
  for (int s = 0; s < kLayerSlots; ++s)
    if (music[s].file.IsOpen()) ail::AIL_start_sequence(music[s].handles[0]);
}

void SoundObject::ChangeMusic(FileNum sound, std::int32_t volume, std::int32_t fade) {
  const int slot = MusicSlotOf(sound);
  if (slot < 0 || midi == nullptr || Settings.musicVolume == 0) return;
  LoadSequence(sound);
  volume = Clamp127(volume);
  MusicSlot& m = music[slot];
  // A number the data set has no file for plays nothing and leaves the music
  // that plays alone: a piece asked for would otherwise fade everything out
  // and release it, with nothing to take its place.
  if (m.kind == 1 || !m.file.IsOpen()) return;
  // The layers must run before the request is stored, since their start resets the whole state.
  if (m.kind == 0 && musicStarted == 0) StartMusicLayers(127);
  AudioLock guard;
  bool changed = false;
  switch (m.kind) {
    case 0: {
      ail::HSEQUENCE chosen = m.handles[0];
      state.layerVolume = volume;
      state.layerFade = fade;
      // The two layers to hold back are the others among slots 1 to 3: a request for slot 1 gives
      // 2 and 3, for slot 2 gives 1 and 3, for slot 3 gives 1 and 2.
      int a = 1, b = 2;
      if (slot == 1) a = 2, b = 3;
      if (slot == 2) a = 1, b = 3;
      state.layerA = music[a].handles[0];
      state.layerB = music[b].handles[0];
      if ((slot == 0 || slot == 3) && midiViaMapper == 0) state.layerVolume = 0;
      if (chosen != state.current) {
        state.current = chosen;
        state.flags |= MUSIC_LAYER_SWITCH;
        changed = true;
      }
      break;
    }
    case 2:
      if (Playing(m.handles[0]) || musicStarted == 0) break;
      // The mask drops the cue watch, the awaited and captured marks and the ready mark of an
      // earlier theme request, so the newest theme starts its wait afresh.
      state.flags = static_cast<std::uint8_t>(state.flags &
                                              (MUSIC_CHANGING | MUSIC_LAYER_SWITCH | MUSIC_STINGER | MUSIC_FADE_WATCH));
      state.theme = m.handles[0];
      state.themeVolume = volume;
      state.themeFade = fade;
      // Slots 4, 5 and 6 wait for cues 99, 100 and 101; UpdateMusic turns the cue back into the
      // slot.
      state.awaited = 99 + (slot - 4);
      state.flags |= MUSIC_CUE_WATCH;
      state.section = 0;
      state.flags |= MUSIC_CHANGING;
      // The theme brings its own layer with it. The nested call runs under the lock already held,
      // so the callback sees both requests at once.
      ChangeMusic(slot == 5 ? 0x7303 : 0x7302, 127, 500);
      changed = true;
      break;
    case 3:
      // While the layers play, the swap waits for the next trigger, which turns flag 1 into 2.
      // When a piece is already current there is no such wait, and flag 2 is set at once.
      if (Playing(music[0].handles[0]) && state.currentPiece == -1) {
        state.pieceSlot = slot;
        state.pieceVolume = volume;
        state.pieceFade = fade;
        state.pieceFlags |= 1;
        FadeOutAllMusic();
        changed = true;
      } else if (slot != state.currentPiece) {
        state.pieceSlot = slot;
        state.pieceVolume = volume;
        state.pieceFade = fade;
        state.pieceFlags |= 2;
        FadeOutAllMusic();
        changed = true;
      }
      break;
    default:
      break;
  }
  if (changed) state.flags |= MUSIC_CHANGING;
}

void SoundObject::StartMusic(std::int32_t sequence, std::int32_t volume, std::int32_t fade) {
  if (midi == nullptr || Settings.musicVolume == 0 || midiViaMapper != 0) return;
  LoadSequence(0x7309);
  if (musicStarted == 0) StartMusicLayers(127);
  MusicSlot& m = music[8];
  if (!m.file.IsOpen()) return;
  AudioLock guard;
  // A stinger that is sounding is left to finish, while one still waiting for its cue is replaced
  // by the new request.
  if (Playing(m.handles[0])) return;
  state.stinger = m.handles[0];
  state.stingerVolume = Clamp127(volume);
  state.stingerFade = fade;
  if (ail::AIL_init_sequence(m.handles[0], m.file.Data(), m.size, sequence) == 0) SoundFatal(2245);
  state.flags |= MUSIC_CHANGING | MUSIC_STINGER;
}

// Stops the music in slots 0 to 30 and closes their files, except that the file of slot keep stays
// open for the piece about to play.
void SoundObject::ReleaseSequences(int keep) {
  if (midi == nullptr) return;
  AudioLock guard;
  musicStarted = 0;
  state.flags = static_cast<std::uint8_t>(state.flags & ~MUSIC_CHANGING);
  for (int s = 0; s <= 30; ++s) {
    MusicSlot& m = music[s];
    if (!m.file.IsOpen()) continue;
    ail::HSEQUENCE h = m.handles[0];
    // The sequence is ended before its file is closed below, as it plays from the file's bytes.
    ail::AIL_end_sequence(h);
    // Slot 0's handle is the pieces' too: it is only ended.
    if (s != 0 && m.kind != 3 && h != nullptr) {
      ail::AIL_release_sequence_handle(h);
      for (ail::HSEQUENCE& x : m.handles) x = nullptr;
    }
    if (s != keep) {
      m.file.Close();
      if (m.kind == 3)
        for (ail::HSEQUENCE& x : m.handles) x = nullptr;
    }
  }
  // Clearing this bit marks the piece request as taken, so UpdateMusic does not start the piece
  // again on its next call.
  state.pieceFlags = static_cast<std::uint8_t>(state.pieceFlags & ~2);
}

void SoundObject::FadeOutAllMusic() {
  AudioLock guard;
  for (int s = 0; s <= 30; ++s)
    if (music[s].handles[0] != nullptr) ail::AIL_set_sequence_volume(music[s].handles[0], 0, 500);
  // Once the current layer is silent the layers are released.
  if (musicStarted != 0) state.flags |= MUSIC_FADE_WATCH;
}

// Runs on the sequencer's thread. For a theme in slot 5 the cues may come as 100, 60, 127: 100 is
// the awaited one, 60 is captured, UpdateMusic prepares sequence 2 from it, and 127 starts the
// theme.
void SoundObject::XMidiTrigger(std::int32_t x) {
  AudioLock guard;
  if ((state.flags & MUSIC_CHANGING) == 0) return;
  if ((state.pieceFlags & 1) != 0) {
    state.pieceFlags = static_cast<std::uint8_t>((state.pieceFlags & ~1) | 2);
    return;
  }
  if (x > 50) {
    if ((state.flags & MUSIC_CUE_WATCH) != 0 && x == state.awaited && (state.flags & MUSIC_CUE_CAPTURED) == 0) {
      state.flags |= MUSIC_AWAITED_SEEN;
    } else if (x == 126) {
      state.section = 1;
    } else if (x == 127) {
      state.section = 0;
      // The ready flag is set by UpdateMusic, so if it has not run in time the theme waits for the
      // next 127.
      if ((state.flags & MUSIC_THEME_READY) != 0) {
        if (state.ending != nullptr) ail::AIL_end_sequence(state.ending);
        ail::AIL_start_sequence(state.theme);
        ail::AIL_set_sequence_volume(state.theme, state.themeVolume, state.themeFade);
        state.ending = state.theme;
        state.flags =
            static_cast<std::uint8_t>(state.flags & ~(MUSIC_THEME_READY | MUSIC_CUE_WATCH | MUSIC_CUE_CAPTURED));
        RecomputeChanging();
      }
    } else if ((state.flags & MUSIC_AWAITED_SEEN) != 0) {
      state.captured = x;
      state.flags = static_cast<std::uint8_t>((state.flags & ~MUSIC_AWAITED_SEEN) | MUSIC_CUE_CAPTURED);
    }
    if ((state.flags & MUSIC_STINGER) != 0 && x == 127) {
      ail::AIL_start_sequence(state.stinger);
      ail::AIL_set_sequence_volume(state.stinger, state.stingerVolume, state.stingerFade);
      state.flags = static_cast<std::uint8_t>(state.flags & ~MUSIC_STINGER);
      RecomputeChanging();
    }
    // A layer switch is served by any cue above 50. The return leaves the fade check to a later
    // trigger.
    if ((state.flags & MUSIC_LAYER_SWITCH) != 0) {
      state.flags = static_cast<std::uint8_t>(state.flags & ~MUSIC_LAYER_SWITCH);
      SendLayer(midi, state.layerA, 96);
      SendLayer(midi, state.layerB, 96);
      SendLayer(midi, state.current, 32);
      ail::AIL_set_sequence_volume(state.current, state.layerVolume, 0);
      RecomputeChanging();
      return;
    }
  }
  if ((state.flags & MUSIC_FADE_WATCH) != 0 && state.current != nullptr &&
      ail::AIL_sequence_volume(state.current) == 0) {
    state.flags = static_cast<std::uint8_t>(state.flags & ~MUSIC_FADE_WATCH);
    // Handles and files are not released inside the callback; this bit asks UpdateMusic to do it.
    state.release |= 1;
    RecomputeChanging();
  }
}

// A theme's sequence for a captured cue.
static int CueIndex(std::int32_t cue) {
  if (cue >= 51 && cue <= 57) return cue - 51;
  if (cue >= 58 && cue <= 63) return cue - 58;
  if (cue >= 64 && cue <= 67) return cue - 64;
  if (cue >= 68 && cue <= 79) return cue - 68;
  if (cue >= 80 && cue <= 99) return cue - 80;
  return 0;
}

void SoundObject::UpdateMusic() {
  if (midi == nullptr || Settings.musicVolume == 0) return;
  AudioLock guard;
  // Section 1 lasts from cue 126 to cue 127; a captured cue is not acted on until it is over.
  if ((state.flags & MUSIC_CUE_CAPTURED) != 0 && state.section == 0 && (state.flags & MUSIC_THEME_READY) == 0) {
    const int themeSlot = state.awaited - 99 + 4;
    if (themeSlot >= 4 && themeSlot <= 6 && music[themeSlot].file.IsOpen() && state.theme != nullptr) {
      MusicSlot& m = music[themeSlot];
      int index = CueIndex(state.captured);
      // A cue past the file's sequences plays its first.
      if (index >= m.sequenceCount) index = 0;
      if (ail::AIL_init_sequence(state.theme, m.file.Data(), m.size, index) == 0) SoundFatal(1734);
      state.flags |= MUSIC_CHANGING | MUSIC_THEME_READY;
    }
  }
  if ((state.pieceFlags & 2) != 0 && state.pieceSlot >= 0) {
    const int slot = state.pieceSlot;
    ReleaseSequences(slot);
    // The kept file is normally still open, and this call then does nothing. File numbers run one
    // ahead of the slots.
    LoadSequence(MakeFileNum(SOUND_MUSIC_DIR, slot + 1));
    MusicSlot& m = music[slot];
    if (m.file.IsOpen() && m.handles[0] != nullptr) {
      if (ail::AIL_init_sequence(m.handles[0], m.file.Data(), m.size, 0) == 0) SoundFatal(1754);
      // Starting at volume 0 and then setting the real volume with a time makes the piece fade in.
      ail::AIL_set_sequence_volume(m.handles[0], 0, 0);
      ail::AIL_start_sequence(m.handles[0]);
      ail::AIL_set_sequence_volume(m.handles[0], state.pieceVolume, state.pieceFade);
      state.currentPiece = slot;
    }
  }
  if ((state.release & 1) != 0) {
    state.release = 0;
    for (int s = 0; s < kLayerSlots; ++s) {
      MusicSlot& m = music[s];
      if (m.handles[0] != nullptr) ail::AIL_end_sequence(m.handles[0]);
      // Slot 0 keeps its handle because the pieces borrow it. The other layers get new handles
      // when LoadSequence next opens them.
      if (s != 0 && m.handles[0] != nullptr) {
        ail::AIL_release_sequence_handle(m.handles[0]);
        for (ail::HSEQUENCE& x : m.handles) x = nullptr;
      }
      m.file.Close();
    }
    musicStarted = 0;
  }
}
