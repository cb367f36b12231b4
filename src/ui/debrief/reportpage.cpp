#include "ui/debrief/reportpage.h"

#include <algorithm>
#include <new>

#include "ai/messages.h"
#include "bfields/persons.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "graphics/sprites.h"
#include "graphics/textlayout.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/debrief/debriefframe.h"
#include "ui/career/hotspotpage.h"
#include "ui/career/uigen.h"

namespace {

// The page's continue button.
constexpr std::int16_t kButton[4] = {3160, 8920, 1400, 1480};

// The tab's two items.
constexpr std::int16_t kTitle[4] = {3440, 2800, 13040, 13760};
constexpr std::int16_t kLog[4] = {560, 5440, 16480, 13760};
constexpr std::uint8_t kColourTitle = 16;
constexpr std::uint16_t kPrintTitle = 0x8010;

// The log's layout in the tab's window: a time column and a text column,
// every box of one height.
constexpr std::uint16_t kFontLog = 26119;
constexpr std::uint8_t kColourLog = 0;
constexpr std::int32_t kTimeX = 3760;
constexpr std::int32_t kTimeWidth = 1920;
constexpr std::int32_t kTextX = kTimeX + kTimeWidth;
constexpr std::int32_t kTextWidth = 12000 - kTimeWidth;
constexpr std::int32_t kBoxHeight = 7360;
constexpr std::uint16_t kPrintTime = 0x8000;
constexpr std::uint16_t kPrintParagraph = 0x8700;

// The stamp: the low bits of a time that a draw rewrites with the entry's
// place in the list. The merge window ignores them, so that a redraw of the
// stamped list makes the choices the first draw made.
constexpr std::uint32_t kStampBits = 0x7F;
// A crash this soon after the flight's own entry counts as on take-off.
constexpr std::uint32_t kTakeOffWindow = 12000;

// Which of the tally's texts is which.
constexpr int kAreaText = TALLY_TEXT_TARGET;  // the waypoint target that brought the formation in
constexpr int kTypeText = TALLY_TEXT_B;       // the formation's aircraft type
constexpr int kGroupText = TALLY_TEXT_A;      // where the formation took off, or its given name
constexpr int kLeaderText = 4;                // the leader's name, when the flight shot him down
// The second name, a pilot of the flight who was shot down, is the tally's
// `pilot` word.

// Names from this value up are built or permanent texts, printed as they are.
constexpr TextRef kFirstBuiltName = 0xC000;

enum Kind : std::uint8_t {
  KIND_NONE = 0,
  KIND_UNSEEN_LAST = 2,  // 1 and 2: a formation that the flight never saw
  KIND_SEEN_LAST = 7,    // 1 to 7: the stages of a meeting, from unseen to damaged
  KIND_SHOT_DOWN = 8,
  KIND_OWN_FLIGHT = 9,
  KIND_BENT_WING = 10,
  KIND_CRASHED_DEAD = 11,
  KIND_CRASHED_LANDING = 12,
  KIND_TOO_FAST = 13,
  KIND_LANDED = 14,
  KIND_LANDED_HOME = 15,
  KIND_COLLISION = 16,
  KIND_TARGET_HIT = 17,
  KIND_VEHICLES_HIT = 18,
  KIND_TARGET_DESTROYED = 19,
  KIND_VEHICLES_DESTROYED = 20,
};

// The texts of the stages of a meeting: without and with the place.
struct StageTexts {
  TextRef noArea, withArea;
};
constexpr StageTexts kStages[KIND_SEEN_LAST + 1] = {
    {0, 0},
    {TEXT_CR_UNSEENAREAUNKNOWN, TEXT_CR_UNSEEN},
    {TEXT_CR_UNSEENAREAUNKNOWN, TEXT_CR_UNSEEN},
    {TEXT_CR_SEENBYPLAYERAREAUNKNOWN, TEXT_CR_SEENBYPLAYER},
    {TEXT_CR_HOSTILEAREAUNKNOWN, TEXT_CR_HOSTILE},
    {TEXT_CR_APPROACHEDAREAUNKNOWN, TEXT_CR_APPROACHED},
    {TEXT_CR_ATTACKEDAREAUNKNOWN, TEXT_CR_ATTACKED},
    {TEXT_CR_DAMAGEDAREAUNKNOWN, TEXT_CR_DAMAGED},
};

std::uint8_t KindOf(const ScoreTally& t) { return static_cast<std::uint8_t>(t.priority); }
std::uint32_t TimeOf(const ScoreTally& t) { return static_cast<std::uint32_t>(t.time); }
void SetTime(ScoreTally& t, std::uint32_t time) { t.time = static_cast<std::int32_t>(time); }
bool Live(const ScoreTally& t) { return KindOf(t) != KIND_NONE && TimeOf(t) < EVENT_LOG_CONSUMED; }

bool InMergeWindow(const ScoreTally& t, const ScoreTally& u) {
  const std::int64_t d = std::int64_t{TimeOf(u) & ~kStampBits} - std::int64_t{TimeOf(t) & ~kStampBits};
  return d > -EVENT_LOG_MERGE_WINDOW && d < EVENT_LOG_MERGE_WINDOW;
}

// u joins t: its aircraft and counts are added, its names fill t's gaps.
void Merge(ScoreTally& t, ScoreTally& u) {
  SetTime(u, EVENT_LOG_CONSUMED);
  t.count = static_cast<std::uint8_t>(t.count + u.count);
  t.total = static_cast<std::uint8_t>(t.total + u.total);
  t.negativeTotal = static_cast<std::uint8_t>(t.negativeTotal + u.negativeTotal);
  if (t.texts[kLeaderText] == 0) t.texts[kLeaderText] = u.texts[kLeaderText];
  if (t.pilot == 0) t.pilot = u.pilot;
}

// The side of the flight's own entry, or TALLY_NO_SIDE without one.
std::uint8_t OwnSide(const ScoreTally* head) {
  for (const ScoreTally* t = head; t != nullptr; t = t->next)
    if (KindOf(*t) == KIND_OWN_FLIGHT) return t->side;
  return TALLY_NO_SIDE;
}

// A formation of the flight's own side that nobody of the flight ever met
// (the loader enters every formation of a given size as unseen, our other
// flights too): the log has nothing to tell of it, and its unseen line would
// read as an enemy that slipped past.
bool FriendUnmet(const ScoreTally& t, std::uint8_t ownSide) {
  return ownSide != TALLY_NO_SIDE && t.side == ownSide && KindOf(t) >= 1 && KindOf(t) <= KIND_UNSEEN_LAST;
}

// The merge and the stamping, in list order: the entries the log can print,
// newest first, at most EVENT_LOG_MAX_ENTRIES of them.
int MergeAndStamp(ScoreTally* head, ScoreTally* (&entries)[EVENT_LOG_MAX_ENTRIES]) {
  const std::uint8_t ownSide = OwnSide(head);
  int n = 0;
  for (ScoreTally* t = head; t != nullptr; t = t->next) {
    if (!Live(*t) || FriendUnmet(*t, ownSide)) continue;
    if (n == EVENT_LOG_MAX_ENTRIES) break;
    for (ScoreTally* u = t->next; u != nullptr; u = u->next) {
      if (TimeOf(*u) >= EVENT_LOG_CONSUMED || u->priority != t->priority || FriendUnmet(*u, ownSide)) continue;
      if (u->texts[kTypeText] != t->texts[kTypeText] || !InMergeWindow(*t, *u)) continue;
      Merge(*t, *u);
    }
    SetTime(*t, (TimeOf(*t) & ~kStampBits) + static_cast<std::uint32_t>(n));
    entries[n++] = t;
  }
  return n;
}

// The characters of a text that is about to be printed, for measuring.
const char* CharsOf(TextRef text) {
  if (TextPageOf(text) >= TEXTPAGE_BUILD) return TextOfRef(TEXTSYSTEM, text);
  TextBlock* block = GetTextBlock(TEXTSYSTEM, text);
  return block != nullptr && block->kind == TK_SNIP0 ? TextElement(TEXTSYSTEM, block, text) : nullptr;
}

// Where a paragraph printed with the log's flags into (x, y) of the given
// width and height leaves off: the position of its last line, as the layout
// places it (the font's line step shortened by 160, half spaces).
std::int32_t ParagraphEnd(WindowNode& window, std::int32_t y, std::int32_t width, std::int32_t height, TextRef text,
                          const char* chars) {
  std::int16_t advance = 0, top = 0, fontHeight = 0;
  GetFontSize(window, &advance, &top, &fontHeight);
  const int step = fontHeight - 160;
  LineRecord lines[LAYOUT_MAX_LINES];
  const int count = WrapTextLines(lines, window, chars, width, advance / 2, '\\', SourceOfText(text));
  const int printable = step > 0 ? std::min(count, height / step) : count;
  return y + top + std::max(0, printable - 1) * step;
}

// Prints one paragraph of an entry and returns where the next one starts.
// A tab without a window prints nothing and stays on its line.
std::int32_t PrintParagraph(Sheet* tab, std::int32_t y, TextRef text) {
  std::int32_t end = y;
  if (tab != nullptr && tab->window != nullptr) {
    if (const char* chars = CharsOf(text)) end = ParagraphEnd(*tab->window, y, kTextWidth, kBoxHeight, text, chars);
  }
  PrintTabTextRef(tab, kTextX, y, kTextWidth, kBoxHeight, kPrintParagraph, text);
  return end;
}

TextRef Number(int value) { return NumberText(TEXTSYSTEM, value, 1, 0); }
TextRef Printable(TextRef text) { return Snip0Text(TEXTSYSTEM, text); }
TextRef PrintableName(TextRef name) { return name >= kFirstBuiltName ? name : Snip0Text(TEXTSYSTEM, name); }

void PrintTime(Sheet* tab, std::int32_t y, std::uint32_t time) {
  std::int32_t hours = 0, minutes = 0;
  Maths.HoursMinutes(time / 100, hours, minutes);
  const TextRef text =
      SnipN2(TEXTSYSTEM, TEXT_TIME, NumberText(TEXTSYSTEM, hours, 2, 2), NumberText(TEXTSYSTEM, minutes, 2, 2));
  PrintTabTextRef(tab, kTimeX, y, kTimeWidth, kBoxHeight, kPrintTime, text);
}

// A crash right after the flight's own entry, of an entry that names where it
// took off from, is a crash on take-off.
bool OnTakeOff(const ScoreTally& e, const ScoreTally* own) {
  return own != nullptr && TimeOf(e) - TimeOf(*own) <= kTakeOffWindow && e.texts[kGroupText] != 0;
}

// The entry's paragraphs from line position y; returns the line after them
// (y itself when the entry prints none).
std::int32_t PrintEntry(Sheet* tab, ScoreTally& e, const ScoreTally* own, std::int32_t y) {
  const std::uint8_t kind = KindOf(e);
  const TextRef area = e.texts[kAreaText];
  const TextRef type = e.texts[kTypeText];
  if (kind >= 1 && kind <= KIND_SEEN_LAST) {
    const StageTexts& s = kStages[kind];
    if (kind <= KIND_UNSEEN_LAST) {
      return area == 0 ? PrintParagraph(tab, y, SnipN1(TEXTSYSTEM, s.noArea, Number(e.count)))
                       : PrintParagraph(tab, y, SnipN2(TEXTSYSTEM, s.withArea, Number(e.count), Printable(area)));
    }
    return area == 0 ? PrintParagraph(tab, y, SnipN2(TEXTSYSTEM, s.noArea, Number(e.count), Printable(type)))
                     : PrintParagraph(
                           tab, y, SnipN3(TEXTSYSTEM, s.withArea, Number(e.count), Printable(type), Printable(area)));
  }
  switch (kind) {
    case KIND_SHOT_DOWN: {
      // No more of a formation can have come down than it had.
      if (e.total > e.count) e.total = e.count;
      y = area == 0 ? PrintParagraph(tab, y,
                                     SnipN3(TEXTSYSTEM, TEXT_CR_KILLEDAREAUNKNOWN, Number(e.count), Printable(type),
                                            Number(e.total)))
                    : PrintParagraph(tab, y,
                                     SnipN(TEXTSYSTEM, TEXT_CR_KILLED, Number(e.count), Printable(type),
                                           Printable(area), Number(e.total)));
      if (e.negativeTotal != 0)
        y = PrintParagraph(tab, y, SnipN1(TEXTSYSTEM, TEXT_CR_OURLOSSES, Number(e.negativeTotal)));
      if (e.texts[kLeaderText] != 0)
        y = PrintParagraph(tab, y, SnipN1(TEXTSYSTEM, TEXT_CR_FAMOUSHIT, PrintableName(e.texts[kLeaderText])));
      if (e.pilot != 0) y = PrintParagraph(tab, y, SnipN1(TEXTSYSTEM, TEXT_CR_FAMOUSLOST, PrintableName(e.pilot)));
      return y;
    }
    case KIND_OWN_FLIGHT: {
      const TextRef from = e.texts[kGroupText];
      y = from == 0 ? PrintParagraph(tab, y, TEXT_ONPATROL)
                    : PrintParagraph(tab, y, SnipN1(TEXTSYSTEM, TEXT_CR_TAKEOFF, Printable(from)));
      if (e.negativeTotal != 0)
        y = PrintParagraph(tab, y, SnipN1(TEXTSYSTEM, TEXT_CR_FRIENDLYLOSSES, Number(e.negativeTotal)));
      return y;
    }
    case KIND_BENT_WING:
      return PrintParagraph(tab, y, TEXT_CR_CRASHED_BENTWING);
    case KIND_CRASHED_DEAD:
      return PrintParagraph(tab, y, TEXT_CR_CRASHED_DEAD_1);
    case KIND_CRASHED_LANDING:
      return PrintParagraph(tab, y, OnTakeOff(e, own) ? TEXT_CR_CRASHED_ONTAKEOFF : TEXT_CR_CRASHED_LAND);
    case KIND_TOO_FAST:
      return PrintParagraph(tab, y, OnTakeOff(e, own) ? TEXT_CR_CRASHED_ONTAKEOFF : TEXT_CR_CRASHED_TOOFAST);
    case KIND_LANDED:
      return PrintParagraph(tab, y, TEXT_CR_LANDEDSAFELY);
    case KIND_LANDED_HOME:
      return PrintParagraph(tab, y, TEXT_CR_LANDEDATHOME);
    case KIND_COLLISION:
      return PrintParagraph(tab, y, TEXT_CR_MIDAIRCOLLISION);
    case KIND_TARGET_HIT:
      return PrintParagraph(tab, y, TEXT_TARGETDAMAGED);
    case KIND_VEHICLES_HIT:
      // A vehicle or two hit is not worth a line.
      if (e.negativeTotal > 2) y = PrintParagraph(tab, y, TEXT_FRIENDLYVEHICLEDAMAGED);
      if (e.total > 2) y = PrintParagraph(tab, y, TEXT_ENEMYVEHICLEDAMAGED);
      return y;
    case KIND_TARGET_DESTROYED:
      return PrintParagraph(tab, y, e.total != 0 ? TEXT_FRIENDLYDESTROYEDTARGET : TEXT_ENEMYDESTROYEDTARGET);
    case KIND_VEHICLES_DESTROYED:
      if (e.negativeTotal == 1)
        y = PrintParagraph(tab, y, TEXT_FRIENDLYVEHICLEDESTROYED);
      else if (e.negativeTotal >= 2)
        y = PrintParagraph(tab, y, SnipN1(TEXTSYSTEM, TEXT_FRIENDLYVEHICLESDESTROYED, Number(e.negativeTotal)));
      if (e.total == 1)
        y = PrintParagraph(tab, y, TEXT_ENEMYVEHICLEDESTROYED);
      else if (e.total >= 2)
        y = PrintParagraph(tab, y, SnipN1(TEXTSYSTEM, TEXT_ENEMYVEHICLESDESTROYED, Number(e.total)));
      return y;
    default:
      return y;
  }
}

}  // namespace

