#pragma once
// A drawing made into its NC program for the commands that machine or
// estimate it: read as Tessil loads it, with the fonts of the program folder,
// every tool layer that holds an entity switched on for machining (the
// operator's layers dialog), optionally another tool set, and generated.

#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "base/Operator.h"
#include "base/Paths.h"
#include "link/UniLog.h"
#include "nc/UniGcode.h"
#include "shell/MachineState.h"
#include "workshop/Workshop.h"

namespace tessil::cli {

// A KDF drawing or an HPGL plot, by its extension.
bool IsDrawingFile(std::string_view file);

struct DrawingJobOptions {
  std::string toolSet;      // a *.set file read after the drawing; empty: the drawing's tools
  std::vector<int> layers;  // tool layers to machine; empty: every one that holds an entity
};

// The settings as Tessil has them after start-up: the setup defaults, then
// the program folder's machine parameter file when there is one (else every
// parameter's default). False when that file cannot be read.
bool ReadDataSetup(MachineState& state, const Paths& paths, Operator& op, std::string_view command);

// Loads the drawing into `state` (its tool table first set to the
// defaults) and switches the layers on. False, with the reason on standard
// error, when the drawing or the tool set cannot be read.
bool LoadDrawingJob(MachineState& state, const std::string& file, const DrawingJobOptions& options,
                    const Paths& paths, Operator& op, TLog& log, std::string_view command);

// `tessil-cli run`'s program: a drawing is loaded and generated from where
// the machine stands, anything else translated as G-code by `shop` into the
// loaded program (the lines not understood into `ignored`). A
// drawing that cannot be read or generated whole stops the run
// (LineRefused, the operator told); one that machines nothing leaves the
// program empty.
TranslateOutcome LoadRunProgram(const std::string& file, Workshop& shop,
                                std::vector<std::string>& ignored, MachineState& state,
                                const Paths& paths, Clock& clock, Operator& op, TLog& log);

// Reads "--layers 4,5" into tool numbers 1..64; false for anything else.
bool ParseLayers(const std::string& text, std::vector<int>& layers);

}  // namespace tessil::cli
