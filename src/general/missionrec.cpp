#include "general/missionrec.h"

#include <cstring>
#include <utility>

#include "general/maths.h"
#include "general/missions.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"

namespace {

// Lengths of the stored templates.
constexpr std::uint32_t TEMPLATE_CAREER = 1092;  // roster and reserves
constexpr std::uint32_t TEMPLATE_MODE3 = 1116;
constexpr std::uint32_t TEMPLATE_UNSAVED = 692;  // roster only

constexpr std::int32_t DEFAULT_POSITION1[3] = {24560000, 100000, 27680200};
constexpr std::int32_t DEFAULT_POSITION2[3] = {25167800, 100000, 27000000};
constexpr std::uint32_t DEFAULT_COUNT = 6;

constexpr std::uint16_t MODE3_WARWORDS[8] = {400, 406, 402, 404, 399, 405, 401, 403};

// The home frame's pictures of a career kind: the frame's three (home, news,
// squadron), the home page's and the tab's; the squadron, news and game-menu
// pages are the same for all. None for the kinds without a home frame.
struct FrontPictures {
  std::uint16_t frame, news, squadron, homePage, tab;
};
constexpr FrontPictures FIRST_CAREER_PICTURES{0x65B0, 0x65B1, 0x65B2, 0x65B9, 0x65C0};
constexpr FrontPictures SECOND_CAREER_PICTURES{0x65B3, 0x65B4, 0x65B5, 0x65BA, 0x65C1};
constexpr FrontPictures THIRD_CAREER_PICTURES{0x65B3, 0x65B4, 0x65B5, 0x65BB, 0x65C1};
constexpr FrontPictures FOURTH_CAREER_PICTURES{0x65B6, 0x65B7, 0x65B8, 0x65BC, 0x65C1};
constexpr FrontPictures NO_PICTURES{0, 0, 0, 0, 0};
constexpr std::uint16_t SQUADRON_PAGE_PICTURE = 0x65BD, NEWS_PAGE_PICTURE = 0x65BE, GAME_MENU_PAGE_PICTURE = 0x65BF;
// The save and load pages (one picture for all kinds) and their tabs' boards:
// the first career kind's narrow one, and the others'.
constexpr std::uint16_t SAVE_PAGE_PICTURE = 0x65C2, SAVE_TAB_NARROW_PICTURE = 0x65C3, SAVE_TAB_PICTURE = 0x65C4;
// The pages of the screens after a flight, the same for every kind: the
// combat report's and the next-mission frame's.
constexpr std::uint16_t REPORT_PAGE_PICTURE = 0x65CC, NEXT_MISSION_PAGE_PICTURE = 0x65CD;

// The new-game frame of a kind: its three pictures and its four texts (none
// for a campaign, whose header gives its own).
struct NewGameSpec {
  std::uint16_t frame, tab, page;
  std::uint16_t secondText, firstText, choiceText2, choiceText1;
};
constexpr std::uint16_t NEWGAME_PAGE_PICTURE = 0x65CB;
constexpr NewGameSpec FIRST_CAREER_NEWGAME{0x65C5,
                                           0x65C9,
                                           NEWGAME_PAGE_PICTURE,
                                           TEXT_CAREER0_DESCRIPTION2,
                                           TEXT_CAREER0_DESCRIPTION,
                                           TEXT_CAREER0_CHOICE2,
                                           TEXT_CAREER0_CHOICE1};
constexpr NewGameSpec SECOND_CAREER_NEWGAME{0x65C6,
                                            0x65CA,
                                            NEWGAME_PAGE_PICTURE,
                                            TEXT_CAREER1_DESCRIPTION2,
                                            TEXT_CAREER1_DESCRIPTION,
                                            TEXT_CAREER1_CHOICE2,
                                            TEXT_CAREER1_CHOICE1};
constexpr NewGameSpec THIRD_CAREER_NEWGAME{0x65C7,
                                           0x65CA,
                                           NEWGAME_PAGE_PICTURE,
                                           TEXT_CAREER2_DESCRIPTION2,
                                           TEXT_CAREER2_DESCRIPTION,
                                           TEXT_CAREER2_CHOICE2,
                                           TEXT_CAREER2_CHOICE1};
constexpr NewGameSpec FOURTH_CAREER_NEWGAME{0x65C8,
                                            0x65C9,
                                            NEWGAME_PAGE_PICTURE,
                                            TEXT_CAREER3_DESCRIPTION2,
                                            TEXT_CAREER3_DESCRIPTION,
                                            TEXT_CAREER3_CHOICE2,
                                            TEXT_CAREER3_CHOICE1};
constexpr NewGameSpec FIRST_CAMPAIGN_NEWGAME{0x65C5, 0x65C9, NEWGAME_PAGE_PICTURE, 0, 0, 0, 0};
constexpr NewGameSpec SECOND_CAMPAIGN_NEWGAME{0x65C7, 0x65CA, NEWGAME_PAGE_PICTURE, 0, 0, 0, 0};
constexpr NewGameSpec NO_NEWGAME{0, 0, 0, 0, 0, 0, 0};

struct TemplateSpec {
  std::uint32_t length;
  std::uint16_t firstRosterName;  // consecutive name texts, roster then reserves
  std::uint16_t video, picture;   // the kind's presentation
  std::uint32_t squadronMax;
  std::uint8_t aircraftType;
  int mode;  // whose first mission the template starts at
  FrontPictures pictures;
  NewGameSpec newGame;
};

MissionTemplate templates[7];

std::uint16_t MarkingsPicture(int mode, std::uint32_t length) {
  if (length < TEMPLATE_CAREER) return MARKINGS_SESSION_PICTURE;
  switch (mode) {
    case GM_CAREER0:
    case GM_CAMPAIGN8:
      return 0x6524;
    case GM_CAREER3:
      return 0x6526;
    default:
      return 0x6525;
  }
}

void BuildTemplate(MissionTemplate& t, const TemplateSpec& s) {
  std::memset(t.bytes, 0, sizeof t.bytes);
  std::uint8_t* b = t.bytes;
  Put32At(b, MR_LENGTH, s.length);
  Put16At(b, MR_PRESENTATIONVIDEO, s.video);
  Put16At(b, MR_PRESENTATIONPICTURE, s.picture);
  if (s.pictures.frame != 0) {
    Put16At(b, MR_PICTURE_HOMEFRAME, s.pictures.frame);
    Put16At(b, MR_PICTURE_NEWSFRAME, s.pictures.news);
    Put16At(b, MR_PICTURE_SQUADRONFRAME, s.pictures.squadron);
    Put16At(b, MR_PICTURE_HOMEPAGE, s.pictures.homePage);
    Put16At(b, MR_PICTURE_TAB, s.pictures.tab);
    Put16At(b, MR_PICTURE_SQUADRONPAGE, SQUADRON_PAGE_PICTURE);
    Put16At(b, MR_PICTURE_NEWSPAGE, NEWS_PAGE_PICTURE);
    Put16At(b, MR_PICTURE_GAMEMENUPAGE, GAME_MENU_PAGE_PICTURE);
    Put16At(b, MR_PICTURE_SAVEPAGE, SAVE_PAGE_PICTURE);
    Put16At(b, MR_PICTURE_SAVETAB,
            s.mode == GM_CAREER0 || s.mode == GM_CAMPAIGN8 ? SAVE_TAB_NARROW_PICTURE : SAVE_TAB_PICTURE);
  }
  // The markings screen's picture: the side's own for a career or a
  // campaign, the session's for the kinds flown without a career.
  Put16At(b, MR_PICTURE_MARKINGS, MarkingsPicture(s.mode, s.length));
  Put16At(b, MR_PICTURE_NEWGAMEFRAME, s.newGame.frame);
  Put16At(b, MR_PICTURE_NEWGAMETAB, s.newGame.tab);
  Put16At(b, MR_PICTURE_NEWGAMEPAGE, s.newGame.page);
  Put16At(b, MR_PICTURE_REPORTPAGE, REPORT_PAGE_PICTURE);
  Put16At(b, MR_PICTURE_NEXTMISSIONPAGE, NEXT_MISSION_PAGE_PICTURE);
  Put16At(b, MR_NEWGAME_SECONDTEXT, s.newGame.secondText);
  Put16At(b, MR_NEWGAME_FIRSTTEXT, s.newGame.firstText);
  Put16At(b, MR_NEWGAME_CHOICETEXT2, s.newGame.choiceText2);
  Put16At(b, MR_NEWGAME_CHOICETEXT1, s.newGame.choiceText1);
  if (const MissionEntry* e = MissionEntryFor(s.mode, 0, 0)) {
    std::uint32_t dawn = 0, dusk = 0;
    DawnAndDusk(e->date, dawn, dusk);
    Put32At(b, MR_DATE, e->date);
    Put32At(b, MR_TIMEOFDAY, e->timeOfDay);
    Put32At(b, MR_DAWN, dawn);
    Put32At(b, MR_DUSK, dusk);
  }
  Put32At(b, MR_SQUADRONMAX, s.squadronMax);
  Put16At(b, MR_FLIGHTSTRIDE, ROSTER_PILOTS / 4);
  b[MR_AIRCRAFTTYPE] = s.aircraftType;
  const int pilots = s.length >= TEMPLATE_CAREER ? ROSTER_PILOTS + RESERVE_PILOTS : ROSTER_PILOTS;
  for (int i = 0; i < pilots; ++i) {
    std::uint8_t* p = i < ROSTER_PILOTS ? b + MR_ROSTER + PILOTRECORD_SIZE * i
                                        : b + MR_RESERVES + PILOTRECORD_SIZE * (i - ROSTER_PILOTS);
    Put16At(p, PR_NAME, s.firstRosterName + i);
    p[PR_EXPERIENCE] = static_cast<std::uint8_t>(i < 3 ? 12 - 2 * i : (i * 7) % 9);
    p[PR_RATING] = static_cast<std::uint8_t>(40 + (i * 13) % 50);
    // Slot 0 is where a career puts the player's own pilot: a newcomer with
    // no victories yet. The squadron's old hands come after him.
    Put16At(p, PR_KILLS, i > 0 && i < 3 ? 6 - 2 * i : 0);
    // The paint bytes stay 0: every pilot starts in his type's own colours
    // and his side's insignia, until the markings screen gives him a scheme.
  }
  if (s.length >= TEMPLATE_MODE3) {
    Put32At(b, MR_WARTIME, 4 * 3600);  // four hours
    for (int i = 0; i < 8; ++i) Put16At(b, MR_WARWORDS + 2 * i, MODE3_WARWORDS[i]);
  }
}

// The static initialiser: the seven templates and the table by game mode, and
// the cleared result and news fields of both records.
struct TemplatesAtStart {
  TemplatesAtStart() {
    BuildTemplate(templates[0],
                  {TEMPLATE_CAREER, 758, 51203, 25870, 12, 2, GM_CAREER0, FIRST_CAREER_PICTURES, FIRST_CAREER_NEWGAME});
    BuildTemplate(templates[1], {TEMPLATE_CAREER, 802, 51202, 25874, 12, 5, GM_CAREER1, SECOND_CAREER_PICTURES,
                                 SECOND_CAREER_NEWGAME});
    BuildTemplate(templates[2],
                  {TEMPLATE_CAREER, 890, 51204, 25873, 12, 3, GM_CAREER2, THIRD_CAREER_PICTURES, THIRD_CAREER_NEWGAME});
    BuildTemplate(templates[3],
                  {TEMPLATE_MODE3, 846, 51205, 25872, 6, 1, GM_CAREER3, FOURTH_CAREER_PICTURES, FOURTH_CAREER_NEWGAME});
    BuildTemplate(templates[4], {TEMPLATE_UNSAVED, 758, 0, 0, 8, 2, GM_QUICKFLIGHT, NO_PICTURES, NO_NEWGAME});
    BuildTemplate(templates[5],
                  {TEMPLATE_CAREER, 758, 0, 0, 12, 2, GM_CAMPAIGN8, FIRST_CAREER_PICTURES, FIRST_CAMPAIGN_NEWGAME});
    BuildTemplate(templates[6],
                  {TEMPLATE_CAREER, 890, 0, 0, 12, 3, GM_CAMPAIGN9, THIRD_CAREER_PICTURES, SECOND_CAMPAIGN_NEWGAME});
    const MissionTemplate* table[GAMEMODE_COUNT] = {&templates[0], &templates[1], &templates[2], &templates[3],
                                                    &templates[4], &templates[4], &templates[4], &templates[4],
                                                    &templates[5], &templates[6]};
    std::memcpy(ModeTemplateTable, table, sizeof table);
    for (MissionRecord* r : {&MissionRec, &CommittedMissionRec}) {
      std::memset(r->bytes + MR_RESULTFLAGS, 0, 8);
      std::memset(r->bytes + MR_NEWSSET, 0, 4);
    }
  }
} templatesAtStart;

void SwapPilots(MissionRecord& r, int a, int b) {
  if (a == b || a < 0 || b < 0 || a >= ROSTER_PILOTS || b >= ROSTER_PILOTS) return;
  std::uint8_t t[PILOTRECORD_SIZE];
  std::memcpy(t, r.Pilot(MR_ROSTER, a), PILOTRECORD_SIZE);
  std::memcpy(r.Pilot(MR_ROSTER, a), r.Pilot(MR_ROSTER, b), PILOTRECORD_SIZE);
  std::memcpy(r.Pilot(MR_ROSTER, b), t, PILOTRECORD_SIZE);
}

// The player's place in the squadron by the role and the first two flights.
int PlayerPlace(int role, int f1, int f2, int current) {
  auto role0 = [&] { return f2 >= 2 ? 7 : f1 >= 2 ? 1 : 0; };
  switch (role) {
    case 0:
      return role0();
    case 1:
      return f2 >= 4 ? 9 : f1 >= 4 ? 3 : role0();
    case 2:
      return f2 != 0 ? 6 : 0;
    default:
      return current;
  }
}

}  // namespace

