#include "config/SettingsLock.h"

#include "config/CfgPassword.h"

namespace tessil {

void OpenLockWithoutPassword(MachineState& state) {
  if (IsNoLock(state.CfgPassword)) state.SettingsLocked = false;
}

LockPress PressLock(MachineState& state) {
  if (!state.SettingsLocked) {
    state.SettingsLocked = true;
    return LockPress::Locked;
  }
  if (IsNoLock(state.CfgPassword)) {
    state.SettingsLocked = false;
    return LockPress::Unlocked;
  }
  return LockPress::AskPassword;
}

bool EnterPassword(MachineState& state, std::string_view entry) {
  if (!PasswordUnlocks(state.CfgPassword, entry)) return false;
  state.SettingsLocked = false;
  return true;
}

}  // namespace tessil
