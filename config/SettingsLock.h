#pragma once
// The settings lock of the configuration dialog (button "Zámek"): while
// SettingsLocked is set, the pages that change the machine are disabled.
// The password "NOLK" means that there is none.

#include <string_view>

#include "config/MachineConfig.h"

namespace tessil {

// The dialog's opening: with no password the lock is open.
void OpenLockWithoutPassword(MachineConfig config);

enum class LockPress {
  Locked,       // it was open and is locked now
  Unlocked,     // there is no password: opened without asking
  AskPassword,  // show the password form "Heslo", then call EnterPassword
};

LockPress PressLock(MachineConfig config);

// The entry of the password form, compared in upper case. True (and the lock
// open) when it matches; otherwise the lock stays, without a message.
bool EnterPassword(MachineConfig config, std::string_view entry);

}  // namespace tessil
