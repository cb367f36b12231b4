// The draw tree: everything the software frame draws, landscape pieces and
// shapes alike, ordered by a depth key and walked from the farthest to the
// nearest (the painter's order). Nodes come from two pools made once.
#pragma once

#include <cstdint>

#include "3d/3dcom.h"

struct WindowNode;

inline constexpr int DRAW_POOL_SIZE = 1024;

// Node types: 0, 2, 3, 4 landscape pieces; 5 a shape in the view's frame,
// 6 a shape with its own angles, 8 the player's shadow.
enum DrawNodeType : std::uint16_t {
  DN_TERRAIN = 0,
  DN_CLOUD_BOTTOM = 2,
  DN_HAZE = 3,
  DN_CLOUD_TOP = 4,
  DN_SHAPE = 5,
  DN_SHAPE_HPR = 6,
  DN_SHADOW = 8,
};

struct DrawNode {
  DrawNode* left;   // smaller keys: nearer
  DrawNode* right;  // equal or larger keys: farther
  std::uint16_t type;
  ShapeNode shape;  // exponent, depth key, item, animation copy, view position, shape number
  std::int16_t heading, pitch, roll;
  void* land;  // the landscape's own data for its node types
};

struct DrawTree;
// The landscape registers the drawing of its node types.
using LandDrawRoutine = void (*)(DrawTree& tree, DrawNode& node);

struct DrawTree {
  DrawNode** poolA = nullptr;  // shapes (types 5 to 8)
  DrawNode** poolB = nullptr;  // landscape pieces (types 0 to 4)
  std::int32_t largestKey = 0;
  std::int32_t nodeCount = 0;
  DrawNode* root = nullptr;
  WindowNode* window = nullptr;
  std::int16_t usedA = 0, sizeA = 0;
  std::int16_t usedB = 0, sizeB = 0;

  const ShapeScene* scene = nullptr;  // the frame's view matrix and poll
  LandDrawRoutine land[5] = {};
};

void NewDrawTree(DrawTree& tree, int sizeB, int sizeA);
void DeleteDrawTree(DrawTree& tree);
void ResetDrawTree(DrawTree& tree);
// Null only when the pool is used up and the tree holds nothing to reuse.
DrawNode* NewDrawNode(DrawTree& tree, int type);
void InsertDrawNode(DrawTree& tree, DrawNode& node);
void WalkDrawTree(DrawTree& tree, WindowNode& window);
void DrawTreeNode(DrawTree& tree, DrawNode& node);
