/*
 * Decides the settings lock from the stored password. IsNoLock tells when there is no password,
 * and PasswordUnlocks judges an entry against it.
 */
#include "config/SettingsLock.h"

#include "config/CfgPassword.h"

namespace tessil {

void OpenLockWithoutPassword(MachineConfig config) {
  if (IsNoLock(config.CfgPassword)) config.SettingsLocked = false;
}

LockPress PressLock(MachineConfig config) {
  // A press on an open lock always locks it, whether or not a password exists.
  if (!config.SettingsLocked) {
    config.SettingsLocked = true;
    return LockPress::Locked;
  }
  if (IsNoLock(config.CfgPassword)) {
    config.SettingsLocked = false;
    return LockPress::Unlocked;
  }
  return LockPress::AskPassword;
}

bool EnterPassword(MachineConfig config, std::string_view entry) {
  if (!PasswordUnlocks(config.CfgPassword, entry)) return false;
  config.SettingsLocked = false;
  return true;
}

}  // namespace tessil
