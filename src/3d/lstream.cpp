// The landscape stream: region and file choice, the 21 x 21 window of raw
// blocks and the queue of streamed reads that the simulation poll services.
//
// Window slots whose block lies outside the region (the window reaches ten
// blocks round the eye, the region edge push keeps the eye six inside) hold a
// sea block made in memory; no read is ever issued outside a file. The five
// side blocks past each end of a line are not read: each line is still one
// forward run of its file, and nothing ever used their bytes.
#include "3d/lstream.h"

#include <cstring>

#include "3d/viewsel.h"
#include "files/winfile.h"
#include "general/gameclock.h"
#include "general/winerror.h"

LandStream LANDSTREAM;
std::uint8_t LandLive = 0;

namespace {

void (*pollHook)() = nullptr;

// The files of regions A and B, by StreamDirection.
constexpr FileNum REGIONA_FILES[4] = {0x8C08, 0x8C05, 0x8C06, 0x8C07};
constexpr FileNum REGIONB_FILES[4] = {0x8C04, 0x8C01, 0x8C02, 0x8C03};

// First slot of a direction's file order, the step along a line and the
// step to the next line.
struct LineOrder {
  int first, along, next;
};
constexpr LineOrder LINE_ORDER[4] = {{440, -1, -21}, {420, -21, 1}, {0, 1, 21}, {20, 21, -1}};

int SlotColumn(const LandStream& ls, std::int32_t x) {
  return WorldOffset(x & LAND_BLOCKMASK, ls.windowOriginX) / LAND_BLOCKSPAN;
}
int SlotRow(const LandStream& ls, std::int32_t z) {
  return WorldOffset(ls.windowOriginZ, z & LAND_BLOCKMASK) / LAND_BLOCKSPAN;
}
bool InWindow(int c, int r) { return c >= 0 && c < WINDOW_SIDE && r >= 0 && r < WINDOW_SIDE; }

// The slot's ground corner, from the window origin.
void SlotCorner(const LandStream& ls, int slot, std::int32_t* x, std::int32_t* z) {
  *x = WorldAdd(ls.windowOriginX, (slot % WINDOW_SIDE) * LAND_BLOCKSPAN);
  *z = WorldAdd(ls.windowOriginZ, -(slot / WINDOW_SIDE) * LAND_BLOCKSPAN);
}

// Block coordinates of a corner inside the stream's region; false outside.
bool RegionBlock(const LandStream& ls, std::int32_t x, std::int32_t z, std::int32_t* bx, std::int32_t* bz) {
  const std::int64_t dx = static_cast<std::int64_t>(x) - ls.regionOriginX;
  const std::int64_t dz = static_cast<std::int64_t>(z) - ls.regionOriginZ;
  if (dx < 0 || dz < 0) return false;
  *bx = static_cast<std::int32_t>(dx >> 17);
  *bz = static_cast<std::int32_t>(dz >> 17);
  return *bx < ls.blocksPerSide && *bz < ls.blocksPerSide;
}

const std::uint8_t* FlatBlock() {
  static std::uint8_t block[LAND_BLOCKBYTES];
  static const bool made = (MakeFlatBlock(block), true);
  (void)made;
  return block;
}

void AllocSlots(LandStream& ls) {
  for (StreamSlot*& s : ls.window) {
    if (!s) {
      s = new StreamSlot;
      std::memcpy(s->data, FlatBlock(), LAND_BLOCKBYTES);
    }
  }
}

// Points the slot at the block of its ground in the current file. Returns
// true when a read is needed; a slot outside the region gets the sea block
// at once. A slot that already holds this ground keeps it as arrived.
bool TargetSlot(LandStream& ls, int slot) {
  StreamSlot& s = *ls.window[slot];
  std::int32_t x, z, bx, bz;
  SlotCorner(ls, slot, &x, &z);
  const bool same = s.arrived && s.blockX == x && s.blockZ == z;
  s.blockX = x;
  s.blockZ = z;
  if (!RegionBlock(ls, x, z, &bx, &bz)) {
    std::memcpy(s.data, FlatBlock(), LAND_BLOCKBYTES);
    s.file = INVALIDFILENUM;
    s.blockNumber = -1;
    s.arrived = 1;
    return false;
  }
  s.file = ls.currentFile;
  s.blockNumber = BlockFileIndex(ls.direction, bx, bz, ls.blocksPerSide);
  s.arrived = same ? 1 : 0;
  return true;
}

void ReadSlotNow(LandStream& ls, int slot) {
  StreamSlot& s = *ls.window[slot];
  if (!TargetSlot(ls, slot)) return;
  void* got = nullptr;
  // An immediate read only waits while a seek delay runs down.
  for (int tries = 0; !got && tries < 4096; tries++)
    got = ReadCDStreamBlock(s.file, LAND_BLOCKBYTES, s.blockNumber * LAND_BLOCKBYTES, CDREAD_IMMEDIATE);
  if (got) {
    std::memcpy(s.data, got, LAND_BLOCKBYTES);
    FreeBlockMemory(got);
  } else {
    std::memset(s.data, 0, LAND_BLOCKBYTES);
  }
  s.arrived = 1;
}

// Queues one line of the window in the file order of the current direction.
void QueueLine(LandStream& ls, int first, int along) {
  for (int i = 0, slot = first; i < WINDOW_SIDE; i++, slot += along) {
    if (!TargetSlot(ls, slot)) continue;
    StreamSlot& s = *ls.window[slot];
    StreamRequest r;
    r.file = s.file;
    r.offset = s.blockNumber * LAND_BLOCKBYTES;
    r.destination = &s;
    QueueDataRequest(ls, r);
  }
}

// Rotates the slot pointers so that new slot (r, c) is old slot (r + dr, c + dc).
void ShiftWindow(LandStream& ls, int dc, int dr) {
  dc %= WINDOW_SIDE;
  dr %= WINDOW_SIDE;
  if (dc < 0) dc += WINDOW_SIDE;
  if (dr < 0) dr += WINDOW_SIDE;
  if (dc == 0 && dr == 0) return;
  StreamSlot* old[WINDOW_SLOTS];
  std::memcpy(old, ls.window, sizeof old);
  for (int r = 0; r < WINDOW_SIDE; r++)
    for (int c = 0; c < WINDOW_SIDE; c++)
      ls.window[r * WINDOW_SIDE + c] = old[((r + dr) % WINDOW_SIDE) * WINDOW_SIDE + (c + dc) % WINDOW_SIDE];
}

void CentreOrigin(LandStream& ls, std::int32_t eyeX, std::int32_t eyeZ) {
  ls.windowOriginX = WorldAdd(eyeX & LAND_BLOCKMASK, -WINDOW_CENTRE * LAND_BLOCKSPAN);
  ls.windowOriginZ = WorldAdd(eyeZ & LAND_BLOCKMASK, WINDOW_CENTRE * LAND_BLOCKSPAN);
}

void SetDirection(LandStream& ls, int d) {
  ls.direction = static_cast<std::uint8_t>(d);
  ls.currentFile = ls.files[d];
}

void FreeQueue(LandStream& ls) {
  while (ls.queue) {
    StreamRequest* r = ls.queue;
    ls.queue = r->next;
    delete r;
  }
}

}  // namespace

