/*
 * Opens a window with read-only help text in a fixed-width font: the pins of the 9-pin serial
 * connector, how commands and sequences are sent, and what the DTR and RTS modes do.
 */
#include "terminal/ui/Help.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessil::term {

namespace {

// Plain text with explicit line breaks and space-aligned columns, shown exactly as written.
constexpr const char* kHelpText =
    "Konektor sériového portu (9 pinů, počítač):\n"
    "  1  DCD   příjem nosné\n"
    "  2  RxD   příjem dat\n"
    "  3  TxD   vysílání dat\n"
    "  4  DTR   připravenost terminálu (výstup)\n"
    "  5  GND   zem\n"
    "  6  DSR   připravenost zařízení\n"
    "  7  RTS   žádost o vysílání (výstup)\n"
    "  8  CTS   pohotovost k vysílání\n"
    "  9  RI    indikátor volání\n"
    "\n"
    "Příkaz se píše do levého seznamu a odesílá klávesou Enter. Před příkaz se\n"
    "přidá prefix (\"!\" a adresa jednotky), s kontrolními součty i čárka a dvě\n"
    "šestnáctkové číslice. Prázdný řádek odešle znovu poslední příkaz.\n"
    "Příkaz *S vypne čtení odpovědí (zobrazí se ***), příkaz *E je opět zapne.\n"
    "Odpověď, která nepřišla do doby čekání, se zobrazí jako FAIL: a příkaz.\n"
    "\n"
    "Sekvence: jeden příkaz na řádek; řádek \"pause 250\" čeká 250 ms. Po každém\n"
    "příkazu se čeká na dokončení (dotaz L0). Spustit opakuje sekvenci tolikrát,\n"
    "kolik udává Počet opakování; Zastavit (nebo Esc) ji ukončí.\n"
    "\n"
    "Čekat na vstupy: změna vybraného vstupu jednotky (dotazy I1 a I2) spustí\n"
    "sekvenci, u níž je v Nastavení - Ovládání zaškrtnut START.\n"
    "\n"
    "DTR a RTS \"Zapnout při odesílání\" přepínají linku jen po dobu odesílání\n"
    "(Předstih před prvním znakem, Přesah po posledním), např. pro převodník RS485.\n";

}  // namespace

TFormHelp::TFormHelp(QWidget* parent) : QDialog(parent) {
  setObjectName("FormHelp");
  setWindowTitle("Help");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QPlainTextEdit(kHelpText);
  text->setReadOnly(true);
  // The system fixed-width font keeps the pin columns aligned.
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* ok = new QPushButton("OK");
  ok->setDefault(true);
  layout->addWidget(text);
  layout->addWidget(ok);
  // OK only closes the dialog; the text cannot be changed, so there is nothing to take back.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Only the starting size; the layout lets the text area grow with the window.
  resize(640, 460);
}

}  // namespace tessil::term
