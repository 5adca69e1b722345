/*
 * Asks the operator how to go on after an interrupt and returns the choice. Show fills the dialog
 * from the request, places it at the main window's top right, waits out a held stop button, then
 * runs exec while a timer polls the input watch. A button click, a machine input seen by
 * InputTick, and Esc all end in Answer, which records result_ and accepts. The buttons are stored
 * at their choice's numeric value, so Fill and the default selection reach them by choice.
 */
#include "shell/ui/TKovaltIntrDialog.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/PosFormat.h"

namespace tessil {

namespace {

// Converts with an explicit length, because a view need not end in a null character.
QString Text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

TKovaltIntrDialog::TKovaltIntrDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("KovaltIntrDialog");
  setWindowTitle("Přerušení");
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  cause_ = new QLabel(this);
  cause_->setObjectName("LbPricina");
  cause_->setAlignment(Qt::AlignCenter);
  QFont big = cause_->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.3);
  cause_->setFont(big);
  cause_->setStyleSheet("color: #b00000;");
  layout->addWidget(cause_);

  stuck_ = new QLabel(Text(kStopStuckText), this);
  stuck_->setObjectName("LbStopStuck");
  stuck_->setAlignment(Qt::AlignCenter);
  stuck_->setFont(big);
  stuck_->setStyleSheet("color: white; background: #c00000; padding: 6px;");
  stuck_->hide();
  layout->addWidget(stuck_);

  // The current tool: its layer's colour and its note.
  auto* tool = new QHBoxLayout;
  toolColour_ = new QLabel(this);
  toolColour_->setFixedSize(18, 18);
  tool->addWidget(toolColour_, 0, Qt::AlignTop);
  toolNote_ = new QPlainTextEdit(this);
  toolNote_->setReadOnly(true);
  toolNote_->setFocusPolicy(Qt::NoFocus);
  toolNote_->setMaximumHeight(60);
  tool->addWidget(toolNote_);
  layout->addLayout(tool);

  // The start positions of both sensors.
  auto* sensors = new QGroupBox("Start senzorů [mm]", this);
  auto* grid = new QGridLayout(sensors);
  const char* axes[] = {"X", "Y", "Z"};
  const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  for (int i = 0; i < 3; ++i)
    grid->addWidget(new QLabel(axes[i], sensors), 0, i + 1, Qt::AlignRight);
  grid->addWidget(new QLabel("pohyblivý", sensors), 1, 0);
  grid->addWidget(new QLabel("pevný", sensors), 2, 0);
  for (int i = 0; i < 3; ++i) {
    mobileSensor_[static_cast<size_t>(i)] = new QLabel(sensors);
    fixedSensor_[static_cast<size_t>(i)] = new QLabel(sensors);
    for (QLabel* label :
         {mobileSensor_[static_cast<size_t>(i)], fixedSensor_[static_cast<size_t>(i)]}) {
      label->setFont(mono);
      label->setAlignment(Qt::AlignRight);
    }
    grid->addWidget(mobileSensor_[static_cast<size_t>(i)], 1, i + 1);
    grid->addWidget(fixedSensor_[static_cast<size_t>(i)], 2, i + 1);
  }
  layout->addWidget(sensors);

  // The choices, in the order of their codes: "Pokračovat" first on screen.
  const IntrChoice order[] = {IntrChoice::Continue,     IntrChoice::EndPark,
                              IntrChoice::EndNoMove,    IntrChoice::EndReference,
                              IntrChoice::MeasureFixed, IntrChoice::NewGlobalZ};
  for (IntrChoice choice : order) {
    auto* button = new QPushButton(IntrChoiceLabel(choice), this);
    button->setObjectName(QString("BtnIntr%1").arg(static_cast<int>(choice)));
    button->setMinimumHeight(30);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, choice] { Answer(choice); });
    // The choice's value is the index, so every choice must be below kIntrChoiceCount.
    buttons_[static_cast<size_t>(choice)] = button;
    layout->addWidget(button);
  }

  timer_ = new QTimer(this);
  timer_->setInterval(kInputTickMs);
  connect(timer_, &QTimer::timeout, this, &TKovaltIntrDialog::InputTick);
  setMinimumWidth(340);
}

