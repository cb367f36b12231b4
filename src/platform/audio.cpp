// The audio service's common part: the drivers and handles, our mixer and
// our XMIDI sequencer. A backend only moves the mixed output to a device and
// the sequencer's channel messages to a synthesiser.
#include "platform/audio.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/audiobackend.h"
#include "platform/os.h"
#include "platform/registry.h"

namespace ail {

using namespace internal;

namespace {

// Recursive because trigger and sequence callbacks run while the sequencer holds it, and an AIL
// function called from such a callback locks it again on the same thread. A plain mutex would
// deadlock there.
std::recursive_mutex lock;

const platform::BackendEntry<Backend> kBackends[] = {
    {"headless", &HeadlessAudioBackend},
    {"sdl", &SdlAudioBackend},
};

Backend* Chosen() { return platform::FollowOsBackend(kBackends); }

// One of each driver at a time, as the game opens them.
DigitalDriver* digital = nullptr;
// Set once the backend has opened its device and cleared again on close. The open functions refuse
// a second driver while the pointer is not null.
MidiDriver* midi = nullptr;
bool started = false;
S32 preferences[8] = {};

// Formats one line for the backend's log. Text beyond 159 characters is cut, a null backend is
// ignored, and the attribute lets the compiler check the arguments against the format.
void Record(Backend* b, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Record(Backend* b, const char* format, ...) {
  if (b == nullptr) return;
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  b->Record(line);
}

S32 Clamp127(S32 v) { return v < 0 ? 0 : (v > 127 ? 127 : v); }

// ---- samples ---------------------------------------------------------------

U32 FrameBytes(const Pcm& p) { return static_cast<U32>(p.channels * p.bits / 8); }
// Null data is answered before the division, so an empty record needs no valid frame size. A
// partial frame at the end is dropped: 7 bytes of 16-bit stereo count as 1 frame.
U32 Frames(const Pcm& p) { return p.data == nullptr ? 0 : p.bytes / FrameBytes(p); }

// Widens one frame to signed 16-bit range. Eight-bit data is unsigned around 128, so 0 becomes
// -32768 and 255 becomes 32512; 16-bit data is put together from bytes, which needs no alignment.
// The caller keeps `frame` below Frames(p).
void ReadFrame(const Pcm& p, U32 frame, int* left, int* right) {
  const std::uint8_t* at = p.data + static_cast<std::size_t>(frame) * FrameBytes(p);
  if (p.bits == 8) {
    *left = (at[0] - 128) << 8;
    *right = p.channels == 2 ? (at[1] - 128) << 8 : *left;
  } else {
    *left = static_cast<std::int16_t>(at[0] | at[1] << 8);
    *right = p.channels == 2 ? static_cast<std::int16_t>(at[2] | at[3] << 8) : *left;
  }
}

// Pan 0 to 127 as gains out of 256: the centre leaves both sides whole.
void PanGains(S32 pan, int* left, int* right) {
  // Pan 0 gives 256 and 0, pan 127 gives 0 and 256, and pan 64 gives 253 and 256: the doubled
  // slope is capped, so a side loses level mainly when the pan moves away from it.
  pan = Clamp127(pan);
  *left = std::min(256, (127 - pan) * 512 / 127);
  *right = std::min(256, pan * 512 / 127);
}

// Adds one sample's sound to `acc`, which the caller has zeroed, with the lock held. The position
// is a 16.16 fixed-point count of source frames, and the frame at its whole part is taken without
// interpolation.
void MixSample(Sample& s, std::int32_t* acc, int frames, U32 outRate, int outChannels, S32 master) {
  const U32 total = Frames(s.pcm);
  if (total == 0 || s.rate <= 0) {
    s.status = SMP_DONE;
    return;
  }
  // Source frames per output frame in 16.16: 22050 Hz into 44100 Hz gives 32768, half a frame, so
  // a source frame is heard twice. The shift is done in 64 bits because rates from 65536 up would
  // overflow 32.
  const std::uint64_t step = (static_cast<std::uint64_t>(s.rate) << 16) / outRate;
  int gl, gr;
  PanGains(s.pan, &gl, &gr);
  // Both volumes and the pan gain are multiplied first and divided out together below, which
  // rounds once instead of three times. A full-scale product is about 1.35e11, hence 64 bits.
  const std::int64_t gain = static_cast<std::int64_t>(Clamp127(s.volume)) * Clamp127(master);
  for (int i = 0; i < frames; ++i) {
    U32 frame = static_cast<U32>(s.position >> 16);
    if (frame >= total) {
      // A loop count of 0 repeats for ever and never touches loopsLeft. Otherwise loopsLeft counts
      // plays: 3 becomes 2, then 1, then 0, so the sample is heard three times.
      if (s.loops == 0 || --s.loopsLeft > 0) {
        // Subtracting the length rather than zeroing keeps the overshoot and the fraction, so the
        // pitch stays even across the loop point.
        s.position -= static_cast<std::uint64_t>(total) << 16;
        frame = static_cast<U32>(s.position >> 16);
        // With a step longer than the whole sample one subtraction is not enough; starting over at
        // 0 keeps the read inside the data.
        if (frame >= total) frame = 0, s.position = 0;
      } else {
        s.status = SMP_DONE;
        s.bytesPlayed = s.pcm.bytes;
        return;
      }
    }
    int l, r;
    ReadFrame(s.pcm, frame, &l, &r);
    const std::int64_t lv = l * gain * gl / (127 * 127 * 256);
    const std::int64_t rv = r * gain * gr / (127 * 127 * 256);
    if (outChannels == 2) {
      acc[2 * i] += static_cast<std::int32_t>(lv);
      acc[2 * i + 1] += static_cast<std::int32_t>(rv);
    } else {
      // A mono device gets the average of the two sides, pan included.
      acc[i] += static_cast<std::int32_t>((lv + rv) / 2);
    }
    s.position += step;
  }
  // The last step may carry the position past the end before the next call notices it, so the
  // reported count is capped at the sample's size.
  s.bytesPlayed = std::min<U32>(s.pcm.bytes, static_cast<U32>(s.position >> 16) * FrameBytes(s.pcm));
}

// Mixes a stream as MixSample does a sample, but from a queue of interleaved 16-bit values. `head`
// holds the whole source frames played and `fraction` the 16-bit remainder. An empty queue adds
// nothing and ends nothing: the stream sounds again once more is pushed.
void MixStream(Stream& s, std::int32_t* acc, int frames, U32 outRate, int outChannels, S32 master) {
  const std::uint64_t step = (static_cast<std::uint64_t>(s.rate) << 16) / outRate;
  int gl, gr;
  PanGains(s.pan, &gl, &gr);
  const std::int64_t gain = static_cast<std::int64_t>(Clamp127(s.volume)) * Clamp127(master);
  const std::size_t ch = static_cast<std::size_t>(s.channels);
  for (int i = 0; i < frames; ++i) {
    if (s.head >= s.queue.size() / ch) break;
    const int l = s.queue[s.head * ch];
    const int r = ch == 2 ? s.queue[s.head * ch + 1] : l;
    const std::int64_t lv = l * gain * gl / (127 * 127 * 256);
    const std::int64_t rv = r * gain * gr / (127 * 127 * 256);
    if (outChannels == 2) {
      acc[2 * i] += static_cast<std::int32_t>(lv);
      acc[2 * i + 1] += static_cast<std::int32_t>(rv);
    } else {
      acc[i] += static_cast<std::int32_t>((lv + rv) / 2);
    }
    // The carry out of the low 16 bits moves the head. With a step of 32768 the first output frame
    // leaves it in place and the second moves it on by one.
    s.fraction += step;
    s.head += static_cast<std::size_t>(s.fraction >> 16);
    s.fraction &= 0xFFFF;
  }
  // Drop what has played once a good part of the queue is behind us.
  if (s.head > 16384) {
    s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(s.head * ch));
    // The head counts from the front of the queue, so it goes back to 0 together with the erase.
    // The fraction is left alone, which keeps the resampling in phase.
    s.head = 0;
  }
}

// ---- sequencer -------------------------------------------------------------

int SynthChannel(const Sequence& q, int channel) { return q.id * 16 + (channel & 15); }

// The volume a channel sounds at: its own controller 7, the sequence's
// volume, the driver's master and the layer mark.
void SendChannelVolume(Sequence& q, int channel, bool always) {
  // A layer mark of 64 or more silences the channel. Otherwise the three volumes are scaled
  // together: channel 100, sequence 127 and master 64 give 50. The sequence's volume is 16.16
  // fixed point, hence the shift.
  const std::int64_t v = q.layer[channel] >= 64 ? 0
                                                : static_cast<std::int64_t>(q.channelVolume[channel]) *
                                                      (q.volume >> 16) * q.driver->master / (127 * 127);
  const std::uint8_t value = static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 127));
  // A fade calls this for 16 channels per tick; leaving out unchanged values keeps repeated
  // messages away from the synthesiser.
  if (!always && value == q.sentVolume[channel]) return;
  q.sentVolume[channel] = value;
  q.driver->backend->Synth(q.driver, 0xB0, SynthChannel(q, channel), 7, value);
}

