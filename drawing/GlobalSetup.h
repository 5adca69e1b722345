#pragma once
// The SETUP block of the unit Global: the display and input settings and the
// layers' names, visibility and colours, their defaults, the writer that
// appends the block to a file and the reader that takes the first block of a
// file.
//
//   SETUP
//     PACKED                      (packed form only)
//     BackColor=0                 (every setting, in a fixed order)
//     ...
//     GUItype=Tessil              (or GUItype=QMX)
//     ...
//     Layer1=T1,1,255             (packed: name, shown 1/0, colour)
//     Layer1Name=T1               (unpacked: three lines per layer)
//     Layer1Show=TRUE
//     Layer1Color=255
//   ENDSETUP

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Diagnostics.h"
#include "base/IoError.h"
#include "drawing/LayerRecord.h"
#include "drawing/SetupValues.h"

namespace tessil {

// Every setting to its default; DataDir2D and DataDir3D become `currentDir`,
// the current folder at start. Also the layer defaults.
void SetSetupDefaults(SetupValues& setup, LayerTable& layers, const std::string& currentDir);

// Names "T1".."T64", "Mat", "Upin", "Koty", "Orig", all shown, with their
// default colours.
void SetLayerDefaults(LayerTable& layers);

// The block as lines, "SETUP" to "ENDSETUP".
std::vector<std::string> SetupLines(const SetupValues& setup, const LayerTable& layers,
                                    bool packed);

// Appends the block to `path`, creating the file when it does not exist.
std::optional<IoError> WriteSetup(const std::filesystem::path& path, bool packed,
                                  const SetupValues& setup, const LayerTable& layers);

// Applies the first SETUP block of `path`. A missing file, or one without the
// block, changes nothing; a value that cannot be read keeps the old one.
// Layer names are not read. False when the file cannot be opened.
bool ReadSetup(const std::filesystem::path& path, SetupValues& setup, LayerTable& layers,
               DiagnosticSink* diag = nullptr);

// One setting as the block writes it ("TRUE", "1.5", "QMX"); nothing for a
// key that is not a setting (layers included).
std::optional<std::string> SetupValueText(const SetupValues& setup, std::string_view key);

// One value taken by the reader's rules for `key`, as the configuration
// dialog takes its entries. False when the key is unknown or the value
// refused; the setting then keeps its value.
bool TakeSetupValue(SetupValues& setup, std::string_view key, std::string_view value);

}  // namespace tessil