const MissionTemplate* ModeTemplateTable[GAMEMODE_COUNT];

void InitMissionRecord(MissionRecord& record, const std::uint8_t* templ) {
  FreePlayerNameText(TEXTSYSTEM, record);
  std::uint32_t n = Get32At(templ, 0);
  if (n > MISSIONRECORD_SIZE) n = MISSIONRECORD_SIZE;
  std::uint8_t image[MISSIONRECORD_SIZE];  // the template may be the record itself
  std::memcpy(image, templ, n);
  std::memcpy(record.bytes, image, n);
  std::memset(record.bytes + n, 0, MISSIONRECORD_SIZE - n);
  record.Set32(MR_LENGTH, MISSIONRECORD_SIZE);
  if (record.U32(MR_POSITION1) == 0) {
    for (int i = 0; i < 3; ++i) {
      record.Set32(MR_POSITION1 + 4 * i, static_cast<std::uint32_t>(DEFAULT_POSITION1[i]));
      record.Set32(MR_POSITION2 + 4 * i, static_cast<std::uint32_t>(DEFAULT_POSITION2[i]));
    }
    record.Set32(MR_DEFAULTCOUNT, DEFAULT_COUNT);
  }
}

MissionRecord& CopyMissionRecord(MissionRecord& destination, const MissionRecord& source) {
  if (&destination != &source) std::memcpy(destination.bytes, source.bytes, MISSIONRECORD_SIZE);
  destination.Set32(MR_LENGTH, MISSIONRECORD_SIZE);
  return destination;
}