void SendAllVolumes(Sequence& q, bool always) {
  for (int c = 0; c < 16; ++c) SendChannelVolume(q, c, always);
}

// Ends the notes that RunEvent started and listed. Notes sent through
// AIL_send_channel_voice_message are not in the list, so they are not ended here.
void NotesOff(Sequence& q) {
  for (const SequenceNote& n : q.notes) q.driver->backend->Synth(q.driver, 0x80, SynthChannel(q, n.channel), n.key, 0);
  q.notes.clear();
}

// Changes the records alone. The synthesiser hears of it when volumes are next sent, as
// AIL_start_sequence does right afterwards.
void ResetChannels(Sequence& q) {
  for (int c = 0; c < 16; ++c) {
    q.channelVolume[c] = 100;
    q.layer[c] = 0;
  }
  q.loopDepth = 0;
}

// `finished` tells a sequence that reached its own end from one ended by AIL_end_sequence; the
// callback runs for the first kind, with the lock held.
void EndSequence(Sequence& q, bool finished) {
  NotesOff(q);
  q.status = SEQ_DONE;
  q.next = q.events.size();
  if (finished && q.callback != nullptr) q.callback(&q);
}

// Runs one event; the index of the next event to run.
std::size_t RunEvent(Sequence& q, std::size_t index) {
  const XmiEvent& e = q.events[index];
  const int ch = e.status & 15;
  Backend* b = q.driver->backend;
  switch (e.status & 0xF0) {
    case 0x90:
      if (e.data2 == 0) {
        b->Synth(q.driver, 0x80, SynthChannel(q, ch), e.data1, 0);
        break;
      }
      b->Synth(q.driver, 0x90, SynthChannel(q, ch), e.data1, e.data2);
      // XMIDI notes carry their length, so the note is listed here and TickSequence sends its
      // note-off. The length is at least 1 because the countdown decrements before it tests: 0
      // would wrap to a huge unsigned count.
      q.notes.push_back({static_cast<std::uint8_t>(ch), e.data1, std::max<U32>(1, e.duration)});
      break;
    case 0xB0:
      switch (e.data1) {
        case 7:
          // Kept and not passed on raw: the synthesiser gets this value scaled by the sequence and
          // master volumes, and later changes to those need the original.
          q.channelVolume[ch] = e.data2;
          SendChannelVolume(q, ch, true);
          break;
        case kLayerController:
          q.layer[ch] = e.data2;
          SendChannelVolume(q, ch, false);
          break;
        case 116:  // FOR: the events after it repeat, data2 times (0: for ever)
          // The loop starts at the event after this one. The last field, the time of the last
          // jump, starts at 0, which stands for no jump yet because jumps are stored as ticks + 1.
          // A FOR inside four open loops is ignored.
          if (q.loopDepth < 4) q.loops[q.loopDepth++] = {index + 1, e.data2, 0};
          break;
        case 117:  // NEXT: back to the innermost FOR while its count lasts
          // A value below 64 does not jump and leaves the loop open.
          if (e.data2 >= 64 && q.loopDepth > 0) {
            Sequence::Loop& l = q.loops[q.loopDepth - 1];
            // A loop that took no time since its last turn would spin for
            // ever inside one tick: it ends instead.
            const bool timeless = l.jumped == q.ticks + 1;
            // A count of 0 short-circuits and repeats for ever. A count of 3 jumps back at the
            // first two NEXTs and falls through at the third, so the events play three times.
            if (!timeless && (l.count == 0 || --l.count > 0)) {
              l.jumped = q.ticks + 1;
              return l.at;
            }
            --q.loopDepth;
          }
          break;
        case 119:
          // The trigger runs in the middle of a tick with the lock held, so a slow one holds up
          // mixing as well.
          if (q.trigger != nullptr) q.trigger(&q, ch, e.data2);
          break;
        case 110:
        case 111:
        case 112:
        case 113:
        case 114:
        case 115:
        case 118:
        case 120:
          break;  // channel locks, banks and branch marks: nothing for one synthesiser
        default:
          b->Synth(q.driver, 0xB0, SynthChannel(q, ch), e.data1, e.data2);
      }
      break;
    case 0xF0:
      // A status of 0xF0 or above ends the sequence as finished.
      EndSequence(q, true);
      return q.events.size();
    // Other messages, such as program changes and pitch bends, go through with just the channel
    // mapped to this sequence's block.
    default:
      b->Synth(q.driver, e.status & 0xF0, SynthChannel(q, ch), e.data1, e.data2);
  }
  return index + 1;
}

