// Sample files and the synthesis of the data set's samples.
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "soundkit.h"

namespace soundkit {

namespace {

// Synthesises short sound effects from a one-line recipe and packs 16-bit samples into WAVE or VOC
// files. SynthSample reads a kind and key=value settings over defaults, builds the sound in
// floating point from sines, filtered noise and envelopes, then scales it to the wanted peak. The
// file writers take the finished samples and do not depend on how they were made. Noise is seeded
// from the recipe, so the order and number of draws are part of the result: an added draw changes
// the noise after it.
void Le16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Le24(std::string& s, std::uint32_t v) {
  Le16(s, v);
  s.push_back(static_cast<char>((v >> 16) & 0xFF));
}
void Le32(std::string& s, std::uint32_t v) {
  Le16(s, v);
  Le16(s, v >> 16);
}

// The tag must have four characters, since a shorter one is not padded. The size leaves out the
// pad byte that evens an odd body.
void PutChunk(std::string& out, const std::string& tag, const std::string& body) {
  out += tag.substr(0, 4);
  Le32(out, static_cast<std::uint32_t>(body.size()));
  out += body;
  if (body.size() & 1) out.push_back('\0');
}

// A generator of its own, so that every build makes the same samples.
struct Noise {
  std::uint32_t state;
  double Next() {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits give a value from -1 up to just below 1; the low bits of such a generator
    // repeat too soon to be useful.
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

}  // namespace

std::string WaveFile(const std::vector<std::int16_t>& pcm, int rate, int channels, int bits,
                     const std::vector<Chunk>& before) {
  std::string body = "WAVE";
  for (const Chunk& c : before) PutChunk(body, c.tag, c.body);
  std::string fmt;
  const int bytes = bits / 8;
  Le16(fmt, 1);
  Le16(fmt, static_cast<std::uint32_t>(channels));
  Le32(fmt, static_cast<std::uint32_t>(rate));
  Le32(fmt, static_cast<std::uint32_t>(rate * channels * bytes));
  Le16(fmt, static_cast<std::uint32_t>(channels * bytes));
  Le16(fmt, static_cast<std::uint32_t>(bits));
  PutChunk(body, "fmt ", fmt);
  std::string data;
  for (std::int16_t v : pcm) {
    if (bits == 8)
      data.push_back(static_cast<char>((v >> 8) + 128));
    else
      Le16(data, static_cast<std::uint16_t>(v));
  }
  PutChunk(body, "data", data);
  std::string out = "RIFF";
  Le32(out, static_cast<std::uint32_t>(body.size()));
  return out + body;
}

std::string VocFile(const std::vector<std::int16_t>& pcm, int rate) {
  std::string out = "Creative Voice File\x1A";
  // The header is 26 bytes long, which is where the first block starts. The third word is a check
  // on the version and must change with it.
  Le16(out, 26);
  Le16(out, 0x010A);
  Le16(out, static_cast<std::uint32_t>(~0x010A + 0x1234) & 0xFFFF);
  out.push_back(1);
  // The block length covers the rate and codec bytes as well as the samples.
  Le24(out, static_cast<std::uint32_t>(pcm.size() + 2));
  // The rate is kept as a whole number of microseconds a sample: 11025 gives 90, stored as 166, so
  // a player gets about 11111.
  out.push_back(static_cast<char>(256 - 1000000 / rate));
  out.push_back(0);
  for (std::int16_t v : pcm) out.push_back(static_cast<char>((v >> 8) + 128));
  out.push_back(0);
  return out;
}

bool SynthSample(const std::string& source, std::vector<std::int16_t>& pcm, int* rate, std::string* why) {
  std::istringstream in(source);
  std::string kind, word;
  // Skip comment lines up to the sample's own line.
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    break;
  }
  std::istringstream words(line);
  words >> kind;
  std::map<std::string, double> p = {{"rate", 11025}, {"seconds", 1.0}, {"freq", 80}, {"seed", 1},
                                     {"gain", 0.6},   {"shots", 6},     {"gap", 0.09}};
  while (words >> word) {
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos) {
      *why = "expected key=value, got " + word;
      return false;
    }
    try {
      p[word.substr(0, eq)] = std::stod(word.substr(eq + 1));
    } catch (...) {
      *why = "bad number in " + word;
      return false;
    }
  }
  const int r = static_cast<int>(p["rate"]);
  if (r < 4000 || r > 48000 || p["seconds"] <= 0 || p["seconds"] > 10) {
    *why = "rate or length out of range";
    return false;
  }
  *rate = r;
  const std::size_t n = static_cast<std::size_t>(p["seconds"] * r);
  const double f = p["freq"], gain = p["gain"];
  // The multiplier spreads neighbouring seeds far apart, and the + 1 gives seed 0 a nonzero start.
  Noise noise{static_cast<std::uint32_t>(p["seed"]) * 2654435761u + 1};
  std::vector<double> s(n, 0.0);
  const double pi2 = 6.283185307179586;
  // States of one-pole low-pass filters: each step moves a fraction of the way to the input, so a
  // smaller fraction gives a duller noise.
  double low = 0, low2 = 0;
  if (kind == "engine" || kind == "sputter") {
    // Firing pulses at the engine's frequency with its harmonics; whole
    // cycles so that the loop has no seam.
    const double cycles = std::round(f * p["seconds"]);
    const double fr = cycles / p["seconds"];
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / r;
      double v = 0.55 * std::sin(pi2 * fr * t) + 0.3 * std::sin(pi2 * 2 * fr * t + 0.5) +
                 0.15 * std::sin(pi2 * 3 * fr * t + 1.1);
      // The sixth power narrows the pulse: 1 at the start of a cycle, 1/64 a quarter of the way
      // in, 0 halfway.
      const double pulse = std::pow(0.5 + 0.5 * std::cos(pi2 * fr * t), 6);
      low += 0.2 * (noise.Next() - low);
      v = v * (0.6 + 0.4 * pulse) + 0.25 * low * pulse;
      if (kind == "sputter") {
        // Misfires: the sound drops out in ragged gaps.
        const double phase = std::fmod(t * 5.0, 1.0);
        // Five times a second the level falls to 8 percent for 60 ms.
        if (phase > 0.55 && phase < 0.85) v *= 0.08;
      }
      s[i] = v;
    }
  } else if (kind == "whine") {
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / r;
      s[i] = 0.6 * std::sin(pi2 * f * t) + 0.2 * std::sin(pi2 * 2.01 * f * t) + 0.05 * noise.Next();
    }
  } else if (kind == "gun") {
    const int shots = static_cast<int>(p["shots"]);
    const std::size_t gap = static_cast<std::size_t>(p["gap"] * r);
    for (int k = 0; k < shots; ++k) {
      const std::size_t at = static_cast<std::size_t>(k) * gap;
      // Time restarts with each shot, and what would run past the sample's end is dropped. By
      // default a shot gets 992 samples.
      for (std::size_t i = 0; i < gap && at + i < n; ++i) {
        const double t = static_cast<double>(i) / r;
        const double env = std::exp(-t * 60);
        low += 0.5 * (noise.Next() - low);
        s[at + i] += env * (0.7 * low + 0.5 * std::sin(pi2 * f * t));
      }
    }
  } else if (kind == "flak" || kind == "explosion") {
    const double decay = kind == "flak" ? 9.0 : 3.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / r;
      low += 0.08 * (noise.Next() - low);
      low2 += 0.02 * (low - low2);
      // The attack takes 2.5 ms. Explosion falls to about 5 percent after a second, flak after a
      // third of one.
      const double env = std::exp(-t * decay) * std::min(1.0, t * 400);
      // The tone's pitch starts at freq and sinks to zero at one second.
      s[i] = env * (3.0 * low2 + 0.6 * low + 0.4 * std::sin(pi2 * f * t * std::exp(-t)));
    }
  } else if (kind == "wind" || kind == "buffet") {
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / r;
      low += 0.05 * (noise.Next() - low);
      double v = 4.0 * low;
      if (kind == "buffet") v *= 0.5 + 0.5 * std::pow(std::fabs(std::sin(pi2 * f * t)), 3);
      // Fade the ends so the loop joins quietly.
      const double edge = std::min(1.0, std::min(t, p["seconds"] - t) * 20);
      s[i] = v * edge;
    }
  } else if (kind == "whistle") {
    // A tone gliding from freq to freq x glide over the sample, fading by
    // decay per second: a falling bomb, a ricochet, a cry.
    const double glide = p.count("glide") ? p["glide"] : 0.6;
    const double decay = p.count("decay") ? p["decay"] : 0.0;
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / r;
      const double at = f * std::pow(glide, t / p["seconds"]);
      // The phase is summed step by step because the pitch changes; multiplying the current pitch
      // by the time would bend the glide.
      phase += pi2 * at / r;
      low += 0.1 * (noise.Next() - low);
      const double edge = std::min(1.0, std::min(t, p["seconds"] - t) * 40);
      s[i] = std::exp(-t * decay) * edge * (std::sin(phase) + 0.15 * std::sin(2 * phase) + 0.2 * low);
    }
  } else if (kind == "crackle") {
    // Fire: a low roar with pops at random, about freq of them a second.
    const double popChance = f / r;
    double pop = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / r;
      low += 0.03 * (noise.Next() - low);
      if ((noise.Next() + 1.0) * 0.5 < popChance) pop = 1.0;
      // A pop halves in about 138 samples, so its length in time depends on the rate.
      pop *= 0.995;
      const double edge = std::min(1.0, std::min(t, p["seconds"] - t) * 20);
      s[i] = edge * (3.0 * low + 0.8 * pop * noise.Next());
    }
  } else if (kind == "hit" || kind == "click") {
    const double decay = kind == "hit" ? 90.0 : 400.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / r;
      s[i] = std::exp(-t * decay) * (0.7 * noise.Next() + 0.6 * std::sin(pi2 * f * t));
    }
  } else {
    *why = "unknown sample kind " + kind;
    return false;
  }
  // The tiny floor avoids dividing by zero on silence. The weights above set only proportions, as
  // the loudest sample lands on gain * 32000, 19200 by default; a gain up to 1 stays within 16
  // bits.
  double peak = 1e-9;
  for (double v : s) peak = std::max(peak, std::fabs(v));
  pcm.resize(n);
  for (std::size_t i = 0; i < n; ++i) pcm[i] = static_cast<std::int16_t>(std::lround(s[i] / peak * gain * 32000));
  return true;
}

}  // namespace soundkit