Sheet* MakeReportPage(ScreenXY position, WindowNode* parent, std::uint8_t* state) {
  HotSpotPage* page = NewDebriefPage(position, parent, state, RecordPicture(MR_PICTURE_REPORTPAGE));
  if (page == nullptr) return nullptr;
  page->siblingClosed = CloseTabWithParent;
  AddHotSpot(page, true, kButton[0], kButton[1], kButton[2], kButton[3], FRAME_CONTINUE);
  return page;
}

Sheet* MakeReportTab() {
  Sheet* tab = NewDebriefTab(RecordPicture(MR_PICTURE_NEWGAMETAB));
  if (tab == nullptr) return nullptr;
  tab->siblingClosed = CloseTabWithParent;
  AddTabText(tab, kTitle[0], kTitle[1], kTitle[2], kTitle[3], TEXT_COMBATREPORT, DrawReportTitle);
  auto* log = new (std::nothrow) SheetItem(kLog[0], kLog[1], kLog[2], kLog[3]);
  if (log != nullptr) {
    log->draw = PrintEventLog;
    AddSheetItem(tab, PLACE_DRAWN, log);
  }
  return tab;
}

void DrawReportTitle(Sheet* tab, SheetItem* item) {
  SetModeColours(tab);
  SetSheetColour(tab, kColourTitle);
  PrintItemTextRef(tab, item, kPrintTitle, static_cast<TabTextItem*>(item)->text);
}