void SetLandPollHook(void (*poll)()) { pollHook = poll; }
void LandPoll() {
  if (pollHook) pollHook();
}

void LandStreamInit(LandStream& ls) {
  ls.auxOpen = 0;
  for (FileBlock*& f : ls.aux) f = nullptr;
  for (StreamSlot*& s : ls.window) s = nullptr;
  ls.queue = nullptr;
  ls.blocksPerSide = LAND_REGIONBLOCKS;
  ls.regionA = {0x1000000, 0x1400000, 0x1E00000, 0x2200000};
  ls.regionB = {0x2100000, 0x800000, 0x2F00000, 0x1600000};
  ls.needsPreparation = 1;
  ls.requestsInUse = 0;
  ls.decodedLimit = DECODED_LIMIT;
}

int StreamDirectionOf(std::uint16_t h) {
  if (h <= 0x2000 || h > 0xE000) return 0;
  if (h <= 0x6000) return 1;
  if (h <= 0xA000) return 2;
  return 3;
}

const RegionBounds& RegionOf(const LandStream& ls, std::int32_t x, std::int32_t z) {
  const RegionBounds& a = ls.regionA;
  if (a.minX < x && x < a.maxX && a.minZ < z && z < a.maxZ) return a;
  return ls.regionB;
}

std::int32_t BlockFileIndex(int direction, std::int32_t bx, std::int32_t bz, std::int32_t n) {
  switch (direction & 3) {
    case 0:
      return bz * n + (n - 1 - bx);
    case 1:
      return bx * n + bz;
    case 2:
      return (n - 1 - bz) * n + bx;
    default:
      return (n - 1 - bx) * n + (n - 1 - bz);
  }
}

void ChooseLandscapeFiles(LandStream& ls, std::int32_t x, std::int32_t z) {
  const RegionBounds& r = RegionOf(ls, x, z);
  const FileNum* files = (&r == &ls.regionA) ? REGIONA_FILES : REGIONB_FILES;
  ls.regionOriginX = r.minX;
  ls.regionOriginZ = r.minZ;
  for (int i = 0; i < 4; i++) ls.files[i] = files[i];
  OpenCDStreamSet(ls.files);
}

