// Movement dispatch and the item lists.
#include "movecode/movelist.h"

#include "3d/world.h"
#include "ai/knownac.h"
#include "bfields/persons.h"
#include "general/commsession.h"
#include "movecode/flymodel.h"
#include "movecode/handlers.h"
#include "movecode/moveprim.h"
#include "movecode/netplay.h"
#include "movecode/transients.h"

World* MoveWorld = nullptr;

namespace {
MoveStepWatcher stepWatcher = nullptr;
}  // namespace

void SetMoveStepWatcher(MoveStepWatcher watcher) { stepWatcher = watcher; }

MobileItem* AircraftListHead() { return ThePersons.aircraftList; }
MobileItem* MobileListHead() { return ThePersons.mobileList; }
TransientItem* TransientListHead() { return ThePersons.transientList; }

void LinkAircraft(AirItem& item) {
  item.listLink = ThePersons.aircraftList;
  ThePersons.aircraftList = &item;
  AddKnownAC(item);
}

MobileItem& LinkMobile(MobileItem& item) {
  item.listLink = ThePersons.mobileList;
  ThePersons.mobileList = &item;
  return item;
}

TransientItem& LinkTransient(TransientItem& item) {
  item.transientLink = ThePersons.transientList;
  ThePersons.transientList = &item;
  return item;
}

void ClearMoveLists() {
  ThePersons.aircraftList = nullptr;
  ThePersons.mobileList = nullptr;
  ThePersons.transientList = nullptr;
}

namespace {

// The moved bit says the item went somewhere: it changes sector lists only
// when its sector really changed.
void Resector(World& world, Item& item, std::uint16_t before) {
  const std::uint16_t after = SectorOfItem(item);
  if (after == before) return;
  RemoveItemFromSector(world, item, before);
  AddItemToSector(world, item);
}

// The network drives it; the own player's step lands in the working copy.
void MoveByNetwork(MobileItem& item, World& world) {
  const AirItem* player = PlayerAircraft();
  if (player && &item == player && NetSharedStagesActive()) {
    // The record holds the work copy's values while the shared stages run:
    // it moves in the copy's place.
    AddToStateSums(item);
    MoveNetworkAircraft(item, world);
    SubtractFromStateSums(item);
  } else if (player && item.UID() == player->UID() && &item != &ThePersons.playerWorkCopy) {
    AddToStateSums(ThePersons.playerWorkCopy);
    MoveNetworkAircraft(ThePersons.playerWorkCopy, world);
    SubtractFromStateSums(ThePersons.playerWorkCopy);
  } else {
    MoveNetworkAircraft(item, world);
  }
}

}  // namespace

void MoveItemList(MobileItem* head, World& world) {
  MoveWorld = &world;
  for (MobileItem* item = head; item;) {
    MobileItem* next = item->listLink;
    const bool networkStep = (item->uidWord & ITEM_NETWORK_STEP) != 0;
    const bool manualPlayer = TheFlightModel.mode == FLIGHT_MANUAL && item == PlayerAircraft();
    const std::uint16_t sector = SectorOfItem(*item);
    if (manualPlayer || networkStep) {
      if (networkStep && Session.multiplayer) MoveByNetwork(*item, world);
    } else {
      MoveByMoveCode(*item, world);
      if (stepWatcher) stepWatcher(*item, world);
    }
    if (item->uidWord & ITEM_MOVED) {
      Resector(world, *item, sector);
      item->uidWord = static_cast<std::uint16_t>(item->uidWord & ~ITEM_MOVED);
    }
    item->uidWord = static_cast<std::uint16_t>(item->uidWord & ~ITEM_NETWORK_STEP);
    item = next;
  }
}

namespace {

// Which transients a walk steps: all of them, or in a multiplayer game the
// shared ones in the shared stages and the own ones after them.
enum class Walk { All, Shared, Own };
constexpr std::uint8_t kDelayedBlast = 34;

void StepTransients(TransientItem* head, World& world, Walk walk) {
  MoveWorld = &world;
  for (TransientItem* t = head; t;) {
    TransientItem* next = t->transientLink;
    if (walk == Walk::All || t->own == (walk == Walk::Own)) {
      const std::uint16_t sector = SectorOfItem(*t);
      if (t->own) {
        // What it launches is own too; what a delayed blast writes into its
        // launcher (its counter on the wreck a frame saw) stays this
        // machine's. (Other own ones leave their launchers alone, which may
        // be transients gone already.)
        const OwnLaunches own;
        const OwnWrites marks(t->MoveCode() == kDelayedBlast ? t->launcher : nullptr);
        MoveTransientByMoveCode(*t, world);
      } else {
        MoveTransientByMoveCode(*t, world);
      }
      if (stepWatcher) stepWatcher(*t, world);
      Resector(world, *t, sector);
    }
    t = next;
  }
}

}  // namespace

void MoveTransientList(TransientItem* head, World& world) {
  StepTransients(head, world, NetSharedStagesActive() ? Walk::Shared : Walk::All);
}

void MoveOwnTransients(World& world) { StepTransients(ThePersons.transientList, world, Walk::Own); }

void MoveAllMobiles(World& world) {
  MoveItemList(ThePersons.aircraftList, world);
  MoveItemList(ThePersons.mobileList, world);
}

void MoveAllTransients(World& world) {
  MoveTransientList(ThePersons.transientList, world);
  ApplyScriptedHit(world);
}

void MoveByMoveCode(MobileItem& item, World& world) {
  switch (item.MoveCode()) {
    case 0:
      WaypointStep(item, world, false);
      break;
    case 3:
      GroundVehicleStep(item, world);
      break;
    case 4:
      TakeOffStep(item, world);
      break;
    case 5:
      ConvoyStep(item, world);
      break;
    case 6:
      WaypointStep(item, world, true);
      break;
    case 7:
      FallingWreckStep(item, world);
      break;
    case 8:
      RespawnClimbStep(item, world);
      break;
    case 9:
      CrippledFlightStep(item, world);
      break;
    case 11:
      CombatStep(item, world);
      break;
    case 12:
      GroundRollStep(item, world);
      break;
    case 13:
      TumbleStep(item, world);
      break;
    case 14:
      BombingRunStep(item, world);
      break;
    case 16:
      GroundAttackStep(item, world);
      break;
    case 55:
      EscortAttackStep(item, world);
      break;
    case 56:
      LandingStep(item, world);
      break;
    case 57:
      ManoeuvreStep(item, world);
      break;
    default:
      break;  // 1, 2, 10, 15, 17-54 and 58-63 stand still
  }
}

void MoveTransientByMoveCode(TransientItem& item, World& world) {
  const std::uint8_t code = item.MoveCode();
  if (code < 20 || code > 54 || code == 43 || code == 49) return;
  TransientStep(item, world);
}
