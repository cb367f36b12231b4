// mksound: the data kit's writer of samples, music and movies.
//
//   mksound <source> <output>
//     <name>.snd    a sample source  -> RIFF WAVE
//     <name>.notes  a note source    -> XMIDI (or a standard MIDI file of its
//                                       first sequence with --smf first)
//     <name>.movie  a movie source   -> Smacker
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "soundkit.h"
#include "writers.h"

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool smf = false;
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "--smf") {
    smf = true;
    first = 2;
  }
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: mksound [--smf] <source> <output>\n");
    return 2;
  }
  const std::string source = argv[first], output = argv[first + 1];
  std::string text, why, bytes;
  if (!mkdata::ReadWholeFile(source, text, &why)) {
    std::fprintf(stderr, "mksound: %s\n", why.c_str());
    return 1;
  }
  bool ok = false;
  if (EndsWith(source, ".snd")) {
    std::vector<std::int16_t> pcm;
    int rate = 0;
    ok = soundkit::SynthSample(text, pcm, &rate, &why);
    if (ok) bytes = soundkit::WaveFile(pcm, rate, 1);
  } else if (EndsWith(source, ".notes")) {
    std::vector<soundkit::MidiSequence> seqs;
    ok = soundkit::CompileNotes(text, seqs, &why);
    if (ok) bytes = smf ? soundkit::SmfFile(seqs.front()) : soundkit::XmidiFile(seqs);
  } else if (EndsWith(source, ".movie")) {
    soundkit::Movie movie;
    const std::size_t slash = source.find_last_of('/');
    ok = soundkit::RenderMovie(text, movie, &why, slash == std::string::npos ? "." : source.substr(0, slash));
    if (ok) bytes = soundkit::SmackerFile(movie);
  } else {
    why = "a source is .snd, .notes or .movie";
  }
  if (!ok || !mkdata::WriteFileAtomic(output, bytes, &why)) {
    std::fprintf(stderr, "mksound: %s: %s\n", source.c_str(), why.c_str());
    return 1;
  }
  return 0;
}
