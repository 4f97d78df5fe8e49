#include "platform/terminal/machine_keys.h"

namespace kv {

int machineKeyDrive(const InputEvent& event) {
  if (event.kind != InputEvent::Kind::kKey || event.length != 2) {
    return 0;
  }
  if (event.codes[1] == dosScanCode(NamedKey::kF11, 0)) {
    return 1;
  }
  if (event.codes[1] == dosScanCode(NamedKey::kF12, 0)) {
    return 2;
  }
  return 0;
}

}  // namespace kv