// The events due now; a sequence may end on the way (its callback may restart it).
void RunDue(Sequence& q) {
  // `wait` is the number of ticks left before the event at `next`. Events with a delay of 0 follow
  // one another within the same tick.
  while (q.status == SEQ_PLAYING && q.wait == 0 && q.next < q.events.size()) {
    const std::size_t n = RunEvent(q, q.next);
    if (q.status != SEQ_PLAYING) return;
    q.next = n;
    // The delay belongs to the event about to run, so after a jump back the first event of the
    // loop waits its own delay again.
    if (q.next < q.events.size()) q.wait = q.events[q.next].delay;
  }
}

// One tick: fade, then note ends, then events. Notes are counted down before new ones start, so a
// note of length 1 lasts until the next tick, and a key struck again on the tick its old note ends
// is released first.
void TickSequence(Sequence& q) {
  if (q.status != SEQ_PLAYING) return;
  ++q.ticks;
  if (q.step != 0) {
    q.volume += q.step;
    // The step rarely divides the distance evenly, so passing the target counts as arriving,
    // tested by direction, and the volume is set exactly.
    if ((q.step > 0 && q.volume >= q.target) || (q.step < 0 && q.volume <= q.target)) {
      q.volume = q.target;
      q.step = 0;
    }
    SendAllVolumes(q, false);
  }
  for (std::size_t i = 0; i < q.notes.size();) {
    if (--q.notes[i].left == 0) {
      q.driver->backend->Synth(q.driver, 0x80, SynthChannel(q, q.notes[i].channel), q.notes[i].key, 0);
      // The last note fills the gap and the index stays, so the moved note is still counted down
      // in this tick. The order of the list carries no meaning.
      q.notes[i] = q.notes.back();
      q.notes.pop_back();
    } else {
      ++i;
    }
  }
  if (q.wait > 0) --q.wait;
  RunDue(q);
}

}  // namespace