bool DawnAndDusk(std::uint32_t date, std::uint32_t& dawn, std::uint32_t& dusk) {
  // 1 January of 1917, 1916, 1915, 1914 and 1913: the first that lies
  // strictly before the date, so that midnight on 1 January ends the year before.
  static constexpr std::uint32_t YEAR_STARTS[] = {536457600, 504835200, 473299200, 441763200, 410227200};
  for (std::uint32_t start : YEAR_STARTS) {
    if (start >= date) continue;
    const std::uint32_t d = date - start;
    if (d > 26265600) {
      dawn = 28800, dusk = 61200;
    } else if (d > 23587200) {
      dawn = 25200, dusk = 64800;
    } else if (d > 20995200) {
      dawn = 21600, dusk = 64800;
    } else if (d > 10368000) {
      dawn = 18000, dusk = 75600;
    } else if (d > 7776000) {
      dawn = 18000, dusk = 72000;
    } else {
      dawn = 21600, dusk = 72000;
    }
    return true;
  }
  return false;
}

void SetupMission(MissionRecord& r, const MissionEntry& e, std::uint8_t gameMode) {
  const std::uint32_t ref = MissionEntryRef(&e);
  r.Set32(MR_ENTRY, ref);
  r.Set32(MR_ENTRY2, ref);
  // Each mission is graded on its own flight.
  r.Set32(MR_GRADECOUNT, 0);
  r.Set32(MR_GRADESUM, 0);

  // Wind: the components point along the heading the wind blows to.
  r.Set16(MR_WINDSPEED, e.windSpeed);
  r.Set16(MR_WIND2, e.wind2);
  r.Set16(MR_WINDHEADING, e.windHeading);
  std::int16_t sine = 0, cosine = 0;
  Maths.SinCosFine(static_cast<std::uint16_t>(e.windHeading - 0x8000), sine, cosine);
  const std::int64_t speed = static_cast<std::int16_t>(e.windSpeed);
  r.Set16(MR_WINDX, static_cast<std::uint16_t>(RoundFixed15(speed * sine)));
  r.Set16(MR_WINDZ, static_cast<std::uint16_t>(RoundFixed15(speed * cosine)));

  r.Set32(MR_DATE, e.date);
  r.Set32(MR_TIMEOFDAY, e.timeOfDay);
  if (e.override33) r.Set16(MR_OVERRIDE20, e.override33);
  if (e.override40) r.Set16(MR_OVERRIDE123, e.override40);
  if (e.override42) r.Set8(MR_OVERRIDE22, e.override42);
  if (e.override36) {
    r.Set16(MR_OVERRIDE16, e.override36);
    r.Set16(MR_OVERRIDE18, e.override36);
    r.Set8(MR_OVERRIDE157, e.value35);
  }

  std::uint32_t dawn = 0, dusk = 0;
  if (DawnAndDusk(e.date, dawn, dusk)) {
    r.Set32(MR_DAWN, dawn);
    r.Set32(MR_DUSK, dusk);
  }
  r.Set16(MR_MISSIONFILE, e.battlefield);

  if (!(gameMode == GM_CAREER3 && r.I16(MR_CAREERPOSITION) >= 2)) {
    std::uint32_t aircraft = e.aircraft;
    if (aircraft > r.U32(MR_SQUADRONMAX)) aircraft = r.U32(MR_SQUADRONMAX);
    r.Set32(MR_AIRCRAFT, aircraft);
    std::uint32_t left = aircraft;
    const std::uint16_t formation = static_cast<std::uint16_t>(static_cast<std::int16_t>(e.formation));
    for (int f = 0; f < 4; ++f) {
      const std::uint32_t n = left < e.flightSize ? left : e.flightSize;
      r.Set16(MR_FLIGHTSIZES + 2 * f, n);
      r.Set16(MR_FLIGHTFORMATIONS + 2 * f, formation);
      left -= n;
    }
    r.Set16(MR_FORMATION, formation);
  }

  // The player's pilot goes to the index asked for, then to the place the role gives.
  const int to = r.I16(MR_PLAYERPILOTTO);
  if (r.I16(MR_PLAYERPILOT) != to) SwapPilots(r, r.I16(MR_PLAYERPILOT), to);
  r.Set16(MR_PLAYERPILOT, static_cast<std::uint16_t>(to));
  const int place = PlayerPlace(r.U8(MR_ROLE), r.I16(MR_FLIGHTSIZES), r.I16(MR_FLIGHTSIZES + 2), to);
  r.Set16(MR_PLAYERPILOT, static_cast<std::uint16_t>(place));
  if (place != to) SwapPilots(r, place, to);

  PageLeftFlag = 0;
}

