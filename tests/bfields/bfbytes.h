// Byte fixtures for the record reader's and the value expressions' tests:
// records built as our compiler writes them, the loader's fatal text, and
// items placed under UIDs for one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "3d/simlink.h"
#include "bfields/uidtable.h"
#include "H/bftokens.h"

using Bytes = std::vector<std::uint8_t>;

// The text the loader's fatal error ends with for a line.
inline std::string LoaderText(int line) { return "C:bfields\\persons2" + std::to_string(line) + " "; }

// An integer record: T_int, or T_negint for a negative value.
inline Bytes IntRec(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v < 0 ? -v : v);
  return {static_cast<std::uint8_t>(v < 0 ? T_negint : T_int), static_cast<std::uint8_t>(u),
          static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A construct record holding a list of the records given.
inline Bytes List(std::uint8_t code, std::initializer_list<Bytes> children) {
  Bytes out{code, T_linklist, static_cast<std::uint8_t>(children.size())};
  for (const auto& c : children) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// A construct record holding a list of integer records.
inline Bytes Choice(std::uint8_t code, const std::vector<std::int32_t>& values) {
  Bytes out{code, T_linklist, static_cast<std::uint8_t>(values.size())};
  for (std::int32_t v : values) {
    const Bytes r = IntRec(v);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// A fixture with an empty UID table; the items it places are freed after the test.
class BFItemsTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearUIDTable(); }
  void TearDown() override {
    ClearUIDTable();
    for (ItemPos* item : items_) DeleteItem(item);
    items_.clear();
  }

  // An item with angles at a place, entered under its UID.
  RotItem* Place(std::uint16_t uid, std::int32_t x, std::int32_t y, std::int32_t z) {
    auto* item = NewItemRecord<RotItem>();
    ItemClass5Init(*item);
    item->SetUID(uid);
    item->X = x;
    item->Y = y;
    item->Z = z;
    SetItemUID(uid, item);
    items_.push_back(item);
    return item;
  }
  // Frees the item after the test.
  void Hold(ItemPos* item) { items_.push_back(item); }

 private:
  std::vector<ItemPos*> items_;
};
