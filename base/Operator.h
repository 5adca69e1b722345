#pragma once
// The operator, as the core sees them: message boxes, yes/no questions and
// modal choices among buttons. The GUI shows real dialogs; tests answer from a
// script. Texts are the system's own Czech texts in UTF-8.

#include <string>
#include <vector>

#include "base/IoError.h"

namespace tessil {

enum class PromptKind { Information, Warning, Error, Confirmation };

struct Prompt {
  PromptKind kind = PromptKind::Information;
  std::string caption;               // empty: the application title
  std::string text;
  std::vector<std::string> buttons;  // left to right; empty means one "OK"
  int defaultButton = 0;             // index taken by Enter
  int cancelButton = -1;             // index taken by Esc and the close box; -1: the last button
  // Where the box stands, relative to the centre of the main window, in
  // pixels; both zero leaves the placement to the window system.
  int offsetX = 0;
  int offsetY = 0;
};

// The open or save dialog of the window system.
struct FileChoice {
  bool save = true;      // a save dialog; whether to replace a file is the caller's question
  std::string caption;   // "Uložit 3D jako"
  std::string filter;    // "NC data (G-kódy) (*.nc)|*.nc": description, pattern, ...
  std::string folder;    // where the dialog starts
  std::string fileName;  // the name proposed; may be empty
};

class Operator {
 public:
  virtual ~Operator() = default;
  // Shows the prompt modally; returns the index of the button chosen.
  virtual int Ask(const Prompt& prompt) = 0;
  // Shows the file dialog modally; the path chosen, or empty when the
  // operator cancelled. Without a window system there is nothing to choose
  // from, which counts as cancelled.
  virtual std::string ChooseFile(const FileChoice& /*choice*/) { return {}; }
};

// A message box with one OK button.
void ShowMessage(Operator& op, const std::string& text, PromptKind kind = PromptKind::Information);
// A confirmation with "Yes" and "No"; true on yes.
bool AskYesNo(Operator& op, const std::string& text, int offsetX = 0, int offsetY = 0);
// The error box of the file layer for a write that failed.
void ShowIoError(Operator& op, const IoError& error);

// Names of the standard buttons, so that the GUI can give them their own
// translated labels and tests can answer by name.
inline constexpr const char* kButtonOk = "OK";
inline constexpr const char* kButtonYes = "Yes";
inline constexpr const char* kButtonNo = "No";

}  // namespace tessil
