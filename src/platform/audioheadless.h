// Control of the headless audio backend: what the "device" reports, and what
// the program did with it. Nothing plays by itself: the digital output mixes
// and the sequencer ticks only when a test advances them, on its own thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace ail::headless {

// Forget every record; the device answers as a 32-voice synthesiser that
// opens, and digital output opens. Open drivers stay open.
void Reset();

// Every call of the library the program made, one line each
// ("AIL_start_sample 3", "AIL_set_sequence_volume 0 127 500", ...).
const std::vector<std::string>& Calls();
void ClearCalls();
// How many recorded lines begin with `prefix`.
int CountCalls(const std::string& prefix);

// The MIDI capability query's answer and voices; whether the opens succeed.
void SetMidiCaps(ail::U32 result, int voices);
void FailMidiOpen(bool fail);
void FailDigitalOpen(bool fail);

// Synthesiser messages the sequencer and the program sent.
struct SynthEvent {
  int status, channel, data1, data2;
};
const std::vector<SynthEvent>& SynthEvents();
void ClearSynthEvents();

// Mixes ms milliseconds of the open digital driver's output (samples move
// on and end); the mixed frames are kept until the next call.
void AdvanceDigital(std::uint32_t ms);
const std::vector<std::int16_t>& LastMix();
// Runs the sequencer on by ms milliseconds of music (120 ticks a second).
void AdvanceMusic(std::uint32_t ms);

}  // namespace ail::headless
