/*
 * Recognises the diskette keys by their DOS scan codes; deliverInput asks for the turn only after
 * machineKeyDrive has named a drive.
 */
#include "platform/terminal/machine_keys.h"

namespace kv {

namespace {

// Compares the second code alone, so the event must already be known as a two-code key, as
// machineKeyDrive checks first.
bool isKey(const InputEvent& event, NamedKey key, int modifiers) {
  return event.codes[1] == dosScanCode(key, modifiers);
}

}  // namespace

int machineKeyDrive(const InputEvent& event) {
  if (event.kind != InputEvent::Kind::kKey || event.length != 2) {
    return 0;
  }
  for (int modifiers : {0, kShift}) {
    if (isKey(event, NamedKey::kF11, modifiers)) {
      return 1;
    }
    if (isKey(event, NamedKey::kF12, modifiers)) {
      return 2;
    }
  }
  return 0;
}

DisketteTurn machineKeyTurn(const InputEvent& event) {
  return isKey(event, NamedKey::kF11, kShift) || isKey(event, NamedKey::kF12, kShift)
             ? DisketteTurn::previous
             : DisketteTurn::next;
}

}  // namespace kv