const MissionEntry* SelectMissionEntry(MissionRecord& record, std::uint8_t gameMode) {
  const MissionEntry* e = MissionEntryFor(gameMode, record.I16(MR_CAREERPOSITION), record.I16(MR_VARIANT));
  if (e) {
    record.Set32(MR_ENTRY, MissionEntryRef(e));
    record.Set32(MR_ENTRY2, MissionEntryRef(e));
  }
  return e;
}

void FreePlayerNameText(TextSystem& ts, MissionRecord& record) {
  const TextRef ref = record.U16(MR_PLAYERNAMEREF);
  record.Set16(MR_PLAYERNAMEREF, 0);
  if (ref < TextPermMIN || ref > TextPermMAX) return;
  // Only a string that is there: a record copied from a saved game or another
  // record may name one that was already given back.
  const TextIndirectBlock& page = ts.indirect[TextPageOf(ref) - TEXTPAGE_BUILD];
  if (page.textstarters[ref & 0xFF] != nullptr) FreePermText(ts, ref);
}

void BindMissionTextAddresses(TextSystem& ts) {
  static constexpr TextAddr UIDS[] = {TV_MAINOBJ, TV_SUBOBJ, TV_WP1, TV_WP2, TV_WP3};
  for (int i = 0; i < 5; ++i) {
    const int at = MR_OBJECTIVEUIDS + 2 * i;
    SetTextAddress(ts, UIDS[i], MissionRec.bytes + at, static_cast<std::uint32_t>(MISSIONRECORD_SIZE - at));
  }
  const MissionEntry& first = MissionEntries[MissionTable0[0]];
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&first);
  SetTextAddress(ts, DATA_MISSION, bytes + 4, sizeof(MissionEntry) - 4);
  SetTextAddress(ts, DATA_MISSIONIND1, bytes, sizeof(MissionEntry));
  const MissionStartList* list = MissionStartListOf(first);
  if (!list) list = &MissionStartLists[0];
  SetTextAddress(ts, DATA_IUENTRIES, list, sizeof(MissionStartList));
}

void StartGameState(std::uint16_t careerPosition) {
  BindMissionTextAddresses(TEXTSYSTEM);
  MissionRec.Set16(MR_CAREERPOSITION, careerPosition);
}
