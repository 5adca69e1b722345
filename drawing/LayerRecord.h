#pragma once
// One of the 68 layers of a drawing. Layers 1..64 are the tool layers "T1".."T64";
// 65 "Mat" (material), 66 "Upin" (clamps), 67 "Koty" (dimensions), 68 "Orig"
// (source drawing; also entities whose layer name matches no layer).

#include <array>
#include <cstdint>
#include <string>

namespace tessil {

inline constexpr int kLayerCount = 68;
inline constexpr int kToolLayerCount = 64;

struct LayerRecord {
  std::string Name;    // compared in upper case
  bool Show = true;    // the layer is drawn
  uint32_t Color = 0;  // 0x00BBGGRR
  bool Machine = false;        // tool layers: the layer is machined (set by the layer defaults and dialogs)
  bool UsedByProgram = false;  // tool layers: the loaded NC program uses this tool
};

// Indexed 1..68; entry 0 is unused so that layer numbers index directly.
using LayerTable = std::array<LayerRecord, kLayerCount + 1>;

}  // namespace tessil
