// Ground height under a point, from the Alt data cache (or, while no flight
// streams the landscape, from the blocks read directly), and the cloud top.
#pragma once

#include <cstdint>

struct World;
struct Item;

struct Ground {
  World* world = nullptr;
};

extern Ground GROUND;

inline constexpr std::int32_t GROUND_NOLOOKUP = 60960;  // 2000 feet
inline constexpr std::int32_t GROUND_AVERAGED = 30480;  // 1000 feet
inline constexpr std::int32_t GROUND_HIGH = 15250;      // 500 feet and the 10 on top
inline constexpr std::int32_t GROUND_CONTACT = 400;

void SetGroundWorld(Ground& g, World* world);
std::int32_t GroundHeight(Ground& g, std::int32_t x, std::int32_t y, std::int32_t z);
std::int32_t TriangleGroundHeight(Ground& g, std::int32_t x, std::int32_t z);
std::int32_t CloudTopHeight(std::int32_t x, std::int32_t y, std::int32_t z);
// True when Y - 400 lies below one of the four corners of the cell under it.
bool TouchesCell(Ground& g, std::int32_t x, std::int32_t y, std::int32_t z);

// The landscape's height queries for the rest of the program.
std::int32_t PointGroundHeight(std::int32_t x, std::int32_t y, std::int32_t z);
std::int32_t ItemGroundHeight(const Item& item);