namespace internal {

// These two open nothing: they return the driver now open, or null.
DigitalDriver* OpenDigitalDriver() { return digital; }
MidiDriver* OpenMidiDriver() { return midi; }

// Fills `out` with `frames` interleaved frames in the driver's channel count. Voices are summed in
// 32 bits and clipped once at the end, so loud moments of one voice can still be offset by another
// instead of wrapping around.
void MixDigital(DigitalDriver* d, std::int16_t* out, int frames) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  const std::size_t n = static_cast<std::size_t>(frames) * static_cast<std::size_t>(d->channels);
  std::vector<std::int32_t> acc(n, 0);
  for (Sample& s : d->samples)
    if (s.allocated && s.status == SMP_PLAYING) MixSample(s, acc.data(), frames, d->rate, d->channels, d->master);
  for (Stream* s : d->streams) MixStream(*s, acc.data(), frames, d->rate, d->channels, d->master);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(acc[i], -32768, 32767));
}

// Ticks are the outer loop, so all allocated sequences move in step even when several ticks are
// due at once. Fade times assume kSequencerHz ticks a second.
void AdvanceSequencer(MidiDriver* m, int ticks) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  for (int t = 0; t < ticks; ++t)
    for (Sequence& q : m->sequences)
      if (q.allocated) TickSequence(q);
}

// The driver lists the stream and the mixer reads it from there. The pointer is valid until
// CloseStream, or until AIL_waveOutClose, which deletes streams still open.
Stream* OpenStream(HDIGDRIVER d, U32 rate, int channels) {
  // The channel count is later used as a divisor and an index step, and a rate of 0 would never
  // move the head.
  if (d == nullptr || rate == 0 || (channels != 1 && channels != 2)) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(lock);
  Stream* s = new Stream;
  s->rate = rate;
  s->channels = channels;
  d->streams.push_back(s);
  return s;
}

// `count` is in frames, not values: 100 stereo frames copy 200 values. The data is copied, so the
// caller may reuse its buffer at once.
void PushStream(Stream* s, const std::int16_t* frames, std::size_t count) {
  if (s == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock);
  s->queue.insert(s->queue.end(), frames, frames + count * static_cast<std::size_t>(s->channels));
}

void SetStreamVolumePan(Stream* s, S32 volume, S32 pan) {
  if (s == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock);
  s->volume = Clamp127(volume);
  s->pan = Clamp127(pan);
}

