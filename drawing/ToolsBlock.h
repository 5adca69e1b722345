#pragma once
// The text form of the tool table: the TOOLS block, stored inside drawing
// files and in tool-set files (*.set), and the geometry of one tool in a
// *.geo file. Both kinds of file live in the "TOOL" folder of the program.
//
//   TOOLS
//     PACKED
//     Rychloposuv=5                       (common parameters, shortest form)
//     PrejezdNadMat=1
//     PrejezdNadUpin=10
//     PocatekXY=...  RozmerPolot=...  MatPolot=...  Poznamka=...
//     T1=name,material,Ds,R,U,Dh,B,note,VretTime,LaserTime,ChlazTime,
//        OfukTime,OfukCount,Chlaz,UseLaser,UseOfuk,VyjezdZapichem,Obrob
//       T1Pruchod1=depth,plunge,feed,speed   (each pass in use)
//       T1Angle=0.0
//     ...
//   ENDTOOLS
//
// The unpacked form, which is only read, has one line per field
// ("T3JmNastroje=", "T3Pruchod2Hloubka=", ...).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Diagnostics.h"
#include "base/IoError.h"
#include "base/Paths.h"
#include "drawing/ToolRecord.h"

namespace tessil {

// The block as lines, "TOOLS" to "ENDTOOLS". In the three texts of a packed
// tool line every "," becomes "."; numbers are in the NC number format.
std::vector<std::string> ToolsLines(const ToolTable& tools, const CommonParams& common,
                                    bool packed = true);

// Appends the block to the file, creating it when missing.
std::optional<IoError> WriteTools(const std::filesystem::path& path, const ToolTable& tools,
                                  const CommonParams& common, bool packed = true);

// Every pass of every tool out of use (plunge and feed 0.999, speed 9999)
// and every angle 0, as a read of a TOOLS block starts.
void ResetPassTables(ToolTable& tools);

// Reads a TOOLS block line by line: lines before "TOOLS" are skipped, reading
// stops at "ENDTOOLS". Keys compare without regard to case; a value that
// cannot be read (numbers by the number parser, >= 0) leaves its field.
class ToolsReader {
 public:
  ToolsReader(ToolTable& tools, CommonParams& common, std::string fileName,
              DiagnosticSink* diag = nullptr);
  void Line(size_t lineNo, std::string_view line);
  bool Started() const { return state_ != State::Before; }
  bool Done() const { return state_ == State::Done; }
  // One line of a tool-geometry file: its seven keys set `tool`.
  void GeoLine(size_t lineNo, std::string_view line, ToolRecord& tool);

 private:
  enum class State { Before, In, Done };
  void Refuse(std::string reason);
  void ToolLine(int n, std::string_view rest, std::string_view value);
  void PackedTool(ToolRecord& tool, std::string_view value);
  void PassLine(ToolRecord& tool, int k, std::string_view field, std::string_view value);
  bool ToolField(ToolRecord& tool, std::string_view upperKey, std::string_view value);

  ToolTable& tools_;
  CommonParams& common_;
  std::string fileName_;
  DiagnosticSink* diag_;
  State state_ = State::Before;
  size_t lineNo_ = 0;
  std::string_view line_;
};

// ResetPassTables, then the TOOLS block of the file. False, changing
// nothing, when the file cannot be opened.
bool ReadTools(const std::filesystem::path& path, ToolTable& tools, CommonParams& common,
               DiagnosticSink* diag = nullptr);

// The "TOOL" folder of the program (found without regard to case).
std::filesystem::path ToolFolder(const Paths& paths);
// A tool-set file of that folder; ".set" is appended to a name without it.
std::filesystem::path ToolSetPath(const Paths& paths, std::string_view name);
// A tool-geometry file of that folder; ".geo" is appended to a name without it.
std::filesystem::path ToolGeoPath(const Paths& paths, std::string_view name);

// Writes a tool set: the TOOLS block alone. An existing file is replaced only
// once the new one is complete, and kept as ".bak".
std::optional<IoError> SaveToolSet(const std::filesystem::path& path, const ToolTable& tools,
                                   const CommonParams& common);

// One tool's geometry: "JmNastroje=", "MatNastroje=", "SpodniPrumer=",
// "Radius=", "UhelSpicky=", "HorniPrumer=", "DelkaBritu=".
std::vector<std::string> ToolGeoLines(const ToolRecord& tool);
std::optional<IoError> SaveToolGeo(const std::filesystem::path& path, const ToolRecord& tool);
// False, changing nothing, when the file cannot be opened.
bool ReadToolGeo(const std::filesystem::path& path, ToolRecord& tool,
                 DiagnosticSink* diag = nullptr);

}  // namespace tessil
