// The draw tree: painter's order, equal keys, reuse of the farthest node
// under overload, and what a reset forgets.
#include <gtest/gtest.h>

#include <vector>

#include "3d/drawtree.h"
#include "3d/items.h"
#include "hardware/screenrec.h"

namespace {

std::vector<std::int32_t> drawn;
int polls = 0;
void Record(DrawTree&, DrawNode& n) { drawn.push_back(n.shape.depth); }
void Poll() { ++polls; }

class DrawTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drawn.clear();
    polls = 0;
    scene.poll = Poll;
    tree.scene = &scene;
    for (auto& r : tree.land) r = Record;
  }
  void TearDown() override { DeleteDrawTree(tree); }

  DrawNode* Add(int type, std::int32_t key, std::uint16_t tag = 0) {
    DrawNode* n = NewDrawNode(tree, type);
    if (!n) return nullptr;
    n->type = static_cast<std::uint16_t>(type == 6 ? 0 : type);  // shapes drawn as landscape records
    n->shape.depth = key;
    n->shape.shape = tag;
    InsertDrawNode(tree, *n);
    return n;
  }
  void Walk() { WalkDrawTree(tree, window); }

  ShapeScene scene;
  DrawTree tree;
  WindowNode window;
};

TEST_F(DrawTreeTest, EmptyTreeDrawsAndPollsNothing) {
  NewDrawTree(tree, 4, 4);
  Walk();
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(polls, 0);
}

TEST_F(DrawTreeTest, WalkGoesFarthestFirstWithOnePollPerNode) {
  NewDrawTree(tree, 16, 16);
  for (std::int32_t k : {50, 10, 90, 30, 70, 20, 80}) Add(0, k);
  Walk();
  EXPECT_EQ(drawn, (std::vector<std::int32_t>{90, 80, 70, 50, 30, 20, 10}));
  EXPECT_EQ(polls, 7);
}

TEST_F(DrawTreeTest, EqualKeysDrawTheLaterFirst) {
  NewDrawTree(tree, 8, 8);
  tree.land[0] = [](DrawTree&, DrawNode& n) { drawn.push_back(n.shape.shape); };
  Add(0, 40, 1);
  Add(0, 40, 2);
  Add(0, 40, 3);
  Walk();
  EXPECT_EQ(drawn, (std::vector<std::int32_t>{3, 2, 1}));
}

TEST_F(DrawTreeTest, FirstInsertAfterResetIsNotCounted) {
  NewDrawTree(tree, 8, 8);
  Add(0, 500);
  EXPECT_EQ(tree.nodeCount, 0);
  EXPECT_EQ(tree.largestKey, 0);
  Add(0, 100);
  Add(0, 300);
  EXPECT_EQ(tree.nodeCount, 2);
  EXPECT_EQ(tree.largestKey, 300);
  ResetDrawTree(tree);
  EXPECT_EQ(tree.root, nullptr);
  EXPECT_EQ(tree.nodeCount, 0);
  Walk();
  EXPECT_TRUE(drawn.empty());
}

TEST_F(DrawTreeTest, UsedUpPoolReusesTheFarthestNodeOfEitherPool) {
  NewDrawTree(tree, 4, 2);
  Add(0, 900);  // a landscape piece, the farthest
  Add(6, 100);
  Add(6, 200);
  // Shape pool used up: the landscape piece at 900 goes.
  DrawNode* n = Add(6, 150);
  ASSERT_NE(n, nullptr);
  Walk();
  EXPECT_EQ(drawn, (std::vector<std::int32_t>{200, 150, 100}));
  EXPECT_EQ(tree.usedA, 2);
}

TEST_F(DrawTreeTest, RootWithoutRightSubtreeGivesItselfUp) {
  NewDrawTree(tree, 4, 2);
  Add(6, 500);
  Add(6, 100);  // left of the root; the root has no right subtree
  Add(6, 50);   // evicts the root: 100 becomes the root
  EXPECT_EQ(tree.root->shape.depth, 100);
  Walk();
  EXPECT_EQ(drawn, (std::vector<std::int32_t>{100, 50}));
}

TEST_F(DrawTreeTest, UsedUpPoolWithAnEmptyTreeGivesNoNode) {
  NewDrawTree(tree, 4, 2);
  EXPECT_NE(NewDrawNode(tree, 5), nullptr);
  EXPECT_NE(NewDrawNode(tree, 5), nullptr);
  EXPECT_EQ(NewDrawNode(tree, 5), nullptr);
}

TEST_F(DrawTreeTest, EvictedNodesFreeTheirAnimationCopies) {
  // Frame after frame under overload: every evicted copy is freed (the leak
  // checker of the test build sees any that is not) and the pool stays put.
  NewDrawTree(tree, 2, 2);
  for (int frame = 0; frame < 50; ++frame) {
    ResetDrawTree(tree);
    for (int i = 0; i < 6; ++i) {
      DrawNode* n = NewDrawNode(tree, 5);
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(n->shape.anim, nullptr);
      n->type = 0;
      n->shape.depth = i * 10;
      n->shape.anim = AllocAnimData(32);
      InsertDrawNode(tree, *n);
    }
    EXPECT_EQ(tree.usedA, 2);
  }
}

}  // namespace
