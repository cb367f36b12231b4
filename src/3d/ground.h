// Ground height under a point, from the Alt data cache (or, while no flight
// streams the landscape, from the blocks read directly), the cloud top, and
// how items sit on the terrain: the slope under them and their contact points.
#pragma once

#include <cstdint>

struct World;
struct Item;
struct ItemPos;

struct Ground {
  World* world = nullptr;
};

extern Ground GROUND;

inline constexpr std::int32_t GROUND_NOLOOKUP = 60960;  // 2000 feet
inline constexpr std::int32_t GROUND_AVERAGED = 30480;  // 1000 feet
inline constexpr std::int32_t GROUND_HIGH = 15250;      // 500 feet and the 10 on top
inline constexpr std::int32_t GROUND_CONTACT = 400;
inline constexpr std::int16_t GROUND_ATTITUDE = 2731;  // 15 degrees: tilts past it choose a side's contact point

void SetGroundWorld(Ground& g, World* world);
std::int32_t GroundHeight(Ground& g, std::int32_t x, std::int32_t y, std::int32_t z);
std::int32_t TriangleGroundHeight(Ground& g, std::int32_t x, std::int32_t z);
std::int32_t CloudTopHeight(std::int32_t x, std::int32_t y, std::int32_t z);
// True when Y - 400 lies below one of the four corners of the cell under it.
bool TouchesCell(Ground& g, std::int32_t x, std::int32_t y, std::int32_t z);

// An item low enough to touch its cell settles onto the terrain through the
// contact point its attitude against the slope chooses. The code: 0 no
// contact (too high, clear of the cell, or the point would lower the item);
// 1 level or nose down, 2 and 3 tilted to one side or the other, 4 nose up.
// Whenever the item touches its cell, pitch and roll receive the slope's.
int TerrainContact(Ground& g, Item& item, std::uint16_t& pitch, std::uint16_t& roll);
// Puts the item onto the terrain under it, raising or lowering it, and gives
// the slope's pitch and roll along its heading.
void SettleOnGround(Item& item, std::uint16_t& pitch, std::uint16_t& roll);
// The Y at which the item rests on the terrain with the given slope.
std::int32_t GroundHeightUnderItem(const Item& item, std::uint16_t pitch, std::uint16_t roll);
// The slope under the item along a heading.
void SlopeUnderItem(const Item& item, std::uint16_t heading, std::uint16_t& pitch, std::uint16_t& roll);

// The absolute height of an item, the item left as it is: an item at Y <= 0
// stands -Y above the ground. Far from the eye the ground reads 0 for want of
// data: then the height is taken over sea level and the result is false.
// The frame draws from this, never changing the world.
bool StandingHeight(const ItemPos& item, std::int32_t& y);
// The same for the collision search, which also stores the absolute height
// in the item once the ground under it is known (while it reads 0 the item
// keeps its Y, so that it is not fixed at sea level by where the view
// happened to be).
bool AbsoluteItemHeight(Item& item, std::int32_t& y);

// The landscape's height queries for the rest of the program.
std::int32_t PointGroundHeight(std::int32_t x, std::int32_t y, std::int32_t z);
std::int32_t ItemGroundHeight(const Item& item);
