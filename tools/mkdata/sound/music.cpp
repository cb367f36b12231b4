// XMIDI and standard MIDI files, and the note sources they are compiled from.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "soundkit.h"

namespace soundkit {

namespace {

// Compiles a line-based note source into timed MIDI events and writes them as an XMIDI file or a
// one-track standard MIDI file. CompileNotes fills the sequences and the two writers read them,
// sharing one clock of 120 ticks a second, with the tempo already worked into the ticks. Events
// may be appended out of time order, because both writers sort before they take differences. A
// note is held as one event with a duration, which XMIDI stores as it is and the standard file
// turns into a separate note-off.
void Be32(std::string& s, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Be16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
  s.push_back(static_cast<char>(v & 0xFF));
}
// Seven bits a byte, highest group first, with the top bit set on each byte but the last: 200
// becomes 0x81 0x48. The groups come out lowest first, so they are collected and then written in
// reverse; five bytes hold any 32-bit value.
void Vlq(std::string& s, std::uint32_t v) {
  char bytes[5];
  int n = 0;
  bytes[n++] = static_cast<char>(v & 0x7F);
  while ((v >>= 7) != 0) bytes[n++] = static_cast<char>(0x80 | (v & 0x7F));
  while (n > 0) s.push_back(bytes[--n]);
}
// The length counts the body without the pad byte that keeps the next chunk on an even offset. A
// FORM or CAT body must already begin with its own four-letter type.
std::string Iff(const std::string& tag, const std::string& body) {
  std::string out = tag;
  Be32(out, static_cast<std::uint32_t>(body.size()));
  out += body;
  if (body.size() & 1) out.push_back('\0');
  return out;
}

// The sort must be stable: events on one tick keep their source order, so a program change written
// before a note still takes effect first.
MidiSequence Sorted(const MidiSequence& in) {
  MidiSequence s = in;
  std::stable_sort(s.begin(), s.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
  return s;
}

int DataBytes(std::uint8_t status) {
  const int kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

std::string XmidiFile(const std::vector<MidiSequence>& sequences) {
  std::string info;
  // The sequence count is low byte first, unlike the chunk lengths around it.
  info.push_back(static_cast<char>(sequences.size() & 0xFF));
  info.push_back(static_cast<char>((sequences.size() >> 8) & 0xFF));
  std::string dir = "XDIR" + Iff("INFO", info);
  std::string cat = "XMID";
  for (const MidiSequence& seq : sequences) {
    std::string ev;
    std::uint32_t now = 0;
    for (const MidiEvent& e : Sorted(seq)) {
      // Cannot wrap below zero, as the events are sorted. A delta of 300 becomes 127, 127, 46; a
      // delta of 0 writes no byte at all, and the status byte's top bit marks where the interval
      // ends.
      std::uint32_t delta = e.tick - now;
      now = e.tick;
      // Intervals are bytes below 0x80 that add up.
      while (delta > 0x7F) {
        ev.push_back(0x7F);
        delta -= 0x7F;
      }
      if (delta > 0) ev.push_back(static_cast<char>(delta));
      ev.push_back(static_cast<char>(e.status));
      ev.push_back(static_cast<char>(e.data1 & 0x7F));
      if (DataBytes(e.status) == 2) ev.push_back(static_cast<char>(e.data2 & 0x7F));
      if ((e.status & 0xF0) == 0x90) Vlq(ev, e.duration);
    }
    ev += std::string("\xFF\x2F\x00", 3);
    cat += Iff("FORM", "XMID" + Iff("EVNT", ev));
  }
  return Iff("FORM", dir) + Iff("CAT ", cat);
}

std::string SmfFile(const MidiSequence& sequence) {
  MidiSequence all;
  for (const MidiEvent& e : sequence) {
    MidiEvent on = e;
    on.duration = 0;
    all.push_back(on);
    if ((e.status & 0xF0) == 0x90 && e.data2 > 0) {
      MidiEvent off;
      // At least one tick, so a note's off never falls on the same tick as its on.
      off.tick = e.tick + std::max<std::uint32_t>(1, e.duration);
      off.status = static_cast<std::uint8_t>(0x80 | (e.status & 15));
      off.data1 = e.data1;
      all.push_back(off);
    }
  }
  std::string track;
  // 120 ticks a second: 60 ticks a quarter at 500000 microseconds a quarter.
  track += std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7);
  std::uint32_t now = 0;
  for (const MidiEvent& e : Sorted(all)) {
    Vlq(track, e.tick - now);
    now = e.tick;
    track.push_back(static_cast<char>(e.status));
    track.push_back(static_cast<char>(e.data1 & 0x7F));
    if (DataBytes(e.status) == 2) track.push_back(static_cast<char>(e.data2 & 0x7F));
  }
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string out = "MThd";
  // Six header bytes follow: format 0, one track, 60 ticks a quarter. The division and the tempo
  // event above must change together to keep 120 ticks a second.
  Be32(out, 6);
  Be16(out, 0);
  Be16(out, 1);
  Be16(out, 60);
  out += "MTrk";
  Be32(out, static_cast<std::uint32_t>(track.size()));
  return out + track;
}

namespace {

// Takes a plain key number after "n" (n60) or a letter, accidentals and an octave. C4 is (4 + 1) *
// 12 + 0 = 60, and bb3 is 48 + 11 - 1 = 58: the first b is the letter, later ones are flats. A
// name without an octave is refused.
bool NoteNumber(const std::string& name, int* key) {
  static const int kBase[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() >= 2 && name[0] == 'n') {
    try {
      *key = std::stoi(name.substr(1));
    } catch (...) {
      return false;
    }
    return *key >= 0 && *key <= 127;
  }
  if (name.size() < 2) return false;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (letter < 'A' || letter > 'G') return false;
  int k = kBase[letter - 'A'];
  std::size_t at = 1;
  while (at < name.size() && (name[at] == '#' || name[at] == 'b')) k += name[at++] == '#' ? 1 : -1;
  if (at >= name.size()) return false;
  int octave = 0;
  try {
    octave = std::stoi(name.substr(at));
  } catch (...) {
    return false;
  }
  *key = (octave + 1) * 12 + k;
  return *key >= 0 && *key <= 127;
}

bool Beats(const std::string& text, double* beats) {
  try {
    const std::size_t slash = text.find('/');
    if (slash != std::string::npos)
      *beats = std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
    else
      *beats = std::stod(text);
  } catch (...) {
    return false;
  }
  // Also turns away a fraction over zero, since infinity fails the upper bound and not-a-number
  // fails both.
  return *beats >= 0 && *beats < 10000;
}

}  // namespace

bool CompileNotes(const std::string& text, std::vector<MidiSequence>& out, std::string* why) {
  out.clear();
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  double ticksPerBeat = 60;  // 120 beats a minute
  double cursor = 0;         // ticks
  // Points into out, whose growth can move its elements, so it is set again after each
  // emplace_back.
  MidiSequence* seq = nullptr;
  auto fail = [&](const std::string& what) {
    *why = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  // Only the event's tick is rounded; the cursor keeps its fraction, so thirds of a beat do not
  // drift.
  auto at = [&]() { return static_cast<std::uint32_t>(std::lround(cursor)); };
  auto need = [&]() {
    if (seq == nullptr) {
      out.emplace_back();
      seq = &out.back();
      cursor = 0;
    }
  };
  auto controller = [&](int ch, int number, int value) {
    need();
    MidiEvent e;
    e.tick = at();
    e.status = static_cast<std::uint8_t>(0xB0 | (ch & 15));
    e.data1 = static_cast<std::uint8_t>(number);
    e.data2 = static_cast<std::uint8_t>(value);
    seq->push_back(e);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream w(line);
    std::string cmd;
    if (!(w >> cmd)) continue;
    if (cmd == "sequence") {
      out.emplace_back();
      seq = &out.back();
      cursor = 0;
    } else if (cmd == "tempo") {
      double bpm = 0;
      if (!(w >> bpm) || bpm < 20 || bpm > 400) return fail("tempo wants 20 to 400 beats a minute");
      // Writes no event, but scales the beats that follow: 90 beats a minute gives 80 ticks a
      // beat. The value carries over into later sequences.
      ticksPerBeat = 7200.0 / bpm;
    } else if (cmd == "program" || cmd == "volume") {
      int ch = -1, v = -1;
      if (!(w >> ch >> v) || ch < 0 || ch > 15 || v < 0 || v > 127) return fail(cmd + " wants a channel and 0 to 127");
      need();
      if (cmd == "program") {
        MidiEvent e;
        e.tick = at();
        e.status = static_cast<std::uint8_t>(0xC0 | ch);
        e.data1 = static_cast<std::uint8_t>(v);
        seq->push_back(e);
      } else {
        controller(ch, 7, v);
      }
    } else if (cmd == "trigger") {
      int v = -1;
      if (!(w >> v) || v < 0 || v > 127) return fail("trigger wants 0 to 127");
      controller(0, 119, v);
    } else if (cmd == "loop") {
      int n = 0;
      // A missing count reads as 0 and is accepted.
      w >> n;
      if (n < 0 || n > 127) return fail("loop count 0 to 127");
      controller(0, 116, n);
    } else if (cmd == "next") {
      controller(0, 117, 127);
    } else if (cmd == "advance") {
      std::string b;
      double beats = 0;
      if (!(w >> b) || !Beats(b, &beats)) return fail("advance wants beats");
      need();
      cursor += beats * ticksPerBeat;
    } else if (cmd == "part") {
      int ch = -1, vel = -1;
      if (!(w >> ch >> vel) || ch < 0 || ch > 15 || vel < 1 || vel > 127)
        return fail("part wants a channel and a velocity");
      need();
      // A part runs on its own clock and leaves the cursor alone, so successive part lines sound
      // together until an advance moves on.
      double t = cursor;
      std::string note;
      while (w >> note) {
        const std::size_t colon = note.find(':');
        double beats = 0;
        if (colon == std::string::npos || !Beats(note.substr(colon + 1), &beats))
          return fail("note wants name:beats, got " + note);
        const std::string names = note.substr(0, colon);
        const std::uint32_t length = static_cast<std::uint32_t>(std::lround(beats * ticksPerBeat));
        if (names != "r") {
          std::size_t from = 0;
          // The notes of a chord such as c4+e4:1 share one start and length. Running to <= size
          // makes a trailing plus yield an empty name, which NoteNumber refuses.
          while (from <= names.size()) {
            std::size_t plus = names.find('+', from);
            if (plus == std::string::npos) plus = names.size();
            int key = 0;
            if (!NoteNumber(names.substr(from, plus - from), &key)) return fail("bad note " + names);
            MidiEvent e;
            e.tick = static_cast<std::uint32_t>(std::lround(t));
            e.status = static_cast<std::uint8_t>(0x90 | ch);
            e.data1 = static_cast<std::uint8_t>(key);
            e.data2 = static_cast<std::uint8_t>(vel);
            // A little gap keeps repeated notes apart.
            e.duration = length > 4 ? length - 2 : std::max<std::uint32_t>(1, length);
            seq->push_back(e);
            from = plus + 1;
          }
        }
        t += beats * ticksPerBeat;
      }
    } else {
      return fail("unknown command " + cmd);
    }
  }
  // Success therefore means at least one sequence, which mksound relies on when it takes the front
  // one.
  if (out.empty()) return fail("no sequence");
  return true;
}

}  // namespace soundkit
