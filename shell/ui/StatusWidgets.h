#pragma once
// The main window's small display widgets: a status bar of fixed panels
// (StatBarHi, StatBarLo) and the short information box that closes itself
// ("Tato funkce je dostupná jen s klíčem").

#include <QFrame>
#include <QString>
#include <span>
#include <string>
#include <vector>

class QLabel;

namespace tessil {

class TStatusBar final : public QFrame {
  Q_OBJECT

 public:
  // One panel per width (pixels at the system's usual font, widened to the
  // font in use); numbers stand right-aligned in a fixed-pitch font.
  TStatusBar(std::span<const int> widths, QWidget* parent = nullptr);
  void SetTexts(std::span<const std::string> texts);
  QString Text(int panel) const;

 private:
  std::vector<QLabel*> panels_;
};

// A bold information box (font height 20) centred on `parent`, closed after
// `ms` milliseconds without waiting for it.
void ShowTimedInfo(QWidget* parent, const QString& text, int ms, const QColor& colour = Qt::black);

}  // namespace tessil
