#pragma once
// UniKDF: the program's own drawing file (*.kdf), a line-oriented text file
// holding the main entity list, the reference points at the time of saving,
// the SETUP block of the drawing last loaded (kept and written back, never
// applied) and the tool table:
//
//   Ver=Tessil 1.173
//   Date=5.3.2026
//   Time=7:04:09
//   SETUP ... ENDSETUP            (kept lines, verbatim)
//   MACHINE
//     RefBodGlobX=0 ... RefBodLocA=0
//   ENDMACHINE
//   TOOLS ... ENDTOOLS
//   OBJECTS
//   PLINE
//     Layer=T1
//     Start x=0.0 y=0.0
//     LineTo x=10.0 y=0.0
//     ArcTo  x=10.0 y=10.0  a=90.0
//   ENDPLINE
//   GROUP
//     POINT ... ENDPOINT            (children two blanks further in)
//   ENDGROUP
//   ENDOBJECTS
//   EOF
//
// Entity values are written rounded to 1e-9 (3D polylines unrounded), angles
// in degrees. The reader takes lines of any length ended by CR LF, LF or CR.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "base/Diagnostics.h"
#include "base/IoError.h"
#include "drawing/DrawingExtent.h"
#include "drawing/Entity.h"
#include "drawing/LayerRecord.h"
#include "drawing/Notice.h"
#include "drawing/ToolRecord.h"

namespace tessil {

inline constexpr const char* kKdfVersionLine = "Ver=Tessil 1.173";
inline constexpr const char* kKdfDefaultFont = "KF01.SHP";  // the built-in font
inline constexpr const char* kAutoSaveKdfName = "AutoSave.kdf";
// Groups nest to any depth a drawing needs; a deeper GROUP line is refused
// (its entities stay, in the enclosing group), so that no walk over the
// drawing runs out of stack.
inline constexpr int kMaxGroupDepth = 1000;

// The notices of a read.
inline const Notice kKdfMissingFile{"Vstupní soubor není dostupný !", "Error:FileKDF"};
inline const Notice kKdfMissingFont{
    "Všechny fonty, které nejsou k dispozici\r\n    byly nahrazeny fontem KF01.SHP",
    "Error:Missing Font, used internal"};
inline const Notice kKdfTruncated{"Soubor končí předčasně, nedokončené objekty nebyly načteny",
                                  "Error:FileKDF Truncated"};
inline const Notice kKdfGroupDepth{
    "Skupiny vnořené hlouběji než 1000 úrovní byly sloučeny do nadřazené skupiny",
    "Error:FileKDF GroupDepth"};

// What a drawing file carries besides its entities: a slice of the machine
// state that a read changes and a write takes.
struct KdfSideData {
  Vec4& RefBodGlob;                 // global reference point
  Vec4& RefBodLoc;                  // local reference point
  std::vector<std::string>& Setup;  // the kept SETUP block (MemoSaveKDFsetup)
  ToolTable& Tools;
  CommonParams& Common;
};

// The font table as the reader needs it. Without `fontLoaded` no font counts
// as missing; without `layout` a text stands at its origin (reference point,
// extent and box all there).
struct KdfTextHooks {
  std::function<bool(std::string_view font)> fontLoaded;  // the font is loaded (name in upper case)
  std::function<void(TextEntity&)> layout;  // sets the reference point, extent and box
};

struct KdfReadOptions {
  Real inputFiltr = 0;  // point tolerance of the polyline builder, mm (setup value)
  KdfTextHooks text;
  DiagnosticSink* diag = nullptr;  // every line refused or ignored, with its reason
};

struct KdfReadResult {
  bool loaded = false;  // the file was opened and read
  DrawingExtent extent;
  std::vector<Notice> notices;            // in order, each to be shown and logged
  std::vector<std::string> missingFonts;  // names replaced by KF01.SHP, each once
  int unfinishedBlocks = 0;               // blocks the end of the file cut off
};

// Writes the drawing, creating or overwriting the file.
std::optional<IoError> WriteKdf(const std::filesystem::path& path, const EntityList& list,
                                const LayerTable& layers, const KdfSideData& side,
                                const LocalTime& now);

// "Uložit 2D": as WriteKdf, but an existing file is replaced only once the
// new one is complete (the old one stays as ".bak").
std::optional<IoError> SaveKdf(const std::filesystem::path& path, const EntityList& list,
                               const LayerTable& layers, const KdfSideData& side,
                               const LocalTime& now);

// The start of machining: the drawing to "AutoSave.kdf" in the working
// folder, when it is not empty.
std::optional<IoError> AutoSaveKdf(const EntityList& list, const LayerTable& layers,
                                   const KdfSideData& side, const LocalTime& now);

// Appends the file's entities to `list` and takes its reference points,
// SETUP block and tool table into `side`. A file that cannot be opened
// changes nothing and gives the notice kKdfMissingFile.
KdfReadResult ReadKdf(const std::filesystem::path& path, EntityList& list, const LayerTable& layers,
                      KdfSideData& side, const KdfReadOptions& options = {});

// The entity blocks of a list as lines (for tests and tools).
std::vector<std::string> KdfEntityLines(const EntityList& list, const LayerTable& layers);

}  // namespace tessil
