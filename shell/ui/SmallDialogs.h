#pragma once
// The small dialogs the whole program shares: the confirmation "Pozor"
// (TConfirmDialog), the message window with its progress bar
// (TMessageDialog), the ignored G-codes (TFormIgnore), the password form
// (TFormHeslo) and the end dialog (TEndDialog). Each is usable with the
// keyboard alone: Tab moves between the controls, Enter takes the default
// button, Esc the cancelling one.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "shell/TessilApp.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tessil {

struct MachineState;

// "Pozor" with "Ano" (OK) and "Ne" (Cancel); the caller puts its question
// into the caption ("Přepsat soubor ?"), and it stands in the window too.
class TConfirmDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit TConfirmDialog(QWidget* parent = nullptr);
  // True on "Ano".
  bool Ask(const QString& question);

 private:
  QLabel* question_;
};

// A caption, a text box, one button and a progress bar; centred on the main
// window when shown. Modal for a message ("Chyba komunikace"), or left open
// while a long load reports its progress ("Načítám soubor"); there its button
// clears the caller's wait flag, which the progress answers as "cancel".
class TMessageDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit TMessageDialog(QWidget* parent = nullptr);

  // A message: the lines in the text box, OK closes it.
  void ShowMessage(const QString& caption, const QString& text);
  // A progress window: shown without waiting, the bar at `percent` (0..100).
  // False once the operator pressed the button (the wait flag cleared).
  bool Progress(const QString& text, int percent);
  // Closes a progress window.
  void Finish();

  bool Waiting() const { return waiting_; }

 protected:
  // Esc and the close box do what the button does.
  void reject() override;

 private:
  void Centre();

  QPlainTextEdit* text_;
  QProgressBar* bar_;
  QPushButton* button_;
  bool waiting_ = false;
  bool progressOpen_ = false;
};

// "Ignorované Gkódy": what the translator did not understand, line by line
// (MemoIgnore); OK closes it.
class TFormIgnore final : public QDialog {
  Q_OBJECT

 public:
  explicit TFormIgnore(QWidget* parent = nullptr);
  void ShowLines(const std::vector<std::string>& lines);

 private:
  QPlainTextEdit* memo_;
};

// "Heslo": one edit that shows "*" for each character, cleared and focused on
// every showing; Enter or "OK" closes it with OK.
class TFormHeslo final : public QDialog {
  Q_OBJECT

 public:
  explicit TFormHeslo(QWidget* parent = nullptr);
  // Shows the form; the entry, or nothing when it was cancelled. The edit is
  // emptied again before this returns.
  bool AskEntry(std::string& entry);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* edit_;
};

// Asks for the settings lock's password and compares it with the stored
// hash; the entry is never logged or kept. True when the lock opened.
bool AskPasswordAndUnlock(TFormHeslo& form, MachineState& state);

// "Ukončení programu": "Uložit soubor ?" with "ANO", "NE" and
// "Zpět do programu" (also Esc and the close box).
class TEndDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit TEndDialog(QWidget* parent = nullptr);
  EndChoice Ask();

 private:
  EndChoice choice_ = EndChoice::Cancel;
};

}  // namespace tessil