void FillStreamWindow(LandStream& ls, std::int32_t eyeX, std::int32_t eyeZ, std::uint16_t heading) {
  // While the View follows an item the camera update places the eye first.
  // Its edge push moves only the player's aircraft, only while a flight
  // streams, by the bounds of the region the aircraft is in (not the one the
  // stream served last), and through the World's sector lists.
  if (GetViewItem(GameView)) {
    UpdateCamera(GameView);
    eyeX = GameView.X;
    eyeZ = GameView.Z;
    heading = GameView.Heading;
  }
  ChooseLandscapeFiles(ls, eyeX, eyeZ);
  SetDirection(ls, StreamDirectionOf(heading));
  CentreOrigin(ls, eyeX, eyeZ);
  AllocSlots(ls);
  FreeQueue(ls);
  for (StreamSlot* s : ls.window) s->arrived = 0;
  const LineOrder& o = LINE_ORDER[ls.direction];
  for (int line = 0, start = o.first; line < WINDOW_SIDE; line++, start += o.next)
    for (int i = 0, slot = start; i < WINDOW_SIDE; i++, slot += o.along) ReadSlotNow(ls, slot);
}

void StreamPoll(LandStream& ls, std::int32_t eyeX, std::int32_t eyeZ, std::uint16_t heading) {
  (void)heading;
  if (Clock.fixedStep) return;
  if (!ls.window[0]) return;
  if (ls.queue) {
    ServiceDataRequests(ls);
    return;
  }
  const int c = SlotColumn(ls, eyeX), r = SlotRow(ls, eyeZ);
  if (c > 5 && c < 15 && r > 5 && r < 15) {
    CDStreamTick();
    return;
  }
  int wanted;
  if (r <= 5)
    wanted = 0;
  else if (r >= 15)
    wanted = 2;
  else if (c <= 5)
    wanted = 3;
  else
    wanted = 1;
  if (wanted == ls.direction)
    StepWindow(ls, wanted);
  else
    TurnStream(ls, wanted, eyeX, eyeZ);
}

void StepWindow(LandStream& ls, int d) {
  switch (d & 3) {
    case 0:
      ls.windowOriginZ = WorldAdd(ls.windowOriginZ, LAND_BLOCKSPAN);
      ShiftWindow(ls, 0, -1);
      QueueLine(ls, 20, -1);  // row 0 from column 20
      break;
    case 1:
      ls.windowOriginX = WorldAdd(ls.windowOriginX, LAND_BLOCKSPAN);
      ShiftWindow(ls, 1, 0);
      QueueLine(ls, 440, -21);  // column 20 from row 20
      break;
    case 2:
      ls.windowOriginZ = WorldAdd(ls.windowOriginZ, -LAND_BLOCKSPAN);
      ShiftWindow(ls, 0, 1);
      QueueLine(ls, 420, 1);  // row 20 from column 0
      break;
    default:
      ls.windowOriginX = WorldAdd(ls.windowOriginX, -LAND_BLOCKSPAN);
      ShiftWindow(ls, -1, 0);
      QueueLine(ls, 0, 21);  // column 0 from row 0
      break;
  }
}

void TurnStream(LandStream& ls, int d, std::int32_t eyeX, std::int32_t eyeZ) {
  SetDirection(ls, d);
  const std::int32_t oldX = ls.windowOriginX, oldZ = ls.windowOriginZ;
  CentreOrigin(ls, eyeX, eyeZ);
  const int dc = WorldOffset(ls.windowOriginX, oldX) / LAND_BLOCKSPAN;
  const int dr = WorldOffset(oldZ, ls.windowOriginZ) / LAND_BLOCKSPAN;
  ShiftWindow(ls, dc % WINDOW_SIDE, dr % WINDOW_SIDE);
  const LineOrder& o = LINE_ORDER[ls.direction];
  for (int line = 0, start = o.first; line < WINDOW_SIDE; line++, start += o.next) QueueLine(ls, start, o.along);
}

void QueueDataRequest(LandStream& ls, const StreamRequest& request) {
  if (!request.destination) (ErrorBreak(Error), FatalError(Error, "C:3d\\lstream%i ", 5322));
  StreamRequest** tail = &ls.queue;
  for (; *tail; tail = &(*tail)->next) {
    if ((*tail)->file == request.file && (*tail)->offset == request.offset) return;
  }
  auto* copy = new StreamRequest(request);
  copy->next = nullptr;
  *tail = copy;
}

