// The core asking for a window.
#include "drawing/Vec4.h"
#  include <QDialog>
