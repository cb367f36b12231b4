// The draw tree's pools, insertion, reuse and walk.
#include "3d/drawtree.h"

#include "3d/items.h"
#include "3d/simlink.h"
#include "graphics/draw2d.h"
#include "hardware/hardpub.h"

namespace {

// Keeps one frame's drawable nodes in an unbalanced binary tree ordered by depth key and draws
// them from the farthest to the nearest. Two pools allocated once supply the nodes; when a pool
// runs out, the farthest node in the tree is recycled instead. A frame runs ResetDrawTree, then
// NewDrawNode and InsertDrawNode per piece, then WalkDrawTree, which passes landscape nodes to the
// routines registered in the tree and shapes to DrawShape. A node owns its animation copy, which
// is freed when the node is taken again or its pool goes.
void MakePool(DrawNode**& pool, std::int16_t& size, int n) {
  size = static_cast<std::int16_t>(n);
  pool = new DrawNode*[static_cast<std::size_t>(n)];
  for (int i = 0; i < n; ++i) pool[i] = new DrawNode{};
}
void FreePool(DrawNode**& pool, std::int16_t size) {
  if (!pool) return;
  for (int i = 0; i < size; ++i) {
    FreeAnimData(pool[i]->shape.anim);
    delete pool[i];
  }
  delete[] pool;
  pool = nullptr;
}

// Takes the farthest node out of the tree for reuse.
DrawNode* TakeFarthest(DrawTree& tree) {
  // Larger keys lie to the right, so the rightmost node is the farthest, and its left subtree
  // takes its place. With 10 at the root, 30 to its right and 20 left of 30, taking 30 hangs 20
  // under 10.
  DrawNode* n = tree.root;
  if (!n) return nullptr;
  if (!n->right) {
    tree.root = n->left;
  } else {
    DrawNode* parent = n;
    n = n->right;
    while (n->right) {
      parent = n;
      n = n->right;
    }
    parent->right = n->left;
  }
  n->left = n->right = nullptr;
  // The evicted shape is never drawn: its animation copy goes now.
  FreeAnimData(n->shape.anim);
  n->shape.anim = nullptr;
  return n;
}

// Recurses to the right but loops to the left, so the stack grows with right turns alone.
void Walk(DrawTree& tree, DrawNode* n) {
  while (n) {
    if (n->right) Walk(tree, n->right);
    DrawTreeNode(tree, *n);
    if (tree.scene && tree.scene->poll) tree.scene->poll();
    n = n->left;
  }
}

}  // namespace

void NewDrawTree(DrawTree& tree, int sizeB, int sizeA) {
  MakePool(tree.poolB, tree.sizeB, sizeB);
  MakePool(tree.poolA, tree.sizeA, sizeA);
  tree.root = nullptr;
  tree.usedA = tree.usedB = 0;
  tree.nodeCount = tree.largestKey = 0;
}

void DeleteDrawTree(DrawTree& tree) {
  FreePool(tree.poolA, tree.sizeA);
  FreePool(tree.poolB, tree.sizeB);
  tree.root = nullptr;
  tree.usedA = tree.usedB = 0;
}

void ResetDrawTree(DrawTree& tree) {
  // Nodes beyond the used counts carry no links from this frame. Animation copies stay until a
  // node is taken again.
  for (int i = 0; i < tree.usedA; ++i) tree.poolA[i]->left = tree.poolA[i]->right = nullptr;
  for (int i = 0; i < tree.usedB; ++i) tree.poolB[i]->left = tree.poolB[i]->right = nullptr;
  tree.root = nullptr;
  tree.usedA = tree.usedB = 0;
  tree.nodeCount = tree.largestKey = 0;
}

DrawNode* NewDrawNode(DrawTree& tree, int type) {
  const bool shape = type >= DN_SHAPE;
  std::int16_t& used = shape ? tree.usedA : tree.usedB;
  const std::int16_t size = shape ? tree.sizeA : tree.sizeB;
  DrawNode** pool = shape ? tree.poolA : tree.poolB;
  if (used < size) {
    DrawNode* n = pool[used++];
    n->left = n->right = nullptr;
    // A node taken afresh may still hold a copy from a frame that never drew it.
    FreeAnimData(n->shape.anim);
    n->shape.anim = nullptr;
    return n;
  }
  // The recycled node may come from either pool, and its land pointer is left as it was.
  return TakeFarthest(tree);
}

void InsertDrawNode(DrawTree& tree, DrawNode& node) {
  node.left = node.right = nullptr;
  if (!tree.root) {
    tree.root = &node;
    return;
  }
  DrawNode* at = tree.root;
  const std::int32_t key = node.shape.depth;
  for (;;) {
    // Equal keys go right, so of two equal depths the later insertion is drawn first.
    DrawNode*& link = key >= at->shape.depth ? at->right : at->left;
    if (!link) {
      link = &node;
      break;
    }
    at = link;
  }
  ++tree.nodeCount;
  if (key > tree.largestKey) tree.largestKey = key;
}

void WalkDrawTree(DrawTree& tree, WindowNode& window) {
  // The frame's bracket: the lock level never lies in it, so the frame
  // buffer is drawn through the address of the last present.
  if (window.head) LockFrameSurface(*window.head, true, 4, 6);
  tree.window = &window;
  if (tree.root) Walk(tree, tree.root);
  if (window.head) UnlockFrameSurface(*window.head, 4, 6);
}

void DrawTreeNode(DrawTree& tree, DrawNode& node) {
  switch (node.type) {
    case DN_TERRAIN:
    case DN_CLOUD_BOTTOM:
    case DN_HAZE:
    case DN_CLOUD_TOP:
      if (tree.land[node.type]) tree.land[node.type](tree, node);
      return;
    case DN_SHAPE:
    case DN_SHAPE_HPR:
    case DN_SHADOW:
      break;
    default:
      return;
  }
  if (!tree.scene || !tree.window) return;
  Matrix3 m = tree.scene->view;
  const auto h = static_cast<std::uint16_t>(node.heading), p = static_cast<std::uint16_t>(node.pitch),
             r = static_cast<std::uint16_t>(node.roll);
  if (node.type == DN_SHAPE_HPR) {
    Transform3D::MakeMatrixHPR(h, p, r, m);
    Transform3D::MultiplyMatrix(m, tree.scene->view);
  } else if (node.type == DN_SHADOW) {
    Matrix3 a;
    Transform3D::MakeMatrixHPR(h, p, r, a);
    const AirItem* player = PlayerAircraft();
    Matrix3 f;
    // Without a player aircraft the angles are 0, and clearing entry 4 still flattens the shape.
    Transform3D::MakeMatrixHPR(0, player ? player->Pitch : 0, player ? player->Roll : 0, f);
    // Only the horizontal spread of bank and pitch: the shape lies flat.
    for (int i : {1, 3, 4, 5, 7}) f.m[i] = 0;
    Transform3D::MultiplyMatrix(f, a);
    Transform3D::MultiplyMatrix(f, tree.scene->view);
    m = f;
  }
  // Terrain nodes set wider spans through the same call, so a shape puts the width back to 1.
  std::int16_t spanWidth = 1;
  SwapSpanDepth(*tree.window, &spanWidth);
  DrawShape(ShapeInterp, *tree.scene, *tree.window, node.shape, m);
}