// A mission passed without a flight (an interlude) leaves nothing in the
// log: the page says so rather than show its title alone.
void PrintEventLog(Sheet* tab, SheetItem*) {
  if (!PrintEventLogOf(tab, ThePersons.tallies)) {
    SetSheetFont(tab, kFontLog);
    SetSheetColour(tab, kColourLog);
    PrintParagraph(tab, EVENT_LOG_FIRST_LINE, TEXT_CR_NOEVENTS);
  }
}

bool PrintEventLogOf(Sheet* tab, ScoreTally* head) {
  SetSheetFont(tab, kFontLog);
  SetSheetColour(tab, kColourLog);

  ScoreTally* entries[EVENT_LOG_MAX_ENTRIES] = {};
  const int n = MergeAndStamp(head, entries);
  ScoreTally* own = nullptr;
  for (int i = 0; i < n && own == nullptr; ++i)
    if (KindOf(*entries[i]) == KIND_OWN_FLIGHT) own = entries[i];

  // Each entry is printed once, by time; the flight's own entry goes first,
  // timed just before the earliest of the others.
  bool printed[EVENT_LOG_MAX_ENTRIES] = {};
  std::int32_t y = EVENT_LOG_FIRST_LINE;
  for (bool first = true;; first = false) {
    int next = -1;
    for (int i = 0; i < n; ++i) {
      if (printed[i] || TimeOf(*entries[i]) >= EVENT_LOG_CONSUMED) continue;
      if (next < 0 || TimeOf(*entries[i]) < TimeOf(*entries[next])) next = i;
    }
    if (next < 0 || y >= EVENT_LOG_BOTTOM) break;
    if (first && own != nullptr && entries[next] != own) {
      const std::uint32_t earliest = TimeOf(*entries[next]);
      // At 0 there is no earlier time: the flight then shares it.
      SetTime(*own, earliest > 0 ? earliest - 1 : 0);
      next = static_cast<int>(std::find(entries, entries + n, own) - entries);
    }
    printed[next] = true;
    ScoreTally& e = *entries[next];
    PrintTime(tab, y, TimeOf(e));
    y = PrintEntry(tab, e, own, y);
    if (KindOf(e) == KIND_COLLISION) break;
  }
  return std::find(printed, printed + n, true) != printed + n;
}
