/*
 * Edits a working copy of the tool table and the common parameters taken from the machine state,
 * one tool per tab. Load moves a tool into the controls and Store parses the controls back into
 * the copy. Switching tabs stores and edge-checks the shown tool before the next tool is loaded.
 * The file buttons read or write whole tool sets, or the shown tool's geometry, against the copy.
 * Only accept writes the copy back to the state, and ShowToolDialog then regenerates the
 * toolpaths; Cancel drops every edit, including a loaded set.
 */
#include "shell/ui/ToolDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "base/Paths.h"
#include "drawing/RealFormat.h"
#include "drawing/ToolsBlock.h"
#include "shell/Toolpaths.h"
#include "shell/ui/DialogButtons.h"

namespace tessil {

namespace {

constexpr const char* kSetFilter = "Parametry obrábění (*.set)|*.set";
constexpr const char* kGeoFilter = "Geometrie nástroje (*.geo)|*.geo";
constexpr const char* kCaption = "Parametry obrábění";

// The label of each edit of ToolEntries, in its order.
constexpr const char* kEntryLabels[16] = {
    "Jméno nástroje",        "Materiál nástroje",   "Poznámka",
    "Ds [mm]",               "R [mm]",              "U [°]",
    "V [mm]",                "Dh [mm]",             "B [mm]",
    "Hloubka rychloposuvem [mm]", "Prodleva vřetena [s]", "Prodleva laseru [s]",
    "Prodleva chlazení [s]", "Ofuk [s]",            "Počet ofuků",
    "Natočení osy A [°]"};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A chosen file name with its extension added when it has none.
std::string WithExtension(std::string path, const char* extension) {
  // An extension is added only when the file name itself has none. "a.txt" stays as it is, "a"
  // becomes "a.set", and dots in folder names are ignored.
  if (LowerExtension(std::filesystem::path(path).filename().string()).empty()) path += extension;
  return path;
}

}  // namespace

bool ShowToolDialog(QWidget* parent, const DialogEnv& env, int tool) {
  // The log records which tool the dialog was opened on.
  env.log.Event("ToolDg Open:" + std::to_string(tool));
  TToolDialog dialog(parent, env, tool);
  // On Cancel the state is untouched and the toolpaths stay as they were. Regeneration runs only
  // after accept has copied the tools back.
  if (dialog.exec() != QDialog::Accepted) return false;
  RegenerateToolpaths(env.state, env.paths, env.clock, env.op, env.log);
  return true;
}

TToolDialog::TToolDialog(QWidget* parent, const DialogEnv& env, int tool)
    : QDialog(parent), env_(env), tools_(env.state.Tools), common_(env.state.Common) {
  setObjectName("ToolDialog");
  setWindowTitle(kCaption);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabBar(this);
  tabs_->setObjectName("ToolTabs");
  for (int n = 1; n <= kToolCount; ++n) tabs_->addTab(QString("T%1").arg(n));
  tabs_->setUsesScrollButtons(true);
  layout->addWidget(tabs_);

  auto* body = new QHBoxLayout;
  auto* form = new QFormLayout;
  // This throwaway record only supplies the entry list, meaning the keys and their order; Load
  // fills the real values later.
  ToolRecord scratch;
  const std::vector<ToolEntry> entries = ToolEntries(scratch);
  // edits_ and kEntryLabels each hold 16 slots, so ToolEntries must yield at most 16 entries. Each
  // edit is named by its entry key, and Edit searches for it by that name.
  for (size_t i = 0; i < entries.size(); ++i) {
    edits_[i] = new QLineEdit(this);
    edits_[i]->setObjectName(entries[i].key);
    form->addRow(kEntryLabels[i], edits_[i]);
  }
  chlaz_ = new QComboBox(this);
  chlaz_->setObjectName("Chlaz");
  chlaz_->addItems({"Žádné", "Vzduch", "Mlha", "Proud kapaliny"});
  form->addRow("Chlazení", chlaz_);
  obrob_ = new QComboBox(this);
  obrob_->setObjectName("Obrob");
  obrob_->addItems({"Objekt po objektu", "Průchod po průchodu", "Potvrdit poslední průchod"});
  form->addRow("Obrábění", obrob_);
  useLaser_ = new QCheckBox("Laser (vodní paprsek, plazma)", this);
  useOfuk_ = new QCheckBox("Ofuk po výjezdu z řezu", this);
  vyjezd_ = new QCheckBox("Výjezd zápichem", this);
  useLaser_->setObjectName("UseLaser");
  useOfuk_->setObjectName("UseOfuk");
  vyjezd_->setObjectName("VyjezdZapichem");
  form->addRow(useLaser_);
  form->addRow(useOfuk_);
  form->addRow(vyjezd_);
  body->addLayout(form);

  auto* right = new QVBoxLayout;
  grid_ = new QTableWidget(kPassCount, 4, this);
  grid_->setObjectName("Pruchody");
  grid_->setHorizontalHeaderLabels(
      {"Hloubka [mm]", "Zápich [mm/s]", "Posuv [mm/s]", "Otáčky [1/min]"});
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  for (int r = 0; r < kPassCount; ++r) {
    // Every cell gets an item up front, because GridTexts and SetGridTexts call item(r, c) and use
    // it directly.
    for (int c = 0; c < 4; ++c) grid_->setItem(r, c, new QTableWidgetItem);
  }
  right->addWidget(grid_, 1);
  auto* gridButtons = new QGridLayout;
  auto addButton = [&](const char* text, const char* name, int row, int column, auto slot) {
    auto* button = new QPushButton(QString::fromUtf8(text), this);
    button->setObjectName(name);
    // The grid buttons are not auto-default, so Enter still reaches OK after one of them has had
    // focus.
    button->setAutoDefault(false);
    gridButtons->addWidget(button, row, column);
    connect(button, &QPushButton::clicked, this, slot);
  };
  addButton("Doplnit z V", "DoplnitZV", 0, 0, &TToolDialog::FillFromHeight);
  addButton("Konst. přírůstek hloubky", "KonstPrirustek", 0, 1, &TToolDialog::ConstantIncrement);
  addButton("Smazat tabulku", "SmazatTabulku", 0, 2, [this] { ClearPasses(); });
  addButton("Test", "Test", 1, 0, [this] {
    QString text = TestText();
    ShowMessage(env_.op, text.toStdString());
  });
  addButton("Otevřít   *.SET", "OtevritSet", 1, 1, &TToolDialog::OpenSet);
  addButton("Uložit   *.SET", "UlozitSet", 1, 2, &TToolDialog::SaveSet);
  addButton("Otevřít", "OtevritGeo", 2, 1, &TToolDialog::OpenGeo);
  addButton("Uložit", "UlozitGeo", 2, 2, &TToolDialog::SaveGeo);
  right->addLayout(gridButtons);
  body->addLayout(right, 1);
  layout->addLayout(body, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  AddOkCancel(*this, *buttons);
  layout->addLayout(buttons);

  // A tool number outside 1..kToolCount is clamped: 0 or less opens T1, and anything above
  // kToolCount opens the last tab.
  shown_ = std::clamp(tool, 1, kToolCount);
  tabs_->setCurrentIndex(shown_ - 1);
  Load(shown_);
  // The tab signal is connected only after the first setCurrentIndex and Load, so building the
  // dialog never runs ShowTool on controls that are still empty.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { ShowTool(index + 1); });
  resize(980, 640);
}

// Finds an edit by a linear search over the object names; it returns null when no key matches.
QLineEdit* TToolDialog::Edit(const std::string& key) const {
  for (QLineEdit* edit : edits_) {
    if (edit != nullptr && edit->objectName().toStdString() == key) return edit;
  }
  return nullptr;
}

void TToolDialog::Load(int tool) {
  // Tool numbers are 1-based, while the table index is 0-based.
  ToolRecord& t = tools_[tool - 1];
  const std::vector<ToolEntry> entries = ToolEntries(t);
  for (size_t i = 0; i < entries.size(); ++i) edits_[i]->setText(Q(ToolEntryText(entries[i])));
  // A stored code above the combo range shows as the last item; for example, Chlaz 7 shows index
  // 3. Store then writes that index back, so opening and accepting changes such a code.
  chlaz_->setCurrentIndex(std::min<int>(t.Chlaz, 3));
  obrob_->setCurrentIndex(std::min<int>(t.Obrob, 2));
  useLaser_->setChecked(t.UseLaser);
  useOfuk_->setChecked(t.UseOfuk);
  vyjezd_->setChecked(t.VyjezdZapichem);
  SetGridTexts(PassTextsOf(t));
}

bool TToolDialog::Store() {
  ToolRecord& t = tools_[shown_ - 1];
  const std::vector<ToolEntry> entries = ToolEntries(t);
  bool all = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Every entry is tried even after one is refused, so the valid entries are still taken. The
    // result only reports whether any entry was refused.
    if (!TakeToolEntry(entries[i], edits_[i]->text().toStdString(), &env_.op)) all = false;
  }
  t.Chlaz = static_cast<uint8_t>(chlaz_->currentIndex());
  t.Obrob = static_cast<uint8_t>(obrob_->currentIndex());
  t.UseLaser = useLaser_->isChecked();
  t.UseOfuk = useOfuk_->isChecked();
  t.VyjezdZapichem = vyjezd_->isChecked();
  if (!TakePassTexts(GridTexts(), t, &env_.op)) all = false;
  return all;
}

void TToolDialog::CheckEdge(int tool) {
  if (CheckEdgeLength(tools_[tool - 1])) return;
  ShowMessage(env_.op, kShortEdgeMessage, PromptKind::Warning);
  env_.log.Event(kShortEdgeLog);
}

void TToolDialog::ShowTool(int tool) {
  // Reselecting the tool already shown does nothing, so no Store runs and no warning appears.
  if (tool == shown_) return;
  // The result of Store is ignored here, so the switch goes ahead even when an entry was refused.
  Store();
  CheckEdge(shown_);
  shown_ = tool;
  // When ShowTool is called directly rather than from the tab bar, the tab is moved with its
  // signals blocked, so currentChanged cannot call ShowTool again.
  if (tabs_->currentIndex() != tool - 1) {
    QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(tool - 1);
  }
  Load(tool);
}

PassTexts TToolDialog::GridTexts() const {
  PassTexts texts;
  for (int r = 0; r < kPassCount; ++r) {
    for (int c = 0; c < 4; ++c) texts[r][c] = grid_->item(r, c)->text().toStdString();
  }
  return texts;
}

void TToolDialog::SetGridTexts(const PassTexts& texts) {
  for (int r = 0; r < kPassCount; ++r) {
    for (int c = 0; c < 4; ++c) grid_->item(r, c)->setText(Q(texts[r][c]));
  }
}

void TToolDialog::FillFromHeight() {
  // The edits are parsed into a copy, so the working table is not changed. The first refused entry
  // stops the fill.
  ToolRecord probe = tools_[shown_ - 1];
  const std::vector<ToolEntry> entries = ToolEntries(probe);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!TakeToolEntry(entries[i], edits_[i]->text().toStdString(), &env_.op)) return;
  }
  // Only the tip-angle edit changes, and only when TipAngleFromHeight yields a value. The new text
  // reaches the table on the next Store.
  if (std::optional<Real> u =
          TipAngleFromHeight(probe.SpodniPrumer, probe.HorniPrumer, probe.Radius, probe.Vyska)) {
    Edit("UhelSpicky")->setText(Q(FormatReal(*u)));
  }
}

