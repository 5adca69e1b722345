// Saves screenshots of the main window for the README: Tessil started on the
// demo program folder with Demo.nc named on the command line, the controller
// simulated in the same process, the reference-run question answered "no".
//
//   tessil_screenshot OUT_DIR     (run with QT_QPA_PLATFORM=offscreen)
//
// Writes OUT_DIR/main-idle.png, OUT_DIR/main-view-detail.png and
// OUT_DIR/main-run.png (the machining cycle in the program's rounded corner,
// the machining panel shown; the run is then ended and the machine parks).

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "base/Clock.h"
#include "base/Operator.h"
#include "drawing/ui/View2DWidget.h"
#include "shell/TessilApp.h"
#include "shell/ui/TMainForm.h"
#include "sim/ControllerSim.h"
#include "sim/LoopbackTransport.h"

namespace fs = std::filesystem;
using namespace tessil;

namespace {

// Answers every question with its last button ("no", "back"), the start-up
// question included, and prints what it was asked.
class QuietOperator final : public Operator {
 public:
  int Ask(const Prompt& prompt) override {
    std::fprintf(stderr, "prompt: %s\n", prompt.text.substr(0, 60).c_str());
    return prompt.buttons.empty() ? 0 : static_cast<int>(prompt.buttons.size()) - 1;
  }
};

// The window's message loop inside the run; `during` looks in on each call.
class GrabPump final : public Pump {
 public:
  void ProcessMessages() override {
    QApplication::processEvents();
    if (during) during();
  }
  std::function<void()> during;
};

void WaitUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < limitMs)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tessil_screenshot OUT_DIR\n");
    return 2;
  }
  QApplication qapp(argc, argv);
  const fs::path out = fs::absolute(argv[1]);
  const fs::path home = out / "home";
  fs::remove_all(home);
  fs::create_directories(home);
  fs::copy(fs::path(TESSIL_SOURCE_DIR) / "data" / "demo", home, fs::copy_options::recursive);
  fs::current_path(home);

  Paths paths(home);
  SystemClock clock;
  QuietOperator op;
  GrabPump pump;
  MachineState state;
  TLog log(paths, clock, &op);
  sim::ControllerSim controller{sim::SimConfig{}};
  TessilApp app(state, log, paths, clock, op, pump, [&](LinkKind) {
    return std::make_unique<sim::LoopbackTransport>(controller, clock);
  });
  if (!app.ProgramEntry({"Demo.nc"})) return 1;

  TMainForm form(app);
  form.resize(1366, 768);
  form.show();
  WaitUntil([&] { return form.TimSwitchMain()->isActive(); }, 10000);

  // The pointer over the table, so that its position stands in the bars.
  View2DWidget* view = form.ViewWidget();
  const QPointF at(view->width() * 0.45, view->height() * 0.35);
  QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  QApplication::processEvents();

  const fs::path idle = out / "main-idle.png";
  if (!form.grab().save(QString::fromStdString(idle.string()))) {
    std::fprintf(stderr, "cannot write %s\n", idle.c_str());
    return 1;
  }
  std::printf("%s\n", idle.c_str());

  // A detail of the view around the program, three times enlarged, to judge
  // the strokes pixel by pixel.
  const QImage picture = view->grab().toImage();
  const QRect around(static_cast<int>(view->width() * 0.05),
                     static_cast<int>(view->height() * 0.45), 420, 300);
  const fs::path detail = out / "main-view-detail.png";
  picture.copy(around).scaled(around.size() * 3).save(QString::fromStdString(detail.string()));
  std::printf("%s\n", detail.c_str());
  // The run: grabbed once the tool is in the rounded corner (machine Y
  // beyond 130 mm on the demo's square), then ended there.
  const fs::path run = out / "main-run.png";
  bool grabbed = false;
  pump.during = [&] {
    if (grabbed || !form.Cycle().Running() || state.MachinePos.Y < 130) return;
    grabbed = form.grab().save(QString::fromStdString(run.string()));
    state.Engine.RunEndRequest = true;
  };
  form.StartCycle();
  pump.during = nullptr;
  if (!grabbed) {
    std::fprintf(stderr, "cannot write %s\n", run.c_str());
    return 1;
  }
  std::printf("%s\n", run.c_str());
  form.hide();
  return 0;
}
