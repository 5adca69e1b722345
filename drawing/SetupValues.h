#pragma once
// The display and input settings of the SETUP block, with their defaults.
// Colours are 0x00BBGGRR.

#include <cstdint>
#include <string>

#include "drawing/Vec4.h"

namespace tessil {

struct SetupValues {
  uint32_t BackColor = 0;              // background of the 2D view
  uint32_t OutLimColor = 0x4A4A37;     // outside the machine's travel, 2D view
  uint32_t GLLimColor = 0x808080;      // machine limits, OpenGL view
  uint32_t GLPosColor = 0xFFFF00;      // tool position, OpenGL view
  uint32_t GLMinMaxColor = 0x010000;   // drawing extent box, OpenGL view
  uint32_t GLSymbColor = 0xFFFFFF;     // symbols, OpenGL view
  uint32_t GridColor = 0x0000FF;       // grid dots, 2D view
  Real GridDist = 10;                  // grid spacing, drawing units, >= 0
  Real ZoomInRatio = 2;                // zoom-in divisor of the window size, >= 0
  Real PanRatio = 0.1L;                // pan step, fraction of the window, >= 0
  Real WheelRatio = 1.5L;              // zoom divisor per wheel step, >= 0
  bool CheckBoxWheel = false;          // swaps the wheel's zoom directions
  bool CheckBoxVypis = false;          // show the G-code listing while running (výpis)
  bool AutoSaveCfgChange = false;      // save the machine parameter file after a change
  bool AutoSaveCfgProgEnd = false;     // save the machine parameter file at program end
  std::string DataDir2D;               // start folder of the 2D open dialog; the current folder at start
  std::string DataDir3D;               // start folder of the 3D (NC) open dialog
  Real InputFiltr = 0;                 // point tolerance of the polyline builder, mm, >= 0
  uint8_t GUItype = 0;                 // 0 standard window ("Tessil"), 1 QMX panel layout
  bool UseGL = false;                  // OpenGL view instead of the 2D canvas
  bool GLDrawLim3d = true;             // draw the machine limits in 3D
  bool GLDrawMinMax = true;            // draw the drawing extent box
  Real GLPosPointSize = 5;             // point size of the tool position mark
  int32_t GLPosType = 0;               // kind of tool position mark
  Real GLLimWidth = 5;                 // line width of the limits
  Real GLLimAlpha = 9;                 // transparency value of the limits
  Real GLWorkFeedWidth = 2;            // line width of working moves
  Real GLRapidFeedWidth = 1;           // line width of rapid moves
  Real GLRapidFeedAlpha = 8;           // transparency value of rapid moves
  Real GLMinMaxWidth = 5;              // line width of the extent box
  Real GLMinMaxAlpha = 3;              // transparency value of the extent box
};

}  // namespace tessil