void TToolDialog::ConstantIncrement() {
  PassTexts texts = GridTexts();
  PassGrid grid = PassGridOf(texts);
  const int rows = ConstantDepthIncrement(grid);
  // A result of zero rows means there is nothing to write, and the grid stays as typed.
  if (rows == 0) return;
  WritePassRows(grid, rows, texts);
  SetGridTexts(texts);
}

void TToolDialog::ClearPasses() {
  // Writes a value-initialized PassTexts into every cell of the grid.
  SetGridTexts(PassTexts{});
}

QString TToolDialog::TestText() {
  // The entries are parsed into a copy with null in place of the operator, and each result is
  // ignored. The text then describes whatever the copy holds after parsing.
  ToolRecord probe = tools_[shown_ - 1];
  const std::vector<ToolEntry> entries = ToolEntries(probe);
  for (size_t i = 0; i < entries.size(); ++i) {
    TakeToolEntry(entries[i], edits_[i]->text().toStdString(), nullptr);
  }
  TakePassTexts(GridTexts(), probe, nullptr);
  return Q(ToolDistText(probe));
}

void TToolDialog::OpenSet() {
  FileChoice choice{false, "Otevřít   *.SET", kSetFilter, ToolFolder(env_.paths).string(), ""};
  std::string path = env_.op.ChooseFile(choice);
  if (path.empty()) return;
  path = WithExtension(path, ".set");
  // No Store is done first, because the set replaces every tool and the common parameters, and
  // Load overwrites the controls afterwards. If reading fails, the title and the controls stay as
  // they were.
  if (!ReadTools(path, tools_, common_)) return;
  const std::string name = std::filesystem::path(path).filename().string();
  env_.log.Event("Set Load:" + name);
  setWindowTitle(Q(std::string(kCaption) + " " + name));
  Load(shown_);
}