// Counts frames at the stream's own rate, not the device's.
std::size_t StreamQueued(Stream* s) {
  if (s == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> guard(lock);
  return s->queue.size() / static_cast<std::size_t>(s->channels) - s->head;
}

// `d` must be the driver the stream was opened on, since that is the list the mixer walks.
// Unlisting and deleting under one lock keeps the mixer from meeting a dead pointer.
void CloseStream(HDIGDRIVER d, Stream* s) {
  if (s == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (d != nullptr) d->streams.erase(std::remove(d->streams.begin(), d->streams.end(), s), d->streams.end());
  delete s;
}

}  // namespace internal

// ---- library -----------------------------------------------------------------

S32 AIL_startup() {
  // Checks that there is a backend; devices are opened later by the two open calls.
  started = Chosen() != nullptr;
  Record(Chosen(), "AIL_startup");
  return started ? 1 : 0;
}

void AIL_shutdown() {
  Record(Chosen(), "AIL_shutdown");
  if (midi != nullptr) AIL_midiOutClose(midi);
  if (digital != nullptr) AIL_waveOutClose(digital);
  started = false;
}

void AIL_set_preference(U32 number, S32 value) {
  Record(Chosen(), "AIL_set_preference %u %d", number, value);
  if (number < 8) preferences[number] = value;
}

// Holds off mixing and sequencing while the caller makes several changes that must take effect
// together. Calls nest, and the same thread must unlock as often as it locked.
void AIL_lock() { lock.lock(); }
void AIL_unlock() { lock.unlock(); }

// ---- digital -------------------------------------------------------------------

S32 AIL_waveOutOpen(HDIGDRIVER* driver, void*, S32 device, const PCMWAVEFORMAT* f) {
  Backend* b = Chosen();
  *driver = nullptr;
  Record(b, "AIL_waveOutOpen %d %u %u", device, f ? f->nSamplesPerSec : 0, f ? f->nChannels : 0);
  // One driver at a time, 16-bit PCM, mono or stereo, 4000 to 96000 Hz. A refusal returns -1 with
  // the caller's handle already null.
  if (b == nullptr || f == nullptr || digital != nullptr || f->wFormatTag != WAVE_FORMAT_PCM ||
      f->wBitsPerSample != 16 || (f->nChannels != 1 && f->nChannels != 2) || f->nSamplesPerSec < 4000 ||
      f->nSamplesPerSec > 96000)
    return -1;
  DigitalDriver* d = new DigitalDriver;
  d->backend = b;
  d->rate = f->nSamplesPerSec;
  d->channels = f->nChannels;
  // The handles are filled in before the backend opens the device, since from then on it may ask
  // for mixed sound.
  for (int i = 0; i < kMaxSamples; ++i) {
    d->samples[i].driver = d;
    d->samples[i].id = i;
  }
  std::string why;
  if (!b->OpenDigital(d, &why)) {
    delete d;
    return -1;
  }
  {
    std::lock_guard<std::recursive_mutex> guard(lock);
    digital = d;
  }
  *driver = d;
  return 0;
}

void AIL_waveOutClose(HDIGDRIVER d) {
  if (d == nullptr) return;
  Record(d->backend, "AIL_waveOutClose");
  d->backend->CloseDigital(d);  // the device's thread ends before the record goes
  // Taken after CloseDigital and not before: the device's thread needs this lock in MixDigital, so
  // waiting for that thread with the lock held could deadlock.
  std::lock_guard<std::recursive_mutex> guard(lock);
  for (Stream* s : d->streams) delete s;
  if (digital == d) digital = nullptr;
  delete d;
}

void AIL_set_digital_master_volume(HDIGDRIVER d, S32 volume) {
  if (d == nullptr) return;
  Record(d->backend, "AIL_set_digital_master_volume %d", volume);
  std::lock_guard<std::recursive_mutex> guard(lock);
  d->master = Clamp127(volume);
}
S32 AIL_digital_master_volume(HDIGDRIVER d) { return d == nullptr ? 0 : d->master; }
S32 AIL_digital_rate(HDIGDRIVER d) { return d == nullptr ? 0 : static_cast<S32>(d->rate); }
S32 AIL_digital_channels(HDIGDRIVER d) { return d == nullptr ? 0 : d->channels; }

// Hands out the first free slot, or null when all kMaxSamples are taken.
HSAMPLE AIL_allocate_sample_handle(HDIGDRIVER d) {
  if (d == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(lock);
  for (Sample& s : d->samples) {
    if (s.allocated) continue;
    // Wipes what the last user of the slot left behind. That clears the driver and id too, so both
    // are set again.
    s = Sample{};
    s.driver = d;
    s.id = static_cast<int>(&s - d->samples);
    s.allocated = true;
    Record(d->backend, "AIL_allocate_sample_handle %d", s.id);
    return &s;
  }
  return nullptr;
}

void AIL_release_sample_handle(HSAMPLE s) {
  if (s == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock);
  s->allocated = false;
  s->status = SMP_FREE;
}

// Puts the handle back to its defaults while keeping its driver, its id and its allocation.
void AIL_init_sample(HSAMPLE s) {
  if (s == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock);
  const int id = s->id;
  DigitalDriver* d = s->driver;
  *s = Sample{};
  s->driver = d;
  s->id = id;
  s->allocated = true;
}

// Tries the data as a WAVE file, then as VOC. The old sound is dropped first, so after a failure
// (0) the handle is empty and starting it leaves it done.
S32 AIL_set_sample_file(HSAMPLE s, const void* file, S32 size) {
  if (s == nullptr) return 0;
  Record(s->driver->backend, "AIL_set_sample_file %d %d", s->id, size);
  std::lock_guard<std::recursive_mutex> guard(lock);
  s->status = SMP_DONE;
  s->pcm = Pcm{};
  s->position = 0;
  s->bytesPlayed = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(file);
  // A negative size would turn into a huge unsigned one; it counts as empty instead.
  const std::size_t n = size < 0 ? 0 : static_cast<std::size_t>(size);
  Pcm p;
  if (!ParseWave(bytes, n, &p) && !ParseVoc(bytes, n, &p)) return 0;
  s->pcm = p;
  s->rate = static_cast<S32>(p.rate);
  return 1;
}

// Stores the pointer without copying, so the memory must outlive the sample's use.
void AIL_set_sample_address(HSAMPLE s, const void* data, U32 bytes) {
  if (s == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock);
  s->status = SMP_DONE;
  s->pcm.data = static_cast<const std::uint8_t*>(data);
  s->pcm.bytes = data == nullptr ? 0 : bytes;
  // A type set earlier is kept. Without one, 8-bit mono is assumed, so that the frame size is
  // never 0 when Frames divides by it.
  if (s->pcm.channels == 0) s->pcm.channels = 1, s->pcm.bits = 8;
  s->position = 0;
}

void AIL_set_sample_type(HSAMPLE s, S32 format, U32) {
  if (s == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock);
  s->pcm.channels = (format == DIG_F_STEREO_8 || format == DIG_F_STEREO_16) ? 2 : 1;
  s->pcm.bits = (format == DIG_F_MONO_16 || format == DIG_F_STEREO_16) ? 16 : 8;
  // Cuts the length to whole frames of the new type: 1001 bytes as 16-bit stereo become 1000.
  s->pcm.bytes -= s->pcm.bytes % FrameBytes(s->pcm);
}

void AIL_set_sample_playback_rate(HSAMPLE s, S32 rate) {
  if (s == nullptr) return;
  Record(s->driver->backend, "AIL_set_sample_playback_rate %d %d", s->id, rate);
  std::lock_guard<std::recursive_mutex> guard(lock);
  s->rate = std::clamp<S32>(rate, 1, 192000);
}
S32 AIL_sample_playback_rate(HSAMPLE s) { return s == nullptr ? 0 : s->rate; }

void AIL_set_sample_volume(HSAMPLE s, S32 volume) {
  if (s == nullptr) return;
  Record(s->driver->backend, "AIL_set_sample_volume %d %d", s->id, volume);
  std::lock_guard<std::recursive_mutex> guard(lock);
  s->volume = Clamp127(volume);
}
S32 AIL_sample_volume(HSAMPLE s) { return s == nullptr ? 0 : s->volume; }

void AIL_set_sample_pan(HSAMPLE s, S32 pan) {
  if (s == nullptr) return;
  Record(s->driver->backend, "AIL_set_sample_pan %d %d", s->id, pan);
  std::lock_guard<std::recursive_mutex> guard(lock);
  s->pan = Clamp127(pan);
}
S32 AIL_sample_pan(HSAMPLE s) { return s == nullptr ? 0 : s->pan; }

void AIL_set_sample_loop_count(HSAMPLE s, S32 count) {
  if (s == nullptr) return;
  Record(s->driver->backend, "AIL_set_sample_loop_count %d %d", s->id, count);
  std::lock_guard<std::recursive_mutex> guard(lock);
  // A negative count plays once; 0 stays 0 and repeats for ever.
  s->loops = count < 0 ? 1 : count;
  s->loopsLeft = s->loops;
}
S32 AIL_sample_loop_count(HSAMPLE s) { return s == nullptr ? 0 : s->loops; }

// Starts from the beginning even if already playing, and refills loopsLeft, which the last play
// used up. Without data the sample is done at once, so a caller waiting for its end is not left
// waiting.
void AIL_start_sample(HSAMPLE s) {
  if (s == nullptr) return;
  Record(s->driver->backend, "AIL_start_sample %d", s->id);
  std::lock_guard<std::recursive_mutex> guard(lock);
  s->position = 0;
  s->bytesPlayed = 0;
  s->loopsLeft = s->loops;
  s->status = s->pcm.data != nullptr ? SMP_PLAYING : SMP_DONE;
}

// Keeps the position, so AIL_resume_sample goes on from there. A sample that is done stays done:
// resume revives just a stopped one.
void AIL_stop_sample(HSAMPLE s) {
  if (s == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (s->status == SMP_PLAYING) s->status = SMP_STOPPED;
}

void AIL_resume_sample(HSAMPLE s) {
  if (s == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (s->status == SMP_STOPPED) s->status = SMP_PLAYING;
}

void AIL_end_sample(HSAMPLE s) {
  if (s == nullptr) return;
  Record(s->driver->backend, "AIL_end_sample %d", s->id);
  std::lock_guard<std::recursive_mutex> guard(lock);
  s->status = SMP_DONE;
}

U32 AIL_sample_status(HSAMPLE s) {
  if (s == nullptr) return SMP_FREE;
  std::lock_guard<std::recursive_mutex> guard(lock);
  return s->allocated ? s->status : SMP_FREE;
}

// Moves on in steps of one mixed block, and falls back when the sample loops.
U32 AIL_sample_position(HSAMPLE s) {
  if (s == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> guard(lock);
  return s->bytesPlayed;
}

U32 AIL_sample_size(HSAMPLE s) { return s == nullptr ? 0 : s->pcm.bytes; }

// ---- MIDI ------------------------------------------------------------------------

U32 midiOutGetDevCaps(S32 device, MIDIOUTCAPS* caps, U32 size) {
  Backend* b = Chosen();
  if (caps == nullptr || size < sizeof(MIDIOUTCAPS)) return MMSYSERR_INVALPARAM;
  // Cleared before the backend is checked, so the caller reads zeros when there is none.
  std::memset(caps, 0, sizeof *caps);
  if (b == nullptr) return MMSYSERR_NODRIVER;
  return b->MidiCaps(device, caps);
}

S32 AIL_midiOutOpen(HMDIDRIVER* driver, void*, S32 device) {
  Backend* b = Chosen();
  *driver = nullptr;
  Record(b, "AIL_midiOutOpen %d", device);
  if (b == nullptr || midi != nullptr) return -1;
  MidiDriver* m = new MidiDriver;
  m->backend = b;
  m->device = device;
  // The id picks a sequence's block of 16 synthesiser channels: sequence 2, channel 9 becomes 41.
  for (int i = 0; i < kMaxSequences; ++i) {
    m->sequences[i].driver = m;
    m->sequences[i].id = i;
  }
  if (!b->OpenMidi(m)) {
    delete m;
    return -1;
  }
  {
    std::lock_guard<std::recursive_mutex> guard(lock);
    midi = m;
  }
  *driver = m;
  return 0;
}

void AIL_midiOutClose(HMDIDRIVER m) {
  if (m == nullptr) return;
  Record(m->backend, "AIL_midiOutClose");
  m->backend->CloseMidi(m);
  // Locked after CloseMidi, in the same order as AIL_waveOutClose. The sequences live inside the
  // driver record, so their handles end with it.
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (midi == m) midi = nullptr;
  delete m;
}

void AIL_set_XMIDI_master_volume(HMDIDRIVER m, S32 volume) {
  if (m == nullptr) return;
  Record(m->backend, "AIL_set_XMIDI_master_volume %d", volume);
  std::lock_guard<std::recursive_mutex> guard(lock);
  m->master = Clamp127(volume);
  // Sounding channels follow the new master at once; those whose scaled value stays the same get
  // no message.
  for (Sequence& q : m->sequences)
    if (q.allocated) SendAllVolumes(q, false);
}
S32 AIL_XMIDI_master_volume(HMDIDRIVER m) { return m == nullptr ? 0 : m->master; }

HSEQUENCE AIL_allocate_sequence_handle(HMDIDRIVER m) {
  if (m == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(lock);
  for (Sequence& q : m->sequences) {
    if (q.allocated) continue;
    const int id = q.id;
    q = Sequence{};
    q.driver = m;
    q.id = id;
    q.allocated = true;
    ResetChannels(q);
    Record(m->backend, "AIL_allocate_sequence_handle %d", id);
    return &q;
  }
  return nullptr;
}

void AIL_release_sequence_handle(HSEQUENCE q) {
  if (q == nullptr) return;
  Record(q->driver->backend, "AIL_release_sequence_handle %d", q->id);
  std::lock_guard<std::recursive_mutex> guard(lock);
  // Must come before the release: an unallocated sequence gets no more ticks, so its listed notes
  // would never reach their end.
  NotesOff(*q);
  q->allocated = false;
  q->status = SEQ_FREE;
  q->events.clear();
}

S32 AIL_init_sequence(HSEQUENCE q, const void* file, S32 size, S32 index) {
  if (q == nullptr) return 0;
  Record(q->driver->backend, "AIL_init_sequence %d %d", q->id, index);
  std::lock_guard<std::recursive_mutex> guard(lock);
  NotesOff(*q);
  // Stays done if the data cannot be read, with 0 returned. On success the sequence is stopped at
  // its first event, ready for AIL_start_sequence.
  q->status = SEQ_DONE;
  q->events.clear();
  q->next = 0;
  const std::uint8_t* events;
  std::size_t length;
  const auto* bytes = static_cast<const std::uint8_t*>(file);
  if (size <= 0 || !XmidiFindEvents(bytes, static_cast<std::size_t>(size), index, &events, &length)) return 0;
  if (!XmidiReadEvents(events, length, &q->events, nullptr)) return 0;
  q->status = SEQ_STOPPED;
  ResetChannels(*q);
  return 1;
}

// Restarts from the first event, silencing what still sounds. The sequence's volume and a running
// fade are kept. Without events nothing changes.
void AIL_start_sequence(HSEQUENCE q) {
  if (q == nullptr) return;
  Record(q->driver->backend, "AIL_start_sequence %d", q->id);
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (q->events.empty()) return;
  NotesOff(*q);
  ResetChannels(*q);
  q->next = 0;
  q->ticks = 0;
  q->wait = q->events[0].delay;
  q->status = SEQ_PLAYING;
  // Sent to all channels even if unchanged, and before RunDue, so that the first notes sound at
  // the right level. RunDue then plays events with no delay now instead of a tick later.
  SendAllVolumes(*q, true);
  RunDue(*q);
}

// Sounding notes are cut and forgotten, so resuming goes on with the next event and does not bring
// them back. The remaining wait is kept.
void AIL_stop_sequence(HSEQUENCE q) {
  if (q == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (q->status != SEQ_PLAYING) return;
  NotesOff(*q);
  q->status = SEQ_STOPPED;
}

void AIL_resume_sequence(HSEQUENCE q) {
  if (q == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (q->status == SEQ_STOPPED && q->next < q->events.size()) q->status = SEQ_PLAYING;
}

void AIL_end_sequence(HSEQUENCE q) {
  if (q == nullptr) return;
  Record(q->driver->backend, "AIL_end_sequence %d", q->id);
  std::lock_guard<std::recursive_mutex> guard(lock);
  // Ends without the sequence callback, which is for sequences that finish by themselves.
  if (q->status == SEQ_PLAYING || q->status == SEQ_STOPPED) EndSequence(*q, false);
}

U32 AIL_sequence_status(HSEQUENCE q) {
  if (q == nullptr) return SEQ_FREE;
  std::lock_guard<std::recursive_mutex> guard(lock);
  return q->allocated ? q->status : SEQ_FREE;
}

void AIL_set_sequence_volume(HSEQUENCE q, S32 volume, S32 ms) {
  if (q == nullptr) return;
  Record(q->driver->backend, "AIL_set_sequence_volume %d %d %d", q->id, volume, ms);
  std::lock_guard<std::recursive_mutex> guard(lock);
  q->target = static_cast<std::int64_t>(Clamp127(volume)) << 16;
  const std::int64_t ticks = static_cast<std::int64_t>(std::max<S32>(ms, 0)) * kSequencerHz / 1000;
  if (ticks <= 0 || q->target == q->volume) {
    q->volume = q->target;
    q->step = 0;
  } else {
    // Volume moved per tick in 16.16. From 127 to 0 in 120 ticks the step is -69358, which leaves
    // 112 after 120 ticks; the next tick passes the target and is set to it.
    q->step = (q->target - q->volume) / ticks;
    // A distance smaller than the number of ticks rounds to 0, which would mean no fade at all, so
    // the smallest step is used.
    if (q->step == 0) q->step = q->target > q->volume ? 1 : -1;
  }
  SendAllVolumes(*q, false);
}

S32 AIL_sequence_volume(HSEQUENCE q) {
  if (q == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> guard(lock);
  // During a fade this is the volume reached so far, cut to a whole number.
  return static_cast<S32>(q->volume >> 16);
}

// Sends one message outside the sequence's events. Notes started here are not listed, so the
// caller must end them itself.
void AIL_send_channel_voice_message(HMDIDRIVER m, HSEQUENCE q, S32 status, S32 data1, S32 data2) {
  if (m == nullptr) return;
  Record(m->backend, "AIL_send_channel_voice_message %d %02X %d %d", q ? q->id : -1, status & 0xFF, data1, data2);
  std::lock_guard<std::recursive_mutex> guard(lock);
  const int ch = status & 15;
  data1 &= 0x7F;
  data2 &= 0x7F;
  if (q == nullptr) {
    // Without a sequence the channel number goes out as given, not mapped to a block.
    m->backend->Synth(m, status & 0xF0, ch, data1, data2);
    return;
  }
  // The layer mark and controller 7 take the same path as in RunEvent, so a volume set from
  // outside is scaled too and outlasts later fades.
  if ((status & 0xF0) == 0xB0 && data1 == kLayerController) {
    q->layer[ch] = static_cast<std::uint8_t>(data2);
    SendChannelVolume(*q, ch, false);
  } else if ((status & 0xF0) == 0xB0 && data1 == 7) {
    q->channelVolume[ch] = static_cast<std::uint8_t>(data2);
    SendChannelVolume(*q, ch, true);
  } else {
    m->backend->Synth(m, status & 0xF0, SynthChannel(*q, ch), data1, data2);
  }
}

// Returns the callback it replaces, so a caller can put it back; null turns the trigger off. It is
// called with the lock held, from a tick or from within AIL_start_sequence.
AILTRIGGERCB AIL_register_trigger_callback(HSEQUENCE q, AILTRIGGERCB callback) {
  if (q == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(lock);
  AILTRIGGERCB old = q->trigger;
  q->trigger = callback;
  return old;
}

AILSEQUENCECB AIL_register_sequence_callback(HSEQUENCE q, AILSEQUENCECB callback) {
  if (q == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(lock);
  AILSEQUENCECB old = q->callback;
  q->callback = callback;
  return old;
}

}  // namespace ail
