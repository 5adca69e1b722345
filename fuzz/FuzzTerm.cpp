// linkterm's files on arbitrary bytes: its settings ("LinkTerm.cfg"), which
// must read back as written, a stored sequence (*.sqv) with the pauses in
// it, and a port named on its command line.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "terminal/SequenceFile.h"
#include "terminal/TermSettings.h"

namespace {

using namespace tessil;

bool SavedAndRead(const term::TermSettings& settings, term::TermSettings& read) {
  static const std::string path = "/tmp/fuzz_term_" + std::to_string(getpid()) + ".saved.cfg";
  return !term::WriteTermSettings(path, settings) && term::ReadTermSettings(path, read);
}

bool HasReplacement(const term::TermSettings& s) {
  std::string text = s.Port.Port + s.Port.UsbDescription + s.Port.LanHost + s.Prefix;
  for (const std::string& device : s.Port.ComDevice) text += device;
  return text.find("\xEF\xBF\xBD") != std::string::npos;
}

[[noreturn]] void Fail() {
  std::fprintf(stderr, "LinkTerm.cfg did not read back as written\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz_term_" + std::to_string(getpid()) + ".cfg";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  term::TermSettings settings;
  term::ReadTermSettings(path, settings);
  term::SerialDeviceOf(settings.Port);
  // What the window saves at its close is what the next start reads. A byte
  // that has no character in Windows-1250 reads as U+FFFD and is saved as
  // "?", so such settings are compared from their first save on.
  term::TermSettings saved;
  if (SavedAndRead(settings, saved)) {
    if (!HasReplacement(settings) && !(saved == settings)) Fail();
    term::TermSettings again;
    if (SavedAndRead(saved, again) && !(again == saved)) Fail();
  }

  fuzz::FirstButtonOperator op;
  std::vector<std::string> lines;
  term::LoadSequence(path, lines);
  for (const std::string& line : lines) {
    if (term::IsPauseLine(line)) term::PauseLengthMs(line, &op);
  }
  if (!lines.empty()) {
    term::PortSettings port;
    term::ApplyPortArgument(lines.front(), port);
  }
  return 0;
}