void TToolDialog::SaveSet() {
  FileChoice choice{true, "Uložit   *.SET", kSetFilter, ToolFolder(env_.paths).string(), ""};
  std::string path = env_.op.ChooseFile(choice);
  if (path.empty()) return;
  path = WithExtension(path, ".set");
  std::error_code ec;
  // An existing file is overwritten only after the user answers yes. If exists itself fails, it
  // returns false, so the save goes ahead without asking.
  if (std::filesystem::exists(path, ec) && !AskYesNo(env_.op, "Přepsat soubor ?")) return;
  // Store runs first so the pending edits of the shown tool are part of the saved set.
  Store();
  // Missing folders are created; a failure here is only recorded in ec and not checked.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // An error is shown to the user. The log and the window title change only when the save
  // succeeds.
  if (auto error = SaveToolSet(path, tools_, common_)) {
    ShowIoError(env_.op, *error);
    return;
  }
  const std::string name = std::filesystem::path(path).filename().string();
  env_.log.Event("Set Save:" + name);
  setWindowTitle(Q(std::string(kCaption) + " " + name));
}

void TToolDialog::OpenGeo() {
  FileChoice choice{false, "Otevřít", kGeoFilter, ToolFolder(env_.paths).string(), ""};
  std::string path = env_.op.ChooseFile(choice);
  if (path.empty()) return;
  path = WithExtension(path, ".geo");
  // Store runs before reading, so the record that receives the geometry holds the typed values. If
  // reading fails, those stored edits remain and the controls are not reloaded.
  Store();
  if (!ReadToolGeo(path, tools_[shown_ - 1])) return;
  env_.log.Event("ToolGeo Load:" + std::filesystem::path(path).filename().string());
  Load(shown_);
}

void TToolDialog::SaveGeo() {
  FileChoice choice{true, "Uložit", kGeoFilter, ToolFolder(env_.paths).string(), ""};
  std::string path = env_.op.ChooseFile(choice);
  if (path.empty()) return;
  path = WithExtension(path, ".geo");
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !AskYesNo(env_.op, "Přepsat soubor ?")) return;
  Store();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Only the shown tool's record is written.
  if (auto error = SaveToolGeo(path, tools_[shown_ - 1])) {
    ShowIoError(env_.op, *error);
    return;
  }
  env_.log.Event("ToolGeo Save:" + std::filesystem::path(path).filename().string());
}

void TToolDialog::accept() {
  Store();
  CheckEdge(shown_);  // a warning only: the values are taken
  // This is the only point where the working copy reaches the state.
  env_.state.Tools = tools_;
  env_.state.Common = common_;
  QDialog::accept();
}

void TToolDialog::reject() {
  // Nothing is written back; the working copy is discarded together with the dialog.
  QDialog::reject();
}

}  // namespace tessil
