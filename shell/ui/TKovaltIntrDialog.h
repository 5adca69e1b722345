#pragma once
// The interrupt dialog "Přerušení" (TKovaltIntrDialog): the cause, the
// current tool, the sensors' start positions and the choices the interrupt
// handler allows. While it is open the machine's start and stop inputs answer
// it through the input watch, ticked by a 50 ms timer; a stop button still
// held when it opens is waited for first ("Je zmáčknutá stopka, uvolni...").
//
// Keys: Tab and the arrows move between the buttons, Enter takes the
// default "Ukončit, zaparkovat" (the result at opening), Esc and the close box
// end the cycle without moving the machine.

#include <QDialog>
#include <array>

#include "machine/InterruptDialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tessil {

class TKovaltIntrDialog final : public QDialog, public InterruptDialog {
  Q_OBJECT

 public:
  explicit TKovaltIntrDialog(QWidget* parent = nullptr);

  IntrChoice Show(const InterruptRequest& request, InterruptInputWatch& inputs) override;

 protected:
  void reject() override;

 private:
  void Fill(const InterruptRequest& request);
  void PlaceTopRight();
  void InputTick();
  void Answer(IntrChoice choice);

  QLabel* cause_;
  QLabel* stuck_;
  QLabel* toolColour_;
  QPlainTextEdit* toolNote_;
  std::array<QLabel*, 3> mobileSensor_{};
  std::array<QLabel*, 3> fixedSensor_{};
  std::array<QPushButton*, kIntrChoiceCount> buttons_{};
  QTimer* timer_;
  InterruptInputWatch* inputs_ = nullptr;
  IntrChoice result_ = IntrChoice::EndPark;
};

}  // namespace tessil
