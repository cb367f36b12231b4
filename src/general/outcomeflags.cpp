/*
 * Sets, clears and tests single bits in two byte arrays that lie inside a mission record.
 * OutcomeArray and CareerArray return a small view that points into the record and owns nothing,
 * so a change lands at once in the record's own bytes.
 */
#include "general/outcomeflags.h"

#include <cstring>

namespace {

bool InArray(const OutcomeFlags& f, int bit) { return f.bytes != nullptr && bit >= 0 && bit < f.bits; }

// Outcome bit 10 gives 1 << 2 = 4, to be used on byte 10 / 8 = 1.
std::uint8_t Mask(int bit) { return static_cast<std::uint8_t>(1u << (bit % 8)); }

}  // namespace

OutcomeFlags& OutcomeFlags::Set(int bit) {
  if (InArray(*this, bit)) bytes[bit / 8] |= Mask(bit);
  return *this;
}

OutcomeFlags& OutcomeFlags::Clear(int bit) {
  if (InArray(*this, bit)) bytes[bit / 8] &= static_cast<std::uint8_t>(~Mask(bit));
  return *this;
}

bool OutcomeFlags::Test(int bit) const { return InArray(*this, bit) && (bytes[bit / 8] & Mask(bit)) != 0; }

void OutcomeFlags::ClearAll() {
  if (bytes != nullptr) std::memset(bytes, 0, static_cast<std::size_t>(Bytes()));
}

bool OutcomeFlags::Any() const {
  for (int i = 0; bytes != nullptr && i < Bytes(); ++i)
    if (bytes[i] != 0) return true;
  return false;
}

OutcomeFlags OutcomeArray(MissionRecord& record) { return {record.bytes + MR_OUTCOMEARRAY, OUTCOME_BITS}; }
OutcomeFlags CareerArray(MissionRecord& record) { return {record.bytes + MR_CAREERARRAY, CAREER_BITS}; }
