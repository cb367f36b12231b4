// Round the terrain: the cloud layer (a flat base and a bumpy textured top),
// the horizon that closes the gap between the last ring and the sky, the
// haze band, the fog handed to the display and the screen tints.
#pragma once

#include <cstdint>

#include "3d/landscap.h"

struct DrawTree;
struct DrawNode;

inline constexpr std::int32_t CLOUD_THICKNESS = 6666;
inline constexpr std::uint8_t CLOUD_COLOUR = 208;
inline constexpr std::uint8_t HORIZON_COLOUR = 223;
inline constexpr int CLOUD_TOP_MAP = 171;
inline constexpr int CLOUD_TEXTURE_SOFTWARE = 9;
inline constexpr int CLOUD_TEXTURE_HARDWARE = 173;
inline constexpr int HAZE_IMAGE = 10;

void DrawCloudPass(LandScap& sc);
void DrawHorizon(LandScap& sc);
// Moves the three tint counters one frame and shows the chosen tint; true
// while any counter is not 0.
bool ScreenTint(LandScap& sc);
// The fog range for the 3-D renderer: colour 15 and eight times the
// distances while in cloud, else colour 223.
void SetFogRange(LandScap& sc, std::int32_t fogNear, std::int32_t fogFar);
// The cloud quads (node types 2 and 4) and the haze band (type 3).
void DrawCloudNode(DrawTree& tree, DrawNode& node);
void DrawHazeNode(DrawTree& tree, DrawNode& node);
// The level a tint counter (0..512) gives the software palette's darkening
// (0..16, acting as 0..15) and the renderer's tint (0..32, acting as 0..31).
int SoftwareTintLevel(std::int32_t counter);
int RendererTintLevel(std::int32_t counter);
