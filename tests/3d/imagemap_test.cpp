// The image-map cache over a small data directory.
#include "geom3d/imagemap.h"

#include "../files/filefixture.h"

namespace {

std::string Image(std::uint8_t size, int texels, char fill) {
  return std::string(1, static_cast<char>(size)) + std::string(texels, fill);
}

class ImageMapTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    // Directory 0x97 holds image maps 1 to 255 (slot 0 is its list).
    Put("ROOTS.DIR", "151 0 IMAGES\n");
    PutDirDir("", {"DIR.DIR", "ROOTS.DIR"});
    std::vector<std::string> names = {"DIR.DIR"};
    for (int n = 1; n <= 12; ++n) names.push_back("IMAGE" + std::to_string(n));
    PutDirDir("IMAGES", names);
    Put("IMAGES/IMAGE3", Image(0x21, 8, 'c'));
    Put("IMAGES/IMAGE7", Image(0x12, 8, 'g'));
    Put("IMAGES/IMAGE9", Image(0x00, 1, 'i'));
    Put("IMAGES/IMAGE11", Image(0x33, 63, 'k'));  // one texel short of 8 x 8
    Put("IMAGES/IMAGE12", "");
    FILEMAN.FileManStart();
    ImageMapCacheInit(cache);
  }
  void TearDown() override {
    ImageMapCacheClose(cache);
    SetImageMapUnloadFlag(nullptr);
    SetImageMapFreedHook(nullptr);
    FilesTest::TearDown();
  }
  // A fatal leaves the file manager reset: start it again for the next case.
  std::string Refused(const std::function<void()>& fn) {
    const std::string text = FatalText(fn);
    FILEMAN.FileManStart();
    return text;
  }
  ImageMapCache cache;
};

TEST_F(ImageMapTest, LoadsOnDemandOnceAndMarksWhatItLoaded) {
  const std::uint8_t* a = GetImageMap(cache, 7);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[0], 0x12);
  EXPECT_EQ(a[1], 'g');
  const std::uint32_t reads = GetFileBlockStats().discReads;
  EXPECT_EQ(GetImageMap(cache, 7, true), a);
  EXPECT_EQ(GetFileBlockStats().discReads, reads);
  EXPECT_TRUE(ImageMapWanted(cache, 7));
  EXPECT_FALSE(LoadImageMap(cache, 7));  // already held
  EXPECT_EQ(GetImageMap(cache, 9)[1], 'i');
}

TEST_F(ImageMapTest, WantedMapsLoadTogetherAndFreeTogether) {
  WantImageMap(cache, -7);
  WantImageMap(cache, 3);
  EXPECT_TRUE(ImageMapWanted(cache, 7));
  EXPECT_FALSE(ImageMapLoaded(cache, 7));
  LoadWantedImageMaps(cache);
  EXPECT_TRUE(ImageMapLoaded(cache, 3));
  EXPECT_TRUE(ImageMapLoaded(cache, 7));
  GetImageMap(cache, 9);  // on demand, freed with the rest

  static int forgotten;
  forgotten = 0;
  SetImageMapFreedHook([] { ++forgotten; });
  FreeImageMaps(cache);
  EXPECT_EQ(forgotten, 1);
  for (int n : {3, 7, 9}) {
    EXPECT_FALSE(ImageMapLoaded(cache, n)) << n;
    EXPECT_FALSE(ImageMapWanted(cache, n)) << n;
  }
  // Freed maps stay in the file manager's cache.
  const std::uint32_t reads = GetFileBlockStats().discReads;
  GetImageMap(cache, 3);
  EXPECT_EQ(GetFileBlockStats().discReads, reads);
}

TEST_F(ImageMapTest, NothingIsFreedWhileAShapeIsBeingDrawn) {
  std::uint8_t unloadAllowed = 0;
  SetImageMapUnloadFlag(&unloadAllowed);
  GetImageMap(cache, 7);
  FreeImageMaps(cache);
  EXPECT_TRUE(ImageMapLoaded(cache, 7));
  unloadAllowed = 1;
  FreeImageMaps(cache);
  EXPECT_FALSE(ImageMapLoaded(cache, 7));
}

TEST_F(ImageMapTest, ShortMapsAndNumbersOutOfRangeAreRefused) {
  const std::string shortText = Refused([&] { GetImageMap(cache, 11); });
  EXPECT_NE(shortText.find("Image map 11 (file 970b)"), std::string::npos) << shortText;
  EXPECT_FALSE(ImageMapLoaded(cache, 11));
  EXPECT_NE(Refused([&] { GetImageMap(cache, 12); }).find("Image map 12"), std::string::npos);
  EXPECT_NE(Refused([&] { GetImageMap(cache, 512); }).find("out of range"), std::string::npos);
  EXPECT_NE(Refused([&] { GetImageMap(cache, -3); }).find("out of range"), std::string::npos);
}

TEST_F(ImageMapTest, AMemoryShortageGivesTheMapsBack) {
  ImageMapCache& global = ImageMaps();
  GetImageMap(global, 3);
  GetImageMap(global, 7);
  // While other blocks are cached, those go first.
  EXPECT_TRUE(PurgeCachedBlocks(1 << 30));
  EXPECT_TRUE(ImageMapLoaded(global, 3));
  // With nothing cached the purge asks the image-map cache, then frees what it released.
  EXPECT_TRUE(PurgeCachedBlocks(1 << 30));
  EXPECT_FALSE(ImageMapLoaded(global, 3));
  EXPECT_FALSE(ImageMapLoaded(global, 7));
  EXPECT_EQ(GetFileBlockStats().cachedBlocks, 0u);
  ImageMapCacheClose(global);
}

TEST_F(ImageMapTest, AResetOfTheFileManagerFreesTheMapsAndTheyLoadAgain) {
  const std::uint8_t* before = GetImageMap(cache, 3);
  ASSERT_EQ(before[1], 'c');
  FILEMAN.Reset();
  FILEMAN.FileManStart();
  EXPECT_FALSE(ImageMapLoaded(cache, 3));
  Put("IMAGES/IMAGE3", Image(0x21, 8, 'd'));
  const std::uint8_t* after = GetImageMap(cache, 3);
  EXPECT_EQ(after[1], 'd');
  EXPECT_TRUE(ImageMapLoaded(cache, 3));
  // A map not asked for again is freed with the cache as before.
  GetImageMap(cache, 7);
  FILEMAN.Reset();
  FILEMAN.FileManStart();
  EXPECT_TRUE(LoadImageMap(cache, 7));
  ImageMapCacheClose(cache);
  EXPECT_EQ(GetFileBlockStats().openBlocks, 0u);
  ImageMapCacheInit(cache);
}

}  // namespace
