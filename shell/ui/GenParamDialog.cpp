/*
 * Builds the dialog for the common machining parameters and writes them back on OK. The
 * constructor adds one line edit per key, filled from the state's CommonParams or from
 * ConfigFields over its config slice, and records each edit in edits_ under that key. accept reads
 * them back through Edit by the same keys. Numbers are parsed as non-negative, machine keys go
 * through fields.Take, and the four texts are copied as typed. ShowGenParamDialog regenerates the
 * toolpaths only after OK.
 */
#include "shell/ui/GenParamDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/ConfigEdit.h"
#include "drawing/NumberParser.h"
#include "drawing/RealFormat.h"
#include "shell/StateSlices.h"
#include "shell/ToolEdit.h"
#include "shell/Toolpaths.h"
#include "shell/ui/DialogButtons.h"

namespace tessil {

namespace {

// The common parameters by their TOOLS keys.
Real* CommonNumber(CommonParams& c, const std::string& key) {
  // Any key other than the first two maps to PrejezdNadUpin, so only the three numeric keys may be
  // passed here.
  if (key == "Rychloposuv") return &c.Rychloposuv;
  if (key == "PrejezdNadMat") return &c.PrejezdNadMat;
  return &c.PrejezdNadUpin;
}
// Any unlisted key falls through to Poznamka, so callers pass only the four text keys.
std::string* CommonText(CommonParams& c, const std::string& key) {
  if (key == "PocatekXY") return &c.PocatekXY;
  if (key == "RozmerPolot") return &c.RozmerPolot;
  if (key == "MatPolot") return &c.MatPolot;
  return &c.Poznamka;
}

}  // namespace

// On Cancel nothing in the state was written, so it returns false and leaves the toolpaths alone.
bool ShowGenParamDialog(QWidget* parent, const DialogEnv& env) {
  TGenParamDialog dialog(parent, env);
  if (dialog.exec() != QDialog::Accepted) return false;
  RegenerateToolpaths(env.state, env.paths, env.clock, env.op, env.log);
  return true;
}

TGenParamDialog::TGenParamDialog(QWidget* parent, const DialogEnv& env)
    : QDialog(parent), env_(env) {
  setObjectName("GenParamDialog");
  setWindowTitle("Společné parametry obrábění");
  env_.log.Event("GenPar Open");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  CommonParams& common = env_.state.Common;
  ConfigFields fields(ConfigSlice(env_.state));
  // The edit's object name is its key. edits_ keeps the key and edit pairs in the order they were
  // added, which Edit searches.
  auto add = [&](const std::string& key, const char* label, const std::string& text) {
    auto* edit = new QLineEdit(QString::fromStdString(text), this);
    edit->setObjectName(QString::fromStdString(key));
    form->addRow(QString::fromUtf8(label), edit);
    edits_.emplace_back(key, edit);
  };
  add("Rychloposuv", "Rychloposuv [mm/s]", FormatReal(common.Rychloposuv));
  add("PrejezdNadMat", "Přejezd nad materiálem [mm]", FormatReal(common.PrejezdNadMat));
  add("PrejezdNadUpin", "Přejezd nad upínkami [mm]", FormatReal(common.PrejezdNadUpin));
  add("DefaultPosuv", "Posuv pro G-kód bez posuvu [mm/s]", fields.Text("DefaultPosuv"));
  add("DefaultRPM", "Otáčky pro G-kód bez otáček [1/min]", fields.Text("DefaultRPM"));
  add("DefaultProdlevaVretene", "Prodleva vřetena po přerušení [s]",
      fields.Text("DefaultProdlevaVretene"));
  add("VzdalenostPriblizeni", "Vzdálenost přiblížení [mm]", fields.Text("VzdalenostPriblizeni"));
  add("PocatekXY", "Počátek XY", common.PocatekXY);
  add("RozmerPolot", "Rozměr polotovaru", common.RozmerPolot);
  add("MatPolot", "Materiál polotovaru", common.MatPolot);
  add("Poznamka", "Poznámka", common.Poznamka);
  // Edit finds the edit that was just added. The placeholder shows only while the field is empty.
  Edit("PocatekXY")->setPlaceholderText("Levý spodní roh");
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  AddOkCancel(*this, *buttons);
  layout->addLayout(buttons);
}

// This is a linear search over edits_ and returns nullptr for an unknown key. accept uses the
// result without a check, so every key it reads must be added in the constructor.
QLineEdit* TGenParamDialog::Edit(const std::string& key) const {
  for (const auto& [name, edit] : edits_) {
    if (name == key) return edit;
  }
  return nullptr;
}

void TGenParamDialog::accept() {
  CommonParams& common = env_.state.Common;
  ConfigFields fields(ConfigSlice(env_.state));
  for (const char* key : kCommonNumberKeys) {
    // Each number is parsed straight into its CommonParams field under the non-negative rule, with
    // the operator handed along.
    ParseNumberInto(Edit(key)->text().toStdString(), *CommonNumber(common, key),
                    SignRule::NonNegative, &env_.op);
  }
  for (const char* key : kCommonMachineKeys) {
    // The machine keys go back through the same ConfigFields view of the config slice that
    // supplied their texts.
    fields.Take(key, Edit(key)->text().toStdString(), &env_.op);
  }
  for (const char* key : {"PocatekXY", "RozmerPolot", "MatPolot", "Poznamka"}) {
    *CommonText(common, key) = Edit(key)->text().toStdString();
  }
  // This runs after parsing, so the rapid feed the operator just typed is the one compared with
  // the limit derived from Params.
  LowerRapidFeed(common, MachineRapidMax(env_.state.Params));
  env_.log.Event("GenPar Close:OK");
  // The base accept runs only after the state is written, so a caller seeing Accepted regenerates
  // from the new values.
  QDialog::accept();
}

void TGenParamDialog::reject() {
  env_.log.Event("GenPar Close:Cancel");
  QDialog::reject();
}

}  // namespace tessil