void TKovaltIntrDialog::Fill(const InterruptRequest& request) {
  setWindowTitle(QString::fromStdString(request.Caption));
  QString cause = QString::fromStdString(request.Cause);
  if (cause.startsWith('\t')) cause.remove(0, 1);
  cause_->setText(cause);
  // The low byte is red, the next green and the third blue: 0x0000FF gives rgb(255,0,0) and
  // 0xFF0000 gives rgb(0,0,255).
  const uint32_t c = request.ToolColour;
  toolColour_->setStyleSheet(QString("background: rgb(%1,%2,%3); border: 1px solid #404040;")
                                 .arg(c & 0xFF)
                                 .arg((c >> 8) & 0xFF)
                                 .arg((c >> 16) & 0xFF));
  toolNote_->setPlainText(QString::fromStdString(request.ToolNote));
  const Vec4& m = request.MobileSensorStart;
  const Vec4& f = request.FixedSensorStart;
  const Real mobile[] = {m.X, m.Y, m.Z}, fixed[] = {f.X, f.Y, f.Z};
  for (size_t i = 0; i < 3; ++i) {
    mobileSensor_[i]->setText(QString::fromStdString(PosFormat(mobile[i])));
    fixedSensor_[i]->setText(QString::fromStdString(PosFormat(fixed[i])));
  }
  // Fill sets these states on every call, which is why Show calls it again to undo the disabling
  // done while a stop is held.
  buttons_[static_cast<size_t>(IntrChoice::EndPark)]->setEnabled(request.ParkEnabled);
  buttons_[static_cast<size_t>(IntrChoice::Continue)]->setEnabled(request.ContinueEnabled);
  buttons_[static_cast<size_t>(IntrChoice::MeasureFixed)]->setVisible(request.MeasureShown);
  buttons_[static_cast<size_t>(IntrChoice::MeasureFixed)]->setEnabled(request.MeasureEnabled);
  buttons_[static_cast<size_t>(IntrChoice::NewGlobalZ)]->setVisible(request.NewGlobalZShown);
  buttons_[static_cast<size_t>(IntrChoice::NewGlobalZ)]->setEnabled(request.NewGlobalZEnabled);

  // Enter takes the result the dialog opens with, or the safest allowed one.
  const IntrChoice preferred[] = {IntrChoice::EndPark, IntrChoice::EndNoMove};
  // All defaults are cleared first, so a default left from an earlier request never remains; if
  // neither preferred choice is allowed, no button is the default.
  for (QPushButton* button : buttons_) button->setDefault(false);
  for (IntrChoice choice : preferred) {
    if (request.Allows(choice)) {
      QPushButton* button = buttons_[static_cast<size_t>(choice)];
      button->setDefault(true);
      button->setFocus();
      break;
    }
  }
}

void TKovaltIntrDialog::PlaceTopRight() {
  QWidget* main = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  // Sizing first makes frameGeometry's width match the content, so the right edges line up;
  // without a parent the dialog is only resized.
  adjustSize();
  if (main == nullptr) return;
  const QRect frame = main->frameGeometry();
  // Example: a main window frame spanning x 0 to 1279 and a dialog 340 wide put the dialog at x =
  // 939.
  move(frame.right() - frameGeometry().width(), frame.top());
}

IntrChoice TKovaltIntrDialog::Show(const InterruptRequest& request, InterruptInputWatch& inputs) {
  inputs_ = &inputs;
  // Reset for each showing, so a choice from the previous interrupt is never returned.
  result_ = IntrChoice::EndPark;
  Fill(request);
  PlaceTopRight();

  // A stop button still held: shown, and waited for before any answer.
  if (inputs.StopHeld()) {
    // Every button is disabled, so no answer can be given while the stop is held.
    stuck_->show();
    for (QPushButton* button : buttons_) button->setEnabled(false);
    show();
    // Pending events are processed so the window and its banner are painted before the wait
    // blocks.
    QApplication::processEvents();
    inputs.WaitStopRelease();
    stuck_->hide();
    Fill(request);
  }
  inputs.Opened();
  // The timer runs only when the watch reports that it is watching; otherwise only the buttons and
  // keys can answer.
  if (inputs.Watching()) timer_->start();
  exec();
  timer_->stop();
  // Cleared after exec, so a late tick finds no watch and returns.
  inputs_ = nullptr;
  return result_;
}

void TKovaltIntrDialog::InputTick() {
  if (inputs_ == nullptr) return;
  // The tick may wait for a button's release: no further ticks meanwhile.
  timer_->stop();
  std::optional<IntrChoice> choice = inputs_->Tick();
  if (choice) {
    Answer(*choice);
    return;
  }
  // Restarted only while the dialog is shown; after Answer has accepted, the timer stays stopped.
  if (isVisible()) timer_->start();
}

void TKovaltIntrDialog::Answer(IntrChoice choice) {
  timer_->stop();
  result_ = choice;
  accept();
}

// Esc and the close box both call reject, which here closes through Answer with EndNoMove instead
// of rejecting, so Show returns that choice.
void TKovaltIntrDialog::reject() {
  Answer(IntrChoice::EndNoMove);
}

}  // namespace tessil