void ServiceDataRequests(LandStream& ls) {
  while (StreamRequest* r = ls.queue) {
    StreamSlot* s = r->destination;
    // A slot moved on to other ground since this was queued: its read is
    // no longer wanted (the slot's own request is queued behind).
    const bool wanted = s->file == r->file && s->blockNumber * LAND_BLOCKBYTES == r->offset;
    if (wanted) {
      void* got = ReadCDStreamBlock(r->file, LAND_BLOCKBYTES, r->offset, CDREAD_STREAMED);
      if (!got) return;  // a seek is running: the request stays at the head
      std::memcpy(s->data, got, LAND_BLOCKBYTES);
      FreeBlockMemory(got);
      s->arrived = 1;
    }
    ls.queue = r->next;
    delete r;
    if (wanted) return;
  }
}

void CloseStreamWindow(LandStream& ls) {
  for (StreamSlot*& s : ls.window) {
    delete s;
    s = nullptr;
  }
  FreeQueue(ls);
  CloseCDStreams();
}

const std::uint8_t* WindowBlock(const LandStream& ls, std::int32_t x, std::int32_t z) {
  const int c = SlotColumn(ls, x), r = SlotRow(ls, z);
  if (!InWindow(c, r)) return nullptr;
  const StreamSlot* s = ls.window[r * WINDOW_SIDE + c];
  if (!s || !s->arrived) return nullptr;
  return s->data;
}

bool BlockMissing(const LandStream& ls, std::int32_t x, std::int32_t z) { return WindowBlock(ls, x, z) == nullptr; }

bool InWindowCentre(const LandStream& ls, std::int32_t x, std::int32_t z) {
  if (!LandLive) return true;
  const int c = SlotColumn(ls, x), r = SlotRow(ls, z);
  return c >= 6 && c <= 14 && r >= 6 && r <= 14;
}

bool RegionEdgePush(const LandStream& ls, std::int32_t x, std::int32_t z, std::int32_t* dx, std::int32_t* dz) {
  const RegionBounds& b = RegionOf(ls, x, z);
  const std::int32_t edge = 0xC0000;
  *dx = x <= b.minX + edge ? LAND_BLOCKSPAN : (x >= b.maxX - edge ? -LAND_BLOCKSPAN : 0);
  *dz = z <= b.minZ + edge ? LAND_BLOCKSPAN : (z >= b.maxZ - edge ? -LAND_BLOCKSPAN : 0);
  return *dx + *dz != 0;
}

const std::uint8_t* GetLandscapeFile(LandStream& ls, int n, std::int32_t* size) {
  const int slot = n & 0xFF;
  if (slot >= LAND_AUXFILES) FATAL_MSG("C:3d\\lstream", "Landscape file %x out of range", n + LAND_AUXBASE);
  if (!(ls.auxOpen & (1ull << slot))) {
    if (!ls.aux[slot]) ls.aux[slot] = new FileBlock;
    OpenFileBlock(*ls.aux[slot], static_cast<FileNum>(n + LAND_AUXBASE));
    ls.auxOpen |= 1ull << slot;
  }
  if (size) *size = ls.aux[slot]->Size();
  return ls.aux[slot]->Bytes();
}

std::uint32_t GridReference(std::int32_t x, std::int32_t z) {
  const auto ux = static_cast<std::uint32_t>(x), uz = static_cast<std::uint32_t>(z);
  return ((ux >> 17) & 7) << 12 | ((uz >> 17) & 7) << 15 | ((ux >> 20) & 7) << 18 | ((uz >> 20) & 7) << 21 |
         ((ux >> 23) & 7) << 24 | ((uz >> 23) & 7) << 27;
}

void MakeFlatBlock(std::uint8_t out[LAND_BLOCKBYTES]) {
  std::memset(out, 0, LAND_BLOCKBYTES);
  out[0] = 0xFF;  // 1225 raw heights of 0: sea
  // Colour part from byte 1226: one op (plain colour op 196, colour 0x74),
  // no code bits, runs of 127 pixels and a last run of the remainder.
  std::uint32_t bitPos = 0;
  std::uint8_t* p = out + 1226;
  auto put = [&](std::uint32_t v, int w) {
    for (int i = 0; i < w; i++, bitPos++)
      if (v >> i & 1) p[bitPos >> 3] |= static_cast<std::uint8_t>(1u << (bitPos & 7));
  };
  put(1, 8);
  put(196, 8);
  int left = 257 * 257;
  while (left > 0) {
    const int run = left < 127 ? left : 127;
    put(1, 3);  // one row
    put(static_cast<std::uint32_t>(run), 7);
    left -= run;
  }
}
